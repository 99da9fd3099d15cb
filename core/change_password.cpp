#include "core/change_password.h"

#include "core/backup.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/recovery.h"
#include "core/single_entry_zip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

bool IsCurrentPassword(const Session& session, std::string_view password)
{
    if (password.empty())
        return false;
    const DatabaseKey& current = session.key();
    if (current.form() == DatabaseForm::Legacy)
        return DatabaseKey(DeriveCipherKey(password)) == current;
    const ProtectedKey& key = current.protectedKey();
    return DatabaseKey(DeriveProtectedKey(password, key.salt, key.opsLimit, key.memLimitKiB)) == current;
}

namespace {
DatabaseKey NewKeyInSameForm(const DatabaseKey& current, std::string_view password)
{
    if (current.form() == DatabaseForm::Protected)
        return DatabaseKey(
            NewProtectedKey(password, current.protectedKey().opsLimit, current.protectedKey().memLimitKiB));
    return DatabaseKey(DeriveCipherKey(password));
}

// True when the archive held the database under `oldKey` and now holds the same store under `newKey`;
// false, with the archive untouched, when its entry does not open with `oldKey`. Throws when it cannot
// be read or written.
bool ResealArchive(const std::string& zipPath, const DatabaseKey& oldKey, const DatabaseKey& newKey)
{
    SingleZipEntry entry = ReadSingleEntryZip(zipPath);
    PlainBody body;
    if (!ReadDatabaseBytesWithKey(entry.data, oldKey, body))
        return false;
    tlines lines = SplitLines(body.text());
    body.Wipe();
    AddHeaderLines(lines);
    const std::string file = SealDatabaseText(lines, newKey);
    WipeLines(lines);
    ReplaceSideFileAtomically(zipPath, MakeSingleEntryZip(entry.name, file, entry.modified), "backup archive");
    return true;
}

void ResealRing(const DatabasePath& db, const DatabaseKey& oldKey, const DatabaseKey& newKey, PasswordChange& change)
{
    for (int slot = 1; slot <= 3; ++slot)
    {
        const std::string zipPath = BackupSlotPath(db.dbDir, slot);
        if (!PathExists(zipPath))
            continue;
        try
        {
            if (ResealArchive(zipPath, oldKey, newKey))
                ++change.resealedArchives;
        }
        catch (const std::exception& error)
        {
            // An archive that may still hold the database under the old key must not stay.
            RemovedArchive removed{zipPath, error.what(), std::remove(zipPath.c_str()) == 0};
            if (!removed.removed)
                removed.reason += std::string("; removing it failed too: ") + std::strerror(errno);
            change.removedArchives.push_back(std::move(removed));
        }
    }
}
} // namespace

PasswordChange ChangePassword(Session& session, std::string_view newPassword, const OverwriteQuestion& overwriteChanged)
{
    if (newPassword.empty())
        throw std::invalid_argument("The new password is empty; the password was not changed");
    if (!session.opened() || !session.writable())
        throw std::logic_error("The database is not open for writing; the password was not changed");
    const DatabaseKey oldKey = session.key();
    PasswordChange change;
    session.ChangeKey(NewKeyInSameForm(oldKey, newPassword));
    try
    {
        change.declined = session.Save(overwriteChanged) == SaveOutcome::Declined;
    }
    catch (...)
    {
        session.ChangeKey(oldKey);
        throw;
    }
    if (change.declined)
    {
        session.ChangeKey(oldKey);
        return change;
    }
    const DatabasePath& db = session.db();
    // The prepared archive is of the file under the old key; the next change prepares one of the new file.
    std::remove(PreparedArchivePath(db).c_str());
    ResealRing(db, oldKey, session.key(), change);
    if (PathExists(RecoveryFilePath(db)))
    {
        try
        {
            WriteRecoveryFile(session.karts, db, session.key());
        }
        catch (const std::exception&)
        {
            // It holds nothing the save did not just write; only its old key matters, so it goes.
            RemoveRecoveryFile(db);
        }
    }
    return change;
}
