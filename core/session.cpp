/*
 * Runs a database session from opening to closing. Open checks the path, lock and password, then
 * parses body_ into karts; Close saves if modified_ is set. key_ is what the next save seals with,
 * fileKey_ what the file on disk is read with, and a save that is not declined sets the second to
 * the first. Lock trades the store and keys for a recovery file and key recipes, from which Unlock
 * rebuilds them.
 */
#include "core/session.h"

#include "core/files.h"
#include "core/legacy_form.h"
#include "core/merge_copy.h"
#include "core/protected_form.h"
#include "core/protected_paths.h"
#include "core/recovery.h"
#include "core/text_layout.h"

#include <memory>
#include <stdexcept>
#include <utility>

Session::~Session()
{
    WipeStore(karts);
}

OpenOutcome Session::Open(Access access, const OpenQuestions& questions)
{
    body_.Wipe();
    const auto yes = [](const std::function<bool()>& question) { return question && question(); };
    if (!PathExists(db_.dbPath) && !yes(questions.createMissing))
        return OpenOutcome::Cancelled;
    writable_ = access == Access::ReadWrite;
    // Taken before the password question, so a refused lock ends the opening without asking for
    // it; a read-only session takes no lock.
    if (writable_ && !lock_.TryAcquire(db_))
    {
        if (questions.lockRefused)
            questions.lockRefused();
        return OpenOutcome::Cancelled;
    }
    if (!yes(questions.password))
        return OpenOutcome::Cancelled;
    if (!SettleFileForm(questions.legacyWhereProtected))
    {
        body_.Wipe();
        return OpenOutcome::Cancelled;
    }
    // Must come before recovered changes replace body_: with their digest remembered as the
    // file's, saving them would end as Unchanged.
    RememberOpenedFile(disk_, db_.dbPath, body_.text());
    if (questions.restoreRecovered)
        OfferRecoveredChanges(questions.restoreRecovered);
    ReadBodyIntoStore();
    opened_ = true;
    *openedKey_ = *key_;
    *fileKey_ = *key_;
    // openedKey_ and fileKey_ have the old key by now, which still opens the file until a save
    // replaces it.
    if (strongerKey_)
        ChangeKey(*std::exchange(strongerKey_, std::nullopt));
    if (modified_)
        PrepareArchive();
    return OpenOutcome::Opened;
}

OpenResult Session::TryPassword(std::string_view password)
{
    bool created = false;
    strongerKey_.reset();
    const OpenResult result = OpenDatabaseFile(password, db_.dbPath, *key_, body_, created);
    if (created)
        modified_ = true; // a new database is written at exit even when nothing is added
    // Derived now, while the password is at hand: the save that uses it may come hours later.
    if (result == OpenResult::Accepted && NeedsStrongerKey())
        strongerKey_.emplace(NewProtectedKey(password));
    return result;
}

bool Session::NeedsStrongerKey() const
{
    // A legacy file gets a protected key only where its path was seen protected before; otherwise
    // it stays legacy.
    if (key_->form() == DatabaseForm::Legacy)
        return WasSeenProtected(stateDir_, db_.dbPath);
    const ProtectedKey& key = key_->protectedKey();
    return key.opsLimit < kDefaultOpsLimit || key.memLimitKiB < kDefaultMemLimitKiB;
}

bool Session::SettleFileForm(const std::function<LegacyFileChoice()>& legacyWhereProtected)
{
    RememberIfProtected();
    // The question is for a legacy file at a path once seen protected; a weaker protected key is
    // raised without asking.
    if (key_->form() == DatabaseForm::Protected || !strongerKey_)
        return true;
    const LegacyFileChoice choice = legacyWhereProtected ? legacyWhereProtected() : LegacyFileChoice::KeepProtected;
    // Dropping the key here keeps Open from changing the file's form.
    if (choice != LegacyFileChoice::KeepProtected)
        strongerKey_.reset();
    return choice != LegacyFileChoice::Stop;
}

