#pragma once

#include <string>

// The one entry of an archive of the backup ring, as MakeSingleEntryZip writes it.
struct SingleZipEntry
{
    std::string name;
    std::string data;
    long long modified = 0; // seconds since the epoch, as the entry's DOS time gives it
};

// Reads the archive at `zipPath`. Throws std::runtime_error naming the archive and the step when it is
// not a ZIP archive of exactly one entry or the entry does not read back whole (its CRC is checked); a
// damaged header claiming a huge size is refused before anything is allocated for it.
SingleZipEntry ReadSingleEntryZip(const std::string& zipPath);
