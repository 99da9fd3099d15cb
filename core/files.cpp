#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// Closes the descriptor when the scope ends, whichever way it ends.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The temporary file keeps the target's name, so whoever finds one left by a crash knows what it was,
// but cut short: a name near the file system's limit (255 bytes) plus the suffix could not be created,
// and the file could then never be saved at all.
std::string TemporaryPattern(const std::string& path)
{
    constexpr std::size_t kKeptNameBytes = 200;
    const std::size_t nameStart = path.find_last_of('/') + 1; // 0 when there is no '/'
    return path.substr(0, std::min(path.size(), nameStart + kKeptNameBytes)) + ".XXXXXX";
}

std::string ResolvedPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The rename itself becomes durable only once the directory is flushed.
void SyncDirectory(const std::string& directory)
{
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}
} // namespace

void ThrowFileError(int error, const char* action, const char* what, const std::string& path, const char* outcome)
{
    throw std::system_error(error, std::generic_category(),
                            std::string("Cannot ") + action + " " + what + " " + path + outcome);
}

std::string ReadWholeFile(const std::string& path, const char* what)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowFileError(errno, "open", what, path);
    std::string content;
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, "read", what, path);
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

bool PathExists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, const char* what)
{
    struct stat previous
    {
    };
    const bool replacing = ::stat(path.c_str(), &previous) == 0;
    const char* outcome = replacing ? " (the previous file was kept)" : "";
    // A file reached through a symbolic link is replaced where the link points, so the link stays.
    const std::string target = replacing ? ResolvedPath(path) : path;
    std::string temporary = TemporaryPattern(target);
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        ThrowFileError(errno, "create a temporary file for", what, path, outcome);
    try
    {
        const mode_t mode = replacing ? (previous.st_mode & 07777) : 0600;
        if (::fchmod(fd.get(), mode) != 0)
            throw std::system_error(errno, std::generic_category());
        WriteAll(fd.get(), bytes);
        if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
    }
    catch (const std::system_error& error)
    {
        ::unlink(temporary.c_str());
        ThrowFileError(error.code().value(), "write", what, path, outcome);
    }
    SyncDirectory(DirectoryOf(target));
}

void CreateEmptyFile(const std::string& path, const char* what)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        ThrowFileError(errno, "create", what, path);
}
