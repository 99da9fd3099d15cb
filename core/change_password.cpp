#include "core/change_password.h"

#include "core/backup.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/recovery.h"
#include "core/single_entry_zip.h"

#include <algorithm>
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

enum class ArchiveState
{
    Resealed,
    OtherKey,       // left as it was
    OtherKeyLegacy, // left as it was, in the legacy form
};

// Seals the archive again under `newKey` when its entry opens with one of `oldKeys`; otherwise leaves it
// and says which form it is in. Throws when it cannot be read or written.
ArchiveState ResealArchive(const std::string& zipPath, const std::vector<DatabaseKey>& oldKeys,
                           const DatabaseKey& newKey)
{
    const SingleZipEntry entry = ReadSingleEntryZip(zipPath);
    const bool legacy = !HasProtectedMagic(entry.data);
    PlainBody body;
    const auto opens = [&](const DatabaseKey& key) {
        std::string bytes = entry.data; // deciphered in place
        return ReadDatabaseBytesWithKey(bytes, key, body);
    };
    if (std::none_of(oldKeys.begin(), oldKeys.end(), opens))
        return legacy ? ArchiveState::OtherKeyLegacy : ArchiveState::OtherKey;
    tlines lines = SplitLines(body.text());
    body.Wipe();
    AddHeaderLines(lines);
    const std::string file = SealDatabaseText(lines, newKey);
    WipeLines(lines);
    ReplaceSideFileAtomically(zipPath, MakeSingleEntryZip(entry.name, file, entry.modified), "backup archive");
    return ArchiveState::Resealed;
}

void RemoveArchive(const std::string& zipPath, std::string reason, ResealReport& report)
{
    RemovedArchive removed{zipPath, std::move(reason), std::remove(zipPath.c_str()) == 0};
    if (!removed.removed)
        removed.reason += std::string("; removing it failed too: ") + std::strerror(errno);
    report.removedArchives.push_back(std::move(removed));
}

void ResealRing(const DatabasePath& db, const std::vector<DatabaseKey>& oldKeys, const DatabaseKey& newKey,
                ResealReport& report)
{
    for (int slot = 1; slot <= 3; ++slot)
    {
        const std::string zipPath = BackupSlotPath(db.dbDir, slot);
        if (!PathExists(zipPath))
            continue;
        try
        {
            const ArchiveState state = ResealArchive(zipPath, oldKeys, newKey);
            if (state == ArchiveState::Resealed)
                ++report.resealedArchives;
            else if (state == ArchiveState::OtherKeyLegacy && newKey.form() == DatabaseForm::Protected)
                RemoveArchive(zipPath, zipPath + " holds a legacy-form file under another password", report);
        }
        catch (const std::exception& error)
        {
            // An archive that may still hold the database under the old key must not stay.
            RemoveArchive(zipPath, error.what(), report);
        }
    }
}

} // namespace

PasswordChange ChangePassword(Session& session, std::string_view newPassword, const OverwriteQuestion& overwriteChanged)
{
    if (newPassword.empty())
        throw std::invalid_argument("The new password is empty; the password was not changed");
    return ChangeKeyAndReseal(session, NewKeyInSameForm(session.key(), newPassword), overwriteChanged);
}

PasswordChange ChangeKeyAndReseal(Session& session, const DatabaseKey& newKey,
                                  const OverwriteQuestion& overwriteChanged)
{
    if (!session.opened() || !session.writable())
        throw std::logic_error("The database is not open for writing; the key was not changed");
    const DatabaseKey oldKey = session.key();
    PasswordChange change;
    session.ChangeKey(newKey);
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
    // The file may have been opened under a weaker key the session since left; its archives count as old.
    ResealRing(db, {oldKey, session.openedKey()}, session.key(), change);
    session.RingResealed();
    if (PathExists(RecoveryFilePath(db)))
    {
        try
        {
            WriteRecoveryFile(session.karts, db, session.fileKey());
        }
        catch (const std::exception&)
        {
            // It holds nothing the save did not just write; only its old key matters, so it goes.
            RemoveRecoveryFile(db);
        }
    }
    return change;
}
