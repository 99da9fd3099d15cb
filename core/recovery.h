#pragma once

#include "core/database_key.h"
#include "core/plain_body.h"
#include "core/settings.h"
#include "core/store.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// While the program runs, its unsaved changes are kept in a recovery file beside the database, enciphered
// with the database's own key, so a crash, a lost display or a power cut costs at most the last second.
// An orderly exit removes it after the save.
//
// The recovery file is bound to the database file it continues: its sealed text starts, after the header
// lines, with a label no database file carries and the SHA-256 of the database file on disk when it was
// written. So neither a copy of the database (an older version, planted under the recovery file's name)
// nor the changes of a session over another version of the file are ever offered as unsaved changes.

// Replaces the recovery file atomically with the whole store (mode 0600 when new), bound to the file now
// at the database path (or to no file). A symbolic link at its name is refused, never written through.
// Returns the SHA-256 of the bytes written, which tells that very file again (see ReadRecoveryFileAsWritten).
std::string WriteRecoveryFile(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key);

struct RecoveredChanges
{
    PlainBody body;           // the store's lines, header, label and binding removed
    std::time_t written = 0;  // when the file was last written
    std::size_t sections = 0; // how many sections the recovered store holds
};

// The changes left by a session that did not end in order: only a recovery file (a regular file, not a
// link) newer than the database file, that opens with `key`, carries the recovery label and is bound to
// the database file as it is on disk now (or to no file, when there is none). Anything else is left alone.
std::optional<RecoveredChanges> ReadRecoveryFile(const DatabasePath& db, const DatabaseKey& key);

enum class WrittenRecovery
{
    Opened,   // `key` opened it: the store's lines are in the body
    WrongKey, // it is the file written, but `key` does not open it
    Changed,  // the file is gone or is no longer the one written
};

// The recovery file this session wrote, whose bytes have the SHA-256 `writtenDigest`, whatever became of
// the database file since: a locked window keeps its store there.
WrittenRecovery ReadRecoveryFileAsWritten(const DatabasePath& db, const DatabaseKey& key,
                                          std::string_view writtenDigest, PlainBody& body);

void RemoveRecoveryFile(const DatabasePath& db);
