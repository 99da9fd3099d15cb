#pragma once

#include "core/session.h"

#include <QStringList>
#include <cstddef>
#include <ctime>

class QWidget;

// The window's answers to the questions the session asks while it opens and saves the database. Each
// question defaults to the answer that loses nothing when Enter is pressed without reading.

// The settings name a file that is not there (moved, or on a drive not mounted): create a new
// database there only when the user says so.
bool ConfirmMissingDatabase(QWidget* parent, const DatabasePath& db);

// One copy of the program per database: a second copy says so and ends writing nothing.
void TellDatabaseLocked(QWidget* parent, const DatabasePath& db);

// A legacy file where the program once saw the database protected: keep the protected form (the default)
// or end the program writing nothing.
LegacyFileChoice AskLegacyWhereProtected(QWidget* parent, const DatabasePath& db);

// Changes left in a recovery file, last written at `written` and holding `sections` sections, by a session
// over this very database file that did not end in order.
bool ConfirmRestoreRecovered(QWidget* parent, std::time_t written, std::size_t sections);

// Asked at exit when another program wrote the database file since it was opened.
bool ConfirmOverwriteChangedFile(QWidget* parent, const DatabasePath& db);

// The same at exit, offering also to merge that file into the changes first (the default: it loses nothing).
ChangedFileAnswer AskAboutChangedFile(QWidget* parent, const DatabasePath& db);

// Conflict copies of the database left by a sync tool: merge them in?
bool ConfirmMergeConflictCopies(QWidget* parent, std::size_t count);

// The Syncthing folder's ignore file lacks `patterns`: add them?
bool ConfirmAddSyncIgnorePatterns(QWidget* parent, const QStringList& patterns);

// Shows what went wrong at exit. True when the program may end: everything was saved (a failed settings
// write is only reported), or the user chose to close without saving; false keeps the window open with
// every change still in memory.
bool ExitMayProceed(QWidget* parent, const CloseReport& report, bool modified);
