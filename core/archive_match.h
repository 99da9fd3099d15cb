#pragma once

#include <string>

// True when the archive at `zipPath` holds exactly one entry named `entryName` whose bytes are those of
// the file at `filePath`: the entry's size and CRC are compared first, and the bytes only when both agree.
// An archive that is missing or cannot be read holds nothing; a database file that cannot be read throws.
bool ArchiveHoldsFile(const std::string& zipPath, const std::string& entryName, const std::string& filePath);
