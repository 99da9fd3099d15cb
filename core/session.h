#pragma once

#include "core/database_file.h"
#include "core/database_lock.h"
#include "core/key_recipe.h"
#include "core/locked_memory.h"
#include "core/save.h"
#include "core/settings.h"
#include "core/store.h"

#include <cstddef>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One opened database, the same for the window and the command-line tool: its paths, the lock, the key
// in either form, what is known of the file on disk, the store, and the save at exit with its backup ring
// and recovery file. The interfaces only ask the user the questions below and show the answers.

// What to do with a legacy file found where the program once saw the database in the protected form.
enum class LegacyFileChoice
{
    KeepProtected, // the next save seals it under a protected key from the password; the store counts as changed
    KeepLegacy,    // opened and saved in the legacy form, as the file is now
    Stop,          // the open ends: nothing is read and nothing will be written
};

// Asked while a database is opened, each at most once and in this order. A question left empty is not
// asked: the missing-file and password questions then count as No, and a recovery file is left alone.
struct OpenQuestions
{
    // No file at the path: create a new database there?
    std::function<bool()> createMissing;
    // Another copy of the program holds the database; told only, the open ends.
    std::function<void()> lockRefused;
    // Tries passwords through Session::TryPassword (and StartNewDatabase) until one is taken; false when
    // the user gave up.
    std::function<bool()> password;
    // The password opened a legacy file at a path remembered as protected (see core/protected_paths.h):
    // another file may have been put in its place. Not asked: KeepProtected.
    std::function<LegacyFileChoice()> legacyWhereProtected;
    // A session that did not end in order left changes to this very file, last written at `written` and
    // holding `sections` sections: restore them? No removes them.
    std::function<bool(std::time_t written, std::size_t sections)> restoreRecovered;
};

enum class Access
{
    ReadOnly,  // no lock taken; the session never saves
    ReadWrite, // the lock is held until the session ends, so no other copy can save over its work
};

enum class OpenOutcome
{
    Opened,
    Cancelled, // a question ended the open; nothing was read and nothing will be written
};

// What to do at exit with a database file another program replaced since it was opened.
enum class ChangedFileAnswer
{
    Keep,      // save nothing; the session goes on
    Overwrite, // theirs into the backup ring, ours written
    Merge,     // theirs merged into ours first (the copy sync tools make), then as Overwrite
};

// The parts of the exit that belong to the interface, run in this order around the save.
struct CloseSteps
{
    std::function<void()> writeSettings; // first, whatever becomes of the database
    // Another program replaced the file since it was opened. Not asked: Keep.
    std::function<ChangedFileAnswer()> changedFile;
    std::function<void()> stopRecoveryWrites; // after the save, before the recovery file is removed
};

enum class UnlockOutcome
{
    Rejected, // the password is not the database's: still locked
    Restored, // the store is back as it was when locked
    // The recovery file was removed or replaced while locked: the store is the database file's, and the
    // changes since the last save are gone
    ChangesLost,
};

struct CloseReport
{
    bool declined = false; // the user kept the other program's file: nothing saved, the session goes on
    std::exception_ptr settingsFailure;
    // The database file is as it was before the exit; the changes are in memory and in the recovery file.
    std::exception_ptr saveFailure;
};

class Session
{
public:
    // The store the interfaces show and change in place.
    tkarts karts;

    Session() = default;
    // The store is wiped when the session ends.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const DatabasePath& db() const { return db_; }
    // Names the database file; set before Open.
    void SetDatabase(const DatabasePath& db) { db_ = db; }
    // The user's state folder, where the databases seen in the protected form are listed; set before Open.
    // Left empty, nothing is remembered and no legacy file is questioned.
    void SetStateFolder(const std::string& stateDir) { stateDir_ = stateDir; }
    const DatabaseKey& key() const { return *key_; }
    // The key the file was opened with; key() differs once a stronger key or a new password was given.
    const DatabaseKey& openedKey() const { return *openedKey_; }
    // The key the database file on disk opens with: the opened key until the session writes the file,
    // then key(). The recovery file is sealed with it, since the next open derives its key from the file.
    const DatabaseKey& fileKey() const { return *fileKey_; }
    bool modified() const { return modified_; }
    bool opened() const { return opened_; }
    // Opened with Access::ReadWrite: the lock is held and the session may save.
    bool writable() const { return writable_; }

