#pragma once

#include "core/database_key.h"
#include "core/plain_body.h"
#include "core/settings.h"
#include "core/store.h"

#include <ctime>
#include <optional>
#include <string>

// While the program runs, its unsaved changes are kept in a recovery file beside the database, enciphered
// with the database's own key, so a crash, a lost display or a power cut costs at most the last second.
// An orderly exit removes it after the save.

// Replaces the recovery file atomically with the whole store (mode 0600 when new).
void WriteRecoveryFile(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key);

struct RecoveredChanges
{
    PlainBody body;          // the store's lines, header removed
    std::time_t written = 0; // when the file was last written
};

// The changes left by a session that did not end in order: only a recovery file newer than the
// database file (or with no database file) that opens with `key`; anything else is left alone.
std::optional<RecoveredChanges> ReadRecoveryFile(const DatabasePath& db, const DatabaseKey& key);

void RemoveRecoveryFile(const DatabasePath& db);
