#pragma once

#include <string>

// Where the program keeps its settings file and, when the first run picks no file, its database.
// Both folders end with "/".
struct ProgramFolders
{
    std::string settingsDir;
    std::string databaseDir;
};

// A portable copy keeps everything beside its executable: when `exeDir` already holds the settings
// file, or the user may write into it. An installed program cannot, so it uses "tarnwick/" in the
// user's configuration and data folders (`configHome`, `dataHome`: $XDG_CONFIG_HOME and $XDG_DATA_HOME),
// creating any missing folder on the way with mode 0700. Throws std::system_error naming a folder that
// cannot be made, std::invalid_argument when a base folder is not an absolute path.
ProgramFolders ChooseProgramFolders(const std::string& exeDir, const std::string& configHome,
                                    const std::string& dataHome);
