/*
 * Opens, reads, checks and creates files, turning failed system calls into FileError. The
 * regular-file reader checks the type both before and after opening, while the whole-file and
 * sequential readers take whatever can be opened, pipes included. Sizes taken from fstat only
 * serve to reserve memory; the reads themselves decide where a file ends. Descriptors are held by
 * FileDescriptor, so a throw closes them.
 */
#include "core/files.h"

#include "core/huge_pages.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void AppendFromDescriptor(int fd, std::string& to, std::size_t count, const char* what, const std::string& path)
{
    char buffer[65536];
    while (count > 0)
    {
        const ssize_t got = ::read(fd, buffer, std::min(count, sizeof buffer));
        // Zero means the end of the file, which is why count may be far larger than what is left.
        if (got == 0)
            break;
        if (got < 0)
        {
            // A signal came before any byte was read, so nothing is lost by trying again.
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, "read", what, path);
        }
        to.append(buffer, static_cast<std::size_t>(got));
        count -= static_cast<std::size_t>(got);
    }
}

// Gives 0 when fstat fails as well, since a missing hint is no reason to fail the read.
std::size_t SizeOf(int fd)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}
} // namespace

void ThrowFileError(int error, const char* action, const char* what, const std::string& path, bool previousKept)
{
    throw FileError(error, {action, what, path, false, previousKept});
}

void RequireRegularFile(mode_t mode, const char* action, const char* what, const std::string& path, bool previousKept)
{
    // A directory has an error code of its own that explains itself; for the rest EINVAL says
    // little, so the notRegularFile flag carries the reason.
    if (S_ISDIR(mode))
        ThrowFileError(EISDIR, action, what, path, previousKept);
    if (!S_ISREG(mode))
        throw FileError(EINVAL, {action, what, path, true, previousKept});
}

namespace {
// Looked at before opening, since opening a device or a FIFO can block or act on the device.
int OpenRegularFile(const std::string& path, const char* what)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        ThrowFileError(errno, "open", what, path);
    RequireRegularFile(info.st_mode, "read", what, path);
    // Should a FIFO have taken the path since the look above, O_NONBLOCK keeps the open from
    // waiting for a writer; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, "open", what, path);
    return fd;
}
} // namespace

RegularFileReader::RegularFileReader(const std::string& path, const char* what)
    : fd_(OpenRegularFile(path, what)), path_(path), what_(what), unreadSize_(0)
{
    // Looked at again, in case something else took the path's place in between.
    struct stat info
    {
    };
    // fd_ is already constructed, so a throw from here on still closes the descriptor.
    if (::fstat(fd_.get(), &info) != 0)
        ThrowFileError(errno, "read", what, path);
    RequireRegularFile(info.st_mode, "read", what, path);
    unreadSize_ = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
}

void RegularFileReader::AppendTo(std::string& to, std::size_t count)
{
    // The default count is the largest size_t and could not be reserved, hence the smaller of the
    // two. For a file of 100000 bytes, a first call for 4096 reserves 4096 and leaves 95904 for
    // the next.
    const std::size_t expected = std::min(count, unreadSize_);
    to.reserve(to.size() + expected);
    // Comes after the reserve, so the address lies in the block the bytes will be read into.
    AskForHugePages(to.data() + to.size(), expected);
    // Passes count and not expected, so a file that grew after it was opened is still read to its
    // real end.
    AppendFromDescriptor(fd_.get(), to, count, what_, path_);
    unreadSize_ -= expected;
}

std::string ReadRegularFile(const std::string& path, const char* what)
{
    RegularFileReader reader(path, what);
    std::string content;
    reader.AppendTo(content);
    return content;
}

namespace {
int OpenForReading(const std::string& path, const char* what)
{
    // Opened without O_NONBLOCK, so a pipe waits for its writer instead of seeming empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, "open", what, path);
    return fd;
}
} // namespace

std::string ReadWholeFile(const std::string& path, const char* what)
{
    FileDescriptor fd(OpenForReading(path, what));
    std::string content;
    content.reserve(SizeOf(fd.get()));
    AppendFromDescriptor(fd.get(), content, std::numeric_limits<std::size_t>::max(), what, path);
    return content;
}

// sizeHint_ is taken from fd_, so fd_ must stay declared before it.
SequentialFileReader::SequentialFileReader(const std::string& path, const char* what)
    : fd_(OpenForReading(path, what)), path_(path), what_(what), sizeHint_(SizeOf(fd_.get()))
{
}

std::size_t SequentialFileReader::ReadSome(char* into, std::size_t size)
{
    for (;;)
    {
        const ssize_t got = ::read(fd_.get(), into, size);
        // A short read is handed on as it is: the caller goes on until it gets 0, and should ask
        // for at least one byte, since a size of 0 also gives 0.
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            ThrowFileError(errno, "read", what_, path_);
    }
}

bool PathExists(const std::string& path)
{
    struct stat info
    {
    };
    // stat follows links, so a dangling one counts as nothing there.
    return ::stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RefuseSymbolicLink(const std::string& path, const char* action, const char* what)
{
    struct stat info
    {
    };
    // lstat looks at the link itself. When it fails, as for a missing path, nothing is thrown and
    // the caller's own open reports any trouble.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        throw FileError(ELOOP, {action, what, path, false, false, true});
}

void CreateEmptyFile(const std::string& path, const char* what)
{
    struct stat info
    {
    };
    // A failed stat is passed over, since a missing file is the usual case here; other errors show
    // up in the open.
    if (::stat(path.c_str(), &info) == 0)
        RequireRegularFile(info.st_mode, "create", what, path);
    // The mode counts only when the file is made; an existing file is truncated and keeps its own.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        ThrowFileError(errno, "create", what, path);
}

void CreateEmptySideFile(const std::string& path, const char* what)
{
    RefuseSymbolicLink(path, "create", what);
    struct stat info
    {
    };
    // Refuses a FIFO, device or directory before the open can touch it.
    if (::lstat(path.c_str(), &info) == 0)
        RequireRegularFile(info.st_mode, "create", what, path);
    // A link put there since the look above makes the open fail instead of truncating what it names.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    // Gives a link caught by O_NOFOLLOW the same error as one found by the first check.
    if (fd.get() < 0 && errno == ELOOP)
        throw FileError(ELOOP, {"create", what, path, false, false, true});
    if (fd.get() < 0)
        ThrowFileError(errno, "create", what, path);
}
