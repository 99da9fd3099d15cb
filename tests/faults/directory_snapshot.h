#pragma once

#include <map>
#include <string>

// Every entry under a directory, by relative path: a file's bytes, or "<directory>" for a folder.
// Two snapshots compare equal only when nothing was added, removed or changed.
using DirectorySnapshot = std::map<std::string, std::string>;

DirectorySnapshot TakeSnapshot(const std::string& directory);
