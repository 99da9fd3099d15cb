/*
 * Creates a folder path one level at a time from the top down, then confirms that the result can
 * be reached and is a folder.
 */
#include "core/private_folder.h"

#include "core/files.h"

#include <cerrno>
#include <sys/stat.h>

void MakePrivateFolder(const std::string& dir, const char* what)
{
    // The search starts at 1 to skip the root slash. "/a/b/" makes /a, then /a/b, so the last
    // folder is made only when dir ends with a slash.
    for (std::size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1))
    {
        const std::string folder = dir.substr(0, end);
        if (::mkdir(folder.c_str(), 0700) == 0)
        {
            if (::chmod(folder.c_str(), 0700) != 0)
                ThrowFileError(errno, "set the mode of", what, folder);
        }
        else if (errno != EEXIST)
        {
            ThrowFileError(errno, "create", what, folder);
        }
    }
    struct stat info
    {
    };
    if (::stat(dir.c_str(), &info) != 0)
        ThrowFileError(errno, "open", what, dir);
    if (!S_ISDIR(info.st_mode))
        ThrowFileError(ENOTDIR, "use", what, dir);
}
