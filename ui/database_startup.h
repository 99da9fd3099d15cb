#pragma once

#include "save.h"

class QWidget;

// The questions around opening and saving the database that keep a user's data safe. Each returns
// whether to go on; a refusal has already been explained to the user.

// One copy of the program per database: a second copy says so and must end writing nothing.
bool LockDatabase(QWidget* parent, ProgramData& data);

// The settings name a file that is not there (moved, or on a drive not mounted): create a new
// database there only when the user says so.
bool ConfirmMissingDatabase(QWidget* parent, const DatabasePath& db);

// Changes left in a recovery file by a session that did not end in order: when the user takes them,
// they replace `data.lines` and true is returned; when not, the file is removed.
bool OfferRecoveredChanges(QWidget* parent, ProgramData& data);

// Asked at exit when another program wrote the database file since it was opened.
bool ConfirmOverwriteChangedFile(QWidget* parent, const DatabasePath& db);
