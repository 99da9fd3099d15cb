#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The archives of the backup ring: ZIP archives of exactly one entry, the database file as it was.

// A single-entry ZIP archive of `data` under `entryName`, dated `modified` (seconds since the epoch).
// Setting `cancelled` from another thread stops the compression with an error.
std::string MakeSingleEntryZip(const std::string& entryName, const std::string& data, long long modified,
                               const std::atomic<bool>* cancelled = nullptr);
// The same archive of the file at `path`, of `size` bytes, written to the file at `zipPath` (mode 0600,
// replaced; a symbolic link at `zipPath` is refused): the file is read while it is compressed, and neither it
// nor its archive is held in memory.
void WriteSingleEntryZipOfFile(const std::string& zipPath, const std::string& entryName, const std::string& path,
                               std::uint64_t size, long long modified, const std::atomic<bool>* cancelled);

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

// True when the archive at `zipPath` holds exactly one entry named `entryName` whose bytes are those of
// the file at `filePath`: the entry's size and CRC are compared first, and the bytes only when both agree.
// An archive that is missing or cannot be read holds nothing; a database file that cannot be read throws.
bool ArchiveHoldsFile(const std::string& zipPath, const std::string& entryName, const std::string& filePath);
