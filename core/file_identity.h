#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>

// Which file is at a path and which version of it: any write in place changes the size or the time of
// the last change, and a replacement changes the inode.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::time_t changedSeconds = 0;
    long changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentifyFile(const std::string& path);
