#pragma once

#include "core/file_descriptor.h"
#include "core/file_error.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <sys/types.h>

// Small file-system helpers. Failures throw FileError (a std::system_error) naming the file (`what` says
// which kind, e.g. "database file") and carrying the system's reason.

// A regular file opened for reading. Anything else at the path (a FIFO, a device, a directory) is refused
// at once, since reading it could block or never end.
class RegularFileReader
{
public:
    RegularFileReader(const std::string& path, const char* what);

    // Appends up to `count` further bytes to `to`; fewer only when the file ends first.
    void AppendTo(std::string& to, std::size_t count = std::numeric_limits<std::size_t>::max());

private:
    FileDescriptor fd_;
    std::string path_;
    const char* what_;
    std::size_t unreadSize_; // as the file was when opened; only a hint for reserving memory
};

std::string ReadRegularFile(const std::string& path, const char* what);
// Any file that can be read to its end, a pipe included, for input the user hands over.
std::string ReadWholeFile(const std::string& path, const char* what);

// The same files taken a block at a time, for large input that need not be held whole.
class SequentialFileReader
{
public:
    SequentialFileReader(const std::string& path, const char* what);

    // Reads up to `size` further bytes into `into`; 0 only at the end of the file.
    std::size_t ReadSome(char* into, std::size_t size);
    // The file's size when it was opened, 0 for a pipe: only a hint for reserving memory.
    std::size_t SizeHint() const { return sizeHint_; }

private:
    FileDescriptor fd_;
    std::string path_;
    const char* what_;
    std::size_t sizeHint_;
};

// True for any directory entry, false when nothing is there.
bool PathExists(const std::string& path);
// True only for a regular file (a directory of that name does not count).
bool IsRegularFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`,
// so a failure at any point leaves the previous file byte for byte.
// - A file the process could not open for writing (read-only for this user, on a read-only file system,
//   not a regular file) is not replaced: the call fails with the system's reason.
// - A new file gets mode 0600; a replaced one keeps its mode, owner and group, and the save fails when
//   the owner or group cannot be kept.
// - Symbolic links at `path` are followed, dangling ones included: the file they name is written and
//   the links stay.
// - Temporary files that an earlier, killed save of the same file left beside it are removed first;
//   one that a save in progress still holds is left alone.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, const char* what);

// The same for a file kept beside a database (file_names.h), whose folder others may be able to write:
// a symbolic link at `path` is refused (FileError with symbolicLink set) and nothing is written through
// it; the file is only ever opened without following links and replaced by a rename over the name.
void ReplaceSideFileAtomically(const std::string& path, std::string_view bytes, const char* what);

// Throws a FileError naming `path` when a symbolic link stands there, so that nothing is written through a
// link someone else planted beside the database.
void RefuseSymbolicLink(const std::string& path, const char* action, const char* what);

// Removes the regular files named `prefix` and six letters or digits (a temporary file's name) that a
// killed writer left behind. One that a writer still holds a lock on stays: ReplaceFileAtomically locks
// its own until the rename, so a second process saving the same file keeps it.
void RemoveLeftoverTemporaries(const std::string& prefix);

// Writes the file's data still in the system's cache to the disk; false, with errno set, when that fails
// (also when `path` is a symbolic link, which is never followed).
bool FlushFile(const std::string& path);

// Gives the file at `from` the name `to` in the same folder, flushing the file first and the folder after,
// so the new name survives a power cut. False, with errno set, when a step fails; `from` then stays.
bool MoveFileDurably(const std::string& from, const std::string& to);

// Creates `path` empty (mode 0600) or truncates it; anything but a regular file there is refused.
void CreateEmptyFile(const std::string& path, const char* what);
// The same for a file beside a database: a symbolic link at `path` is refused, never followed.
void CreateEmptySideFile(const std::string& path, const char* what);

// Throws unless `mode` is a regular file's: EISDIR for a directory, EINVAL for anything else.
void RequireRegularFile(mode_t mode, const char* action, const char* what, const std::string& path,
                        bool previousKept = false);

[[noreturn]] void ThrowFileError(int error, const char* action, const char* what, const std::string& path,
                                 bool previousKept = false);
