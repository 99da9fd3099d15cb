/*
 * Makes a uniquely named directory when constructed and deletes its whole tree when destroyed.
 */
#include "temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so afterwards the pattern holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "Cannot create a temporary directory " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
