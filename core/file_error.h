#pragma once

#include <string>
#include <system_error>

// A file operation that failed, told in parts so that the window can say it in its own language:
// what was attempted, on which kind of file, at which path, and whether the previous file is still there
// unchanged. what() is the English sentence the command-line tool prints, e.g.
// "Cannot write database file /p (the previous file was kept): No space left on device".
class FileError : public std::system_error
{
public:
    struct Parts
    {
        std::string action; // "open", "read", "write", "create a temporary file for", "lock", ...
        std::string kind;   // "database file", "settings file", "backup archive", ...
        std::string path;
        bool notRegularFile = false; // a FIFO, a device or a directory stands at the path
        bool previousKept = false;   // the file that was there before is unchanged
        bool symbolicLink = false;   // a link stands where only a file of our own may be
    };

    FileError(int error, Parts parts);

    const Parts& parts() const noexcept { return parts_; }

private:
    Parts parts_;
};