void Session::RememberIfProtected()
{
    if (key_->form() != DatabaseForm::Protected)
        return;
    try
    {
        RememberProtected(stateDir_, db_.dbPath);
    }
    catch (const std::exception&)
    {
        // The database matters more than the note about it: it opens and saves all the same, and the
        // next open or save tries again.
    }
}

void Session::StartNewDatabase(std::string_view password, DatabaseForm form)
{
    *key_ = form == DatabaseForm::Protected ? DatabaseKey(NewProtectedKey(password))
                                            : DatabaseKey(DeriveCipherKey(password));
    *fileKey_ = *key_; // the file is to be made with it
    modified_ = true;
}

void Session::OfferRecoveredChanges(const std::function<bool(std::time_t, std::size_t)>& restore)
{
    // key_ is still the key that opened the file; strongerKey_ takes its place later in Open.
    std::optional<RecoveredChanges> recovered = ReadRecoveryFile(db_, *key_);
    if (!recovered)
        return;
    if (!restore(recovered->written, recovered->sections))
    {
        RemoveRecoveryFile(db_);
        return;
    }
    body_ = std::move(recovered->body);
    modified_ = true;
}

void Session::ReadBodyIntoStore()
{
    try
    {
        if (!body_.empty())
            TextToStore(body_.text(), karts);
    }
    catch (...)
    {
        body_.Wipe();
        throw;
    }
    body_.Wipe();
}

void Session::MarkModified()
{
    modified_ = true;
    if (opened_)
        PrepareArchive();
}

// Repeated calls are cheap: the archive is kept until a save drops it, and the next change starts
// a new one.
void Session::PrepareArchive()
{
    // Deflating a large file takes seconds: done in the background, and only by a session that will save.
    if (writable_ && !disk_.preparedArchive && disk_.opened.exists)
        disk_.preparedArchive = std::make_shared<PreparedBackup>(db_, disk_.opened);
}

void Session::ChangeKey(const DatabaseKey& key)
{
    *key_ = key;
    disk_.openedBody.clear(); // the same body under another key is still a change to the file
    MarkModified();
}

SaveOutcome Session::Save(const OverwriteQuestion& overwriteChanged)
{
    // Lock wiped karts, so a save now would write the wiped store over the database.
    if (locked_)
        throw std::logic_error("A locked session holds no store to save");
    const SaveOutcome outcome = SaveDatabase(karts, db_, *key_, disk_, overwriteChanged);
    if (outcome != SaveOutcome::Declined)
    {
        *fileKey_ = *key_;
        RememberIfProtected();
    }
    return outcome;
}

CloseReport Session::Close(const CloseSteps& steps)
{
    CloseReport report;
    try
    {
        if (steps.writeSettings)
            steps.writeSettings();
    }
    catch (...)
    {
        report.settingsFailure = std::current_exception();
    }
    // Nothing can be saved without the store; unsaved changes stay in the recovery file for the
    // next opening to offer.
    if (locked_)
    {
        if (!modified_)
            RemoveRecoveryFile(db_); // it holds nothing the database file does not
        return report;
    }
    if (!opened_ || !writable_ || !modified_)
        return report;
    try
    {
        if (SaveAtExit(steps.changedFile) == SaveOutcome::Declined)
        {
            report.declined = true;
            return report;
        }
        // Stopped first, or a late write could bring back the file removed next. A declined or
        // failed save does not get here, so its recovery file stays.
        if (steps.stopRecoveryWrites)
            steps.stopRecoveryWrites();
        RemoveRecoveryFile(db_);
    }
    catch (...)
    {
        report.saveFailure = std::current_exception();
    }
    return report;
}

SaveOutcome Session::SaveAtExit(const std::function<ChangedFileAnswer()>& changedFile)
{
    for (;;)
    {
        // Save takes only yes or no, so Merge answers no and sets this flag. Save then returns
        // Declined, the file is merged, and the next round finds the remembered file on disk and
        // goes on without asking, unless it changed again.
        bool merge = false;
        const SaveOutcome outcome = Save([&] {
            const ChangedFileAnswer answer = changedFile ? changedFile() : ChangedFileAnswer::Keep;
            merge = answer == ChangedFileAnswer::Merge;
            return answer == ChangedFileAnswer::Overwrite;
        });
        if (!merge)
            return outcome;
        MergeFileOnDisk(); // and ask again should the file be replaced once more meanwhile
    }
}

