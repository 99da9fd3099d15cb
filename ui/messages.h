#pragma once

#include "core/merge.h"
#include "core/password_generator.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

// Every text the window shows in a message box, in the status bar, in the find bar and in the password
// generator, written once. Each message says what happened and what was kept; paths are given in the
// system's narrow code page, as the core holds them.
namespace Messages {
QString ErrorCaption();
QString ConfirmationCaption();
QString NotActiveCaption();

QString WrongPasswordOrDamagedFile();
QString PasswordsDiffer();
QString SelectSectionFirst();
QString ConfirmDeleteRecord();
QString DatabaseNameWithLineBreak();
QString DatabaseOpenInAnotherCopy(const std::string& path);
QString ConfirmNewDatabaseForMissingFile(const std::string& path);
QString ConfirmRestoreUnsavedChanges(const QString& when, std::size_t sections);
QString ConfirmOverwriteChangedDatabase(const std::string& path);
QString RecoveryFileNotWritten(const QString& reason);
QString DatabaseChangesSaved();
QString DatabaseUnchanged();
QString ConfirmCloseWithoutSaving();
QString ProgramEndsWithoutFiles();
QString UnknownError();
// The password dialog's choice of the protected form for a new database.
QString ProtectedFormTip();
// A legacy file where the program once saw the database protected, and the two answers.
QString LegacyWhereProtected(const std::string& path);
QString KeepProtectedFormButton();
QString StopWithoutWritingButton();

// The menu "База" and its password change.
QString DatabaseMenu();
QString ChangePasswordMenuItem();
QString CurrentPasswordTitle();
QString NewPasswordTitle();
QString RepeatPasswordTitle();
QString PasswordChanged(int resealedArchives);
QString PasswordChangeDeclined();
// A backup archive that held the database under the old password could not be sealed under the new one
// (`reason`); `removed` tells whether it was deleted instead.
QString BackupArchiveNotResealed(const std::string& path, const std::string& reason, bool removed);

// Copies of the database from other devices (a sync tool's conflict copies, or any file chosen), merged.
QString ConfirmMergeConflictCopies(std::size_t count);
// What the merge of `merged` copies took (`report` summed over them), and that they now lie in `folder`.
QString ConflictCopiesMerged(std::size_t merged, const MergeReport& report, const std::string& folder);
// Copies the database's password does not open, left where they are.
QString ConflictCopiesNotOpened(const std::vector<std::string>& paths);
QString ConfirmMergeChangedDatabase(const std::string& path);
QString MergeAnswer();
QString MergeWithFileMenuItem();
QString ProtectedFormMenuItem();
QString MergeFileDialogTitle();
QString OtherFilePasswordPrompt(const std::string& path);
QString MergedWithFile(const std::string& path, bool same, const MergeReport& report);
QString FileIsTheDatabaseItself();
// The Syncthing folder's ignore file lacks the patterns of the files kept beside the database.
QString ConfirmAddSyncIgnorePatterns(const QStringList& patterns);
QString SyncIgnorePatternsAdded(const QStringList& patterns);

// The find bar and its menu item.
QString FindMenuItem();
QString FindPlaceholder();
QString FindPreviousTip();
QString FindNextTip();
QString FindInHiddenValues();
QString FindNothing();
// Match `number` (from 1) of `count`.
QString FindPosition(std::size_t number, std::size_t count);
QString FindWrappedToStart();
QString FindWrappedToEnd();

// Locking the window while the user is away.
QString LockMenuItem();
QString PreferencesMenuItem();
QString UnlockPrompt();
QString UnlockButton();
// The recovery file could not be written, so the store could not leave memory.
QString NotLocked(const QString& reason);
// The recovery file was removed or replaced while the window was locked.
QString ChangesLostWhileLocked();

// The password generator's dialog.
QString PasswordRecipeCaption();
QString PasswordLengthLabel();
QString CharacterClassName(CharacterClass characterClass);
// Whole bits of strength.
QString PasswordStrength(int bits);
QString PasswordNeedsACharacterClass();

// The Russian sentence for an error that reached the window: a file error names the file, the
// attempted step, the system's reason and whether the previous file is still whole.
QString ErrorText(const std::exception& error);
// The same for an error caught to be shown later (a worker's, or one of several steps').
QString ErrorText(const std::exception_ptr& error);

// The system's reason for an errno value, in the user's language when the system has a translation.
QString SystemReason(int error);

// The preferences dialog: when the window locks itself.
QString PreferencesTitle();
QString IdleMinutesLabel();
QString NeverLock();
QString LockWithScreen();
} // namespace Messages
