#pragma once

#include "core/database_key.h"

class QLabel;

// Tells the user in the status bar which form the open file is in, and in the tool tip what the
// legacy form leaves unprotected and how to convert.
void ShowFileForm(QLabel* panel, DatabaseForm form);
