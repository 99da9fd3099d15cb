#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry point every target defines; libFuzzer calls it, and so does the corpus driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold for every input; a broken one aborts, so the fuzzer keeps the input.
void Require(bool holds, const char* property);

// One private directory per process, for targets that must go through a real file. It lives in
// memory (/dev/shm) when the system has it, since every input is written there.
const std::string& ScratchDir();

// Replaces the file's content with `bytes`, without the fsync of the program's own atomic write.
void WriteScratchFile(const std::string& path, std::string_view bytes);
