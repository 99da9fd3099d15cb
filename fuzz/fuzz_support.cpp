/*
 * Gives the fuzz targets a property check that ends the process and one scratch directory, created
 * on first use and shared by later calls.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

void Require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    // An abort cannot be swallowed by a target's catch block, as an exception could.
    std::abort();
}

namespace {
std::string TemporaryRoot()
{
    std::error_code error;
    // With the error code, a failed lookup counts as no directory instead of throwing.
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
}

// Removed at a normal exit; a crash leaves it for the post-mortem.
class Scratch
{
public:
    Scratch()
    {
        std::string pattern = TemporaryRoot() + "/tarnwick-fuzz-XXXXXX";
        // mkdtemp overwrites the X characters in place, so `pattern` holds the real name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch directory under " + TemporaryRoot());
        path_ = pattern + "/";
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch()
    {
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
} // namespace

const std::string& ScratchDir()
{
    static const Scratch scratch;
    return scratch.path();
}

void WriteScratchFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error reaches the stream state before it is
    // checked.
    file.close();
    Require(static_cast<bool>(file), "the scratch file could be written");
}
