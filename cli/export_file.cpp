#include "cli/export_file.h"

#include "cli/cli_error.h"
#include "core/file_descriptor.h"
#include "core/file_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

[[noreturn]] void ThrowWriteError(int error, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), "Cannot write the export file " + path);
}

// Writes, flushes to disk and closes; false with errno set when a step fails.
bool WriteWhole(FileDescriptor& fd, std::string_view text)
{
    // The mode is set explicitly: the umask could have left it wider or narrower than asked.
    if (::fchmod(fd.get(), kPrivateMode) != 0)
        return false;
    while (!text.empty())
    {
        const ssize_t written = ::write(fd.get(), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
}

void CreateNew(const std::string& path, std::string_view text)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode));
    if (fd.get() < 0 && errno == EEXIST)
        throw CliError(kExitFailure, path + " already exists; give --force to replace it. Nothing was written");
    if (fd.get() < 0)
        ThrowWriteError(errno, path);
    if (!WriteWhole(fd, text))
    {
        const int error = errno;
        ::unlink(path.c_str()); // a partial export holds passwords too
        ThrowWriteError(error, path);
    }
}

void ReplaceAtomically(const std::string& path, std::string_view text)
{
    std::string temporary = TemporaryPrefix(path) + "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // created 0600, never an existing file
    if (fd.get() < 0)
        ThrowWriteError(errno, temporary);
    // A link at `path` is replaced itself, so nothing is written where it points.
    if (!WriteWhole(fd, text) || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowWriteError(error, path);
    }
}
} // namespace

void WriteExportFile(const std::string& path, std::string_view text, bool replace)
{
    if (replace)
        ReplaceAtomically(path, text);
    else
        CreateNew(path, text);
}

void WarnIfOutputReadableByOthers()
{
    struct stat info
    {
    };
    if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        std::cerr << "warning: standard output is a file other users may read, and the export puts every password "
                     "in it in clear; export -o FILE creates a file only you can read\n";
}
