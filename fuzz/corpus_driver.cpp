// Runs a fuzz target's entry point over files and folders of inputs, without libFuzzer, so the
// ordinary build and test run (any compiler) keeps every corpus case passing.
#include "fuzz_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {
std::vector<std::uint8_t> ReadInput(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder gives its regular files in name order; a missing path is an error, not an empty corpus.
std::vector<std::filesystem::path> Inputs(const std::filesystem::path& place)
{
    if (std::filesystem::is_regular_file(place))
        return {place};
    if (!std::filesystem::is_directory(place))
        throw std::runtime_error("no corpus at " + place.string());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(place))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " FILE-OR-FOLDER...\n";
        return 2;
    }
    try
    {
        std::size_t count = 0;
        for (int i = 1; i < argc; ++i)
            for (const auto& path : Inputs(argv[i]))
            {
                // Named before it runs, so a crash shows which input caused it.
                std::cout << path.string() << std::endl;
                std::vector<std::uint8_t> bytes = ReadInput(path);
                LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                ++count;
            }
        std::cout << count << " inputs passed\n";
        return count > 0 ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
