#include "app/program_folders.h"

#include "core/files.h"
#include "core/settings.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kProgramFolderName = "tarnwick/";

bool IsPortable(const std::string& exeDir)
{
    return SettingsFileExists(exeDir) || ::access(exeDir.c_str(), W_OK) == 0;
}

// Makes `dir` and every missing folder above it. The settings and the passwords are nobody else's
// business, so a new folder gets 0700 whatever the umask; one that exists keeps the mode its owner gave it.
void MakePrivateFolder(const std::string& dir, const char* what)
{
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

std::string ProgramFolderIn(const std::string& base, const char* what)
{
    if (base.empty() || base.front() != '/')
        throw std::invalid_argument(std::string("Cannot find the user's ") + what + ": \"" + base +
                                    "\" is not an absolute path (check HOME and the XDG_* variables)");
    return base + (base.back() == '/' ? "" : "/") + kProgramFolderName;
}
} // namespace

ProgramFolders ChooseProgramFolders(const std::string& exeDir, const std::string& configHome,
                                    const std::string& dataHome)
{
    if (IsPortable(exeDir))
        return {exeDir, exeDir};
    ProgramFolders folders{ProgramFolderIn(configHome, "configuration folder"),
                           ProgramFolderIn(dataHome, "data folder")};
    MakePrivateFolder(folders.settingsDir, "settings folder");
    MakePrivateFolder(folders.databaseDir, "database folder");
    return folders;
}
