#pragma once

#include <string>
#include <vector>

// A Syncthing folder (one holding ".stfolder") syncs every file in it unless its ".stignore" excludes it.
// The files the program keeps beside a database belong to one device, so they should be excluded there.

// The SideFilePatterns() that `dbDir`'s ".stignore" does not hold as a line yet; none when `dbDir` is no
// Syncthing folder. Throws std::system_error when ".stignore" exists and cannot be read.
std::vector<std::string> MissingSyncIgnorePatterns(const std::string& dbDir);

// Appends `patterns` to `dbDir`'s ".stignore", one a line (the file is made when missing).
// Throws std::system_error when it cannot be written.
void AddSyncIgnorePatterns(const std::string& dbDir, const std::vector<std::string>& patterns);
