/*
 * Takes a file's identity from stat, which follows links; when stat fails, the default identity
 * with exists false is returned.
 */
#include "core/file_identity.h"

#include <sys/stat.h>

FileIdentity IdentifyFile(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}
