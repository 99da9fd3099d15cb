#pragma once

#include "core/settings.h"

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
