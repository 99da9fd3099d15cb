#pragma once

class QWidget;

// Ends the program as a user would: every open dialog is closed in turn (the password dialog as
// Cancel, a question as No), then the main window, so its exit work runs. `mainWindow` may be null
// while the window is still being created.
void CloseForTermination(QWidget* mainWindow);
