/*
 * Settles where settings and database go: a portable copy gets `exeDir` back for both, so the
 * caller must pass it with its closing slash; otherwise two per-user paths are built and their
 * folders created.
 */
#include "app/program_folders.h"

#include "core/private_folder.h"
#include "core/settings.h"

#include <stdexcept>
#include <unistd.h>

namespace {
constexpr const char* kProgramFolderName = "tarnwick/";

bool IsPortable(const std::string& exeDir)
{
    // A settings file already there keeps the copy portable even in a read-only folder.
    return SettingsFileExists(exeDir) || ::access(exeDir.c_str(), W_OK) == 0;
}

std::string ProgramFolderIn(const std::string& base, const char* what)
{
    if (base.empty() || base.front() != '/')
        throw std::invalid_argument(std::string("Cannot find the user's ") + what + ": \"" + base +
                                    "\" is not an absolute path (check HOME and the XDG_* variables)");
    // "/home/u/.config" and "/home/u/.config/" both give "/home/u/.config/tarnwick/".
    return base + (base.back() == '/' ? "" : "/") + kProgramFolderName;
}
} // namespace

ProgramFolders ChooseProgramFolders(const std::string& exeDir, const std::string& configHome,
                                    const std::string& dataHome)
{
    if (IsPortable(exeDir))
        return {exeDir, exeDir};
    // Both paths are checked before the first folder is made, so a bad data path leaves no new
    // settings folder behind.
    ProgramFolders folders{ProgramFolderIn(configHome, "configuration folder"),
                           ProgramFolderIn(dataHome, "data folder")};
    MakePrivateFolder(folders.settingsDir, "settings folder");
    MakePrivateFolder(folders.databaseDir, "database folder");
    return folders;
}
