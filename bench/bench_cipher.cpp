// The byte layer against a plain copy of the same buffer: both walk the whole text once.
#include "bench_data.h"
#include "database_reading.h"

#include <cstring>

namespace {
void SetBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void Memcpy(benchmark::State& state)
{
    const std::string& plain = BodyText(SectionCount(state));
    std::string copy(plain.size(), '\0');
    for (auto _ : state)
    {
        std::memcpy(copy.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, plain.size());
}

// The same copy into a new text each time, as the two text forms below make one; like them it
// pays for the fresh pages of a large text.
void CopyToNewText(benchmark::State& state)
{
    const std::string& plain = BodyText(SectionCount(state));
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        std::string copy(plain);
        benchmark::DoNotOptimize(copy.data());
    }
    SetBytes(state, plain.size());
}

void Encipher(benchmark::State& state)
{
    const std::string& plain = BodyText(SectionCount(state));
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        std::string file = EncipherText(plain, BenchKey());
        benchmark::DoNotOptimize(file.data());
    }
    SetBytes(state, plain.size());
}

// The file's bytes copied into a new text and deciphered there, as an open does with the file it has read.
void Decipher(benchmark::State& state)
{
    const std::string file = EncipherText(BodyText(SectionCount(state)), BenchKey());
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        std::string plain = DecipherText(file, BenchKey());
        benchmark::DoNotOptimize(plain.data());
    }
    SetBytes(state, file.size());
}

// In place, without the allocation and the zero fill that the two text forms add.
void ApplyCipherInPlace(benchmark::State& state)
{
    std::string buffer = EncipherText(BodyText(SectionCount(state)), BenchKey());
    for (auto _ : state)
    {
        ApplyCipher(buffer.data(), buffer.size(), BenchKey());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, buffer.size());
}
} // namespace

void RegisterCipherBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("memcpy", Memcpy));
    plan.Apply(benchmark::RegisterBenchmark("memcpy_new", CopyToNewText));
    plan.Apply(benchmark::RegisterBenchmark("encipher", Encipher));
    plan.Apply(benchmark::RegisterBenchmark("decipher", Decipher));
    plan.Apply(benchmark::RegisterBenchmark("apply_cipher", ApplyCipherInPlace));
}
