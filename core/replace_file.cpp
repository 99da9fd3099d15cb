#include "core/files.h"

#include "core/file_names.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A step of the replacement that failed, and how the message names it.
struct StepFailure
{
    int error;
    const char* action;
};

void Require(bool done, const char* action)
{
    if (!done)
        throw StepFailure{errno, action};
}

// The file a save of `path` must write: symbolic links are followed to the name they hold, also when
// nothing exists there yet (a dangling link), so that the links stay links.
std::string FollowLinks(const std::string& path, const char* what)
{
    constexpr int kMostLinks = 40; // as many as the kernel follows in one lookup
    std::string current = path;
    for (int followed = 0; followed <= kMostLinks; ++followed)
    {
        std::error_code notALink;
        const std::filesystem::path target = std::filesystem::read_symlink(current, notALink);
        if (notALink)
            return current;
        current = target.is_absolute() ? target.string() : FolderPart(current) + target.string();
    }
    ThrowFileError(ELOOP, "write", what, path);
}

// Fails when the process could not open the file for writing (as the truncating write of a plain
// save would), so a file its owner made read-only stays as it is. Gives the file's current state.
struct stat CheckReplaceable(const std::string& target, const struct stat& found, const char* what,
                             const std::string& path)
{
    RequireRegularFile(found.st_mode, "write", what, path, true);
    const FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened
    {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0)
        ThrowFileError(errno, "write", what, path, true);
    RequireRegularFile(opened.st_mode, "write", what, path, true);
    return opened;
}

constexpr std::size_t kUniqueChars = 6; // the "XXXXXX" that mkostemp and libzip fill with letters and digits

bool IsTemporaryName(std::string_view name, std::string_view prefix)
{
    const auto isUniqueChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    return name.size() == prefix.size() + kUniqueChars && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isUniqueChar);
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        Require(written >= 0, "write");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A root process saving another user's file gives the new file that user's owner and group.
void KeepOwnerAndGroup(int fd, const struct stat& previous)
{
    struct stat made
    {
    };
    Require(::fstat(fd, &made) == 0, "write");
    if (made.st_uid != previous.st_uid || made.st_gid != previous.st_gid)
        Require(::fchown(fd, previous.st_uid, previous.st_gid) == 0, "keep the owner and group of");
}

// The rename itself becomes durable only once the folder is flushed.
void SyncFolder(const std::string& folder)
{
    const FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}
} // namespace

void RemoveLeftoverTemporaries(const std::string& prefix)
{
    const std::string folder = FolderPart(prefix);
    const std::string namePrefix = prefix.substr(folder.size());
    const auto closeListing = [](DIR* listing) { ::closedir(listing); };
    const std::unique_ptr<DIR, decltype(closeListing)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                               closeListing);
    if (!listing)
        return; // the temporary file's creation will say what is wrong with the folder
    while (const dirent* entry = ::readdir(listing.get()))
    {
        if (!IsTemporaryName(entry->d_name, namePrefix))
            continue;
        const int folderFd = ::dirfd(listing.get());
        const FileDescriptor fd(
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info
        {
        };
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
}

bool FlushFile(const std::string& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

bool MoveFileDurably(const std::string& from, const std::string& to)
{
    if (!FlushFile(from) || ::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SyncFolder(FolderPart(to));
    return true;
}

namespace {
// Replaces `target`, which is `path` or the file its links lead to and is no link itself: whatever stands
// there when it is looked at is never followed, and the rename replaces the name, not what it may name.
void ReplaceTarget(const std::string& target, const std::string& path, std::string_view bytes, const char* what)
{
    struct stat previous
    {
    };
    const bool replacing = ::lstat(target.c_str(), &previous) == 0;
    if (replacing)
        previous = CheckReplaceable(target, previous, what, path);

    const std::string prefix = TemporaryPrefix(target);
    RemoveLeftoverTemporaries(prefix);
    std::string temporary = prefix + std::string(kUniqueChars, 'X');
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        ThrowFileError(errno, "create a temporary file for", what, path, replacing);
    try
    {
        // A second descriptor holds the lock until after the rename, while the first is closed and checked.
        const FileDescriptor lock(::dup(fd.get()));
        Require(lock.get() >= 0 && ::flock(lock.get(), LOCK_EX) == 0, "write");
        if (replacing)
            KeepOwnerAndGroup(fd.get(), previous);
        Require(::fchmod(fd.get(), replacing ? (previous.st_mode & 07777) : 0600) == 0, "write");
        WriteAll(fd.get(), bytes);
        Require(::fsync(fd.get()) == 0 && ::close(fd.release()) == 0, "write");
        Require(::rename(temporary.c_str(), target.c_str()) == 0, "write");
    }
    catch (const StepFailure& failure)
    {
        ::unlink(temporary.c_str());
        ThrowFileError(failure.error, failure.action, what, path, replacing);
    }
    SyncFolder(FolderPart(target));
}
} // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, const char* what)
{
    ReplaceTarget(FollowLinks(path, what), path, bytes, what);
}

void ReplaceSideFileAtomically(const std::string& path, std::string_view bytes, const char* what)
{
    RefuseSymbolicLink(path, "write", what);
    ReplaceTarget(path, path, bytes, what);
}
