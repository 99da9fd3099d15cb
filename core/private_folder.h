#pragma once

#include <string>

// Makes `dir` and every missing folder above it. The settings, the passwords and what the program
// remembers of them are nobody else's business, so a new folder gets 0700 whatever the umask; one that
// exists keeps the mode its owner gave it. Throws std::system_error naming the folder (as `what`) that
// could not be made, or ENOTDIR when `dir` is not a folder.
void MakePrivateFolder(const std::string& dir, const char* what);