    // The open in the order that keeps data safe: a missing file is confirmed, the lock taken, the password
    // asked, recovered changes offered, the body read into `karts`. Throws FormatError (or std::bad_alloc)
    // when the body cannot be read: the sections read until then stay in `karts`, but the session is not
    // opened and never saves. Throws std::system_error when a file cannot be read or the lock file made.
    OpenOutcome Open(Access access, const OpenQuestions& questions);

    // For the password question: tries `password` on the database file, keeping the key and the body.
    // When the key it opens is weaker than a new one (a protected file with limits below the defaults, or
    // a legacy file where a protected one was seen), a protected key with the default limits is derived
    // too, for the open to switch to. Throws std::system_error when the file cannot be read.
    OpenResult TryPassword(std::string_view password);
    // A database with no file yet takes its key from `password`, in the form chosen.
    void StartNewDatabase(std::string_view password, DatabaseForm form);

    // The store differs from the file now, and the exit will save it. The first change of a session
    // starts preparing the backup archive of the opened file, so that the save only moves it into the ring.
    void MarkModified();
    // The database is to be written with `key` from now on, at the next save even without other changes.
    void ChangeKey(const DatabaseKey& key);
    // Every file beside the database is under key() now (the backup ring was sealed again): the key the
    // file was opened with is needed no more.
    void RingResealed() { *openedKey_ = *key_; }

    // Saves the store now; Declined when another program replaced the file and `overwriteChanged` (when
    // given) did not say to overwrite it. The first failure throws; the file is then whole, old or new.
    SaveOutcome Save(const OverwriteQuestion& overwriteChanged);
    // The exit: the settings, then, when the store was changed, the save and the removal of the recovery file.
    // A locked session saves nothing: its changes stay in the recovery file, which the next open offers.
    CloseReport Close(const CloseSteps& steps);

    // Locking, for a user who is away: the store goes into the recovery file (under the key, as after a
    // crash), then the store and every key are wiped; only what derives the key again from the password
    // is kept, and the lock on the database stays held. Throws when the recovery file cannot be written:
    // nothing is dropped then. Only a writable, opened session locks.
    void Lock();
    bool locked() const { return locked_; }
    // The database's password brings the store back from the recovery file Lock wrote, as it was then
    // ("modified" included). Any other password leaves the session locked.
    UnlockOutcome Unlock(std::string_view password);

private:
    void OfferRecoveredChanges(const std::function<bool(std::time_t, std::size_t)>& restore);
    void ReadBodyIntoStore();
    void PrepareArchive();
    SaveOutcome SaveAtExit(const std::function<ChangedFileAnswer()>& changedFile);
    // Unlock's way back when the recovery file is gone: the database file itself, when the key opens it.
    UnlockOutcome ReopenDatabaseFile(const DatabaseKey& key);
    // Reads the file now on disk with the session's key and merges it into the store; from then on that
    // file counts as the opened one, so the save archives it before writing the merge.
    void MergeFileOnDisk();
    bool NeedsStrongerKey() const;
    bool SettleFileForm(const std::function<LegacyFileChoice()>& legacyWhereProtected);
    void RememberIfProtected();

    DatabasePath db_;
    LockedMemory<DatabaseKey> key_;
    LockedMemory<DatabaseKey> openedKey_;
    LockedMemory<DatabaseKey> fileKey_;
    std::optional<DatabaseKey> strongerKey_; // derived by TryPassword; the open switches to it
    std::string stateDir_;
    PlainBody body_; // the opened file's body until it is read into the store
    DiskState disk_;
    DatabaseLock lock_;
    bool modified_ = false;
    bool opened_ = false;
    bool writable_ = false;

    // While locked: how each key is derived again, and which recovery file holds the store.
    bool locked_ = false;
    KeyRecipe keyRecipe_;
    KeyRecipe openedKeyRecipe_;
    KeyRecipe fileKeyRecipe_;
    std::string lockedRecoveryDigest_;
};
