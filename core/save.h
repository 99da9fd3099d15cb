#pragma once

#include "core/database_file.h"
#include "core/file_identity.h"
#include "core/prepared_backup.h"
#include "core/settings.h"
#include "core/store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the program knows of the database file on disk, so that a save neither overwrites another
// program's version unasked nor turns the archive ring when nothing changed.
struct DiskState
{
    FileIdentity opened;    // the file as it was opened, or as this program last wrote it
    std::string openedBody; // digest of the body it held then; empty when unknown (always write)
    // The file a save already put into the ring before its write failed: a retry must not archive it
    // again, or the ring would lose an older version for nothing.
    std::optional<FileIdentity> archived;
    // The archive of the opened file, made while the program runs; used by the save when the file is
    // still that one, and dropped once the save has replaced it.
    std::shared_ptr<PreparedBackup> preparedArchive;
};

// SHA-256 of the body as JoinLines would lay it out, without building that text.
std::string BodyDigest(const tlines& body);
// The same for a body's text, whatever its line breaks: equal to the digest of SplitLines(text).
std::string BodyDigest(std::string_view text);
// The same for a body already laid out by JoinLines, hashed as it lies: equal to BodyDigest(lines) for
// joined == JoinLines(lines), even where a line holds a CR or LF of its own.
std::string LaidOutBodyDigest(std::string_view joined);

// Takes the file now at `dbPath` as the opened one, holding `body`.
void RememberOpenedFile(DiskState& disk, const std::string& dbPath, std::string_view body);

enum class SaveOutcome
{
    Written,   // archived (when there was a file) and replaced
    Unchanged, // the body equals the one on disk: nothing written, nothing archived
    Declined,  // the file changed on disk and the question said not to overwrite it
};

// Asked when the file on disk is no longer the one that was opened; true overwrites it (that version
// goes into the archive ring first, so it stays recoverable).
using OverwriteQuestion = std::function<bool()>;

// The save at exit: body lines, header lines, the previous file into the archive ring, then the
// atomic write with `key`. The first failure throws and ends the sequence; the database file is
// then either untouched or already fully replaced, never partly written. `disk` follows the file.
SaveOutcome SaveDatabase(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key, DiskState& disk,
                         const OverwriteQuestion& overwriteChanged);
// A save that knows nothing of the file before it: it archives and replaces whatever is there.
void SaveDatabase(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key);
