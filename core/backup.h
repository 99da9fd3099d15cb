#pragma once

#include "core/settings.h"

#include <atomic>
#include <cstdint>
#include <string>

class PreparedBackup;

// Copies the database file into the first free slot of the ring, then deletes the slot after it,
// so one slot always stays free. Nothing happens when there is no file or all three slots are taken.
// The archive is written atomically; a failure throws and leaves the database file untouched.
// `prepared`, when given and made of the file now on disk, is written instead of deflating the file again.
// A file the newest archive already holds (same entry name, same bytes) is not archived again.
void BackupDatabase(const DatabasePath& db, PreparedBackup* prepared = nullptr);
// The slot (1..3) of the newest archive of the ring in `dbDir`: the one just before the free slot,
// cyclically; 0 when there is none.
int NewestBackupSlot(const std::string& dbDir);

// A single-entry ZIP archive of `data` under `entryName`, dated `modified` (seconds since the epoch).
// Setting `cancelled` from another thread stops the compression with an error.
std::string MakeSingleEntryZip(const std::string& entryName, const std::string& data, long long modified,
                               const std::atomic<bool>* cancelled = nullptr);
// The same archive of the file at `path`, of `size` bytes, written to the file at `zipPath` (mode 0600,
// replaced; a symbolic link at `zipPath` is refused): the file is read while it is compressed, and neither it
// nor its archive is held in memory.
void WriteSingleEntryZipOfFile(const std::string& zipPath, const std::string& entryName, const std::string& path,
                               std::uint64_t size, long long modified, const std::atomic<bool>* cancelled);