void Session::MergeFileOnDisk()
{
    PlainBody body;
    // Tried with fileKey_ because key_ may be a new key that no file has been written with yet.
    if (!ReadDatabaseWithKey(db_.dbPath, *fileKey_, body))
        throw std::runtime_error(db_.dbPath +
                                 " was replaced by a file the database's password does not open; nothing was merged "
                                 "or written, the changes are still in the program");
    tkarts theirs;
    if (!body.empty())
        TextToStore(body.text(), theirs);
    MergeCopyInto(karts, db_, *key_, db_.dbPath, theirs);
    // After the merge, so that one that throws leaves the file counted as changed and the next
    // save asks again.
    RememberOpenedFile(disk_, db_.dbPath, body.text());
}

void Session::Lock()
{
    if (!opened_ || !writable_ || locked_)
        throw std::logic_error("Only an opened, writable session that is not locked can lock");
    // Comes first: if the write throws, the store and keys are still in place.
    lockedRecoveryDigest_ = WriteRecoveryFile(karts, db_, *fileKey_);
    keyRecipe_ = RecipeOf(*key_);
    openedKeyRecipe_ = RecipeOf(*openedKey_);
    fileKeyRecipe_ = RecipeOf(*fileKey_);
    WipeStore(karts);
    *key_ = DatabaseKey();
    *openedKey_ = DatabaseKey();
    *fileKey_ = DatabaseKey();
    strongerKey_.reset();
    locked_ = true;
}

UnlockOutcome Session::Unlock(std::string_view password)
{
    if (!locked_)
        throw std::logic_error("The session is not locked");
    // One password gives every key: they differ only in salt and limits (a stronger key not yet written,
    // say). A password changed in this session leaves them all equal (see RingResealed).
    LockedMemory<DatabaseKey> fileKey;
    *fileKey = DeriveKey(password, fileKeyRecipe_);
    UnlockOutcome outcome = UnlockOutcome::Restored;
    switch (ReadRecoveryFileAsWritten(db_, *fileKey, lockedRecoveryDigest_, body_))
    {
    case WrittenRecovery::WrongKey:
        // The session stays locked and its keys empty, ready for another try.
        return UnlockOutcome::Rejected;
    case WrittenRecovery::Changed:
        // The recovery file is not the one Lock wrote, so the database file is read instead and
        // unsaved changes are lost.
        outcome = ReopenDatabaseFile(*fileKey);
        if (outcome == UnlockOutcome::Rejected)
            return outcome;
        break;
    case WrittenRecovery::Opened:
        break;
    }
    ReadBodyIntoStore();
    // Deriving a key from a password is slow, so equal recipes share one: three equal recipes take
    // one derivation, and a changed key_ over an unchanged file takes two.
    const auto derive = [&](const KeyRecipe& recipe) {
        return recipe == fileKeyRecipe_ ? *fileKey : DeriveKey(password, recipe);
    };
    *key_ = derive(keyRecipe_);
    *openedKey_ = openedKeyRecipe_ == keyRecipe_ ? *key_ : derive(openedKeyRecipe_);
    *fileKey_ = *fileKey;
    locked_ = false;
    if (!modified_)
        RemoveRecoveryFile(db_); // nothing in it the database file lacks
    return outcome;
}

UnlockOutcome Session::ReopenDatabaseFile(const DatabaseKey& key)
{
    if (!ReadDatabaseWithKey(db_.dbPath, key, body_))
        return UnlockOutcome::Rejected;
    RememberOpenedFile(disk_, db_.dbPath, body_.text());
    // Read before the flag is cleared, or the caller could not be told that unsaved changes were
    // dropped.
    const bool changesLost = modified_;
    modified_ = false;
    return changesLost ? UnlockOutcome::ChangesLost : UnlockOutcome::Restored;
}
