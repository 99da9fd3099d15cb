#pragma once

#include "core/preferences.h"
#include "core/session.h"
#include "core/settings.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <string_view>

class FindBar;
class IdleWatch;
class LockView;
class QLabel;
class QStackedWidget;
class QToolBar;
class RecoveryWriter;
class QModelIndex;
class QToolButton;

namespace Ui {
class TForm1;
}

// The main window: the section tree above, the card and notes pages below. What it shows and changes
// is the session's store; opening and saving the database are the session's, the window only answers
// its questions.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the whole start-up (settings, first-run choice, password dialog, loading) before returning.
    // `settingsDir` holds the settings file; `databaseDir` is where the first-run file dialog opens and
    // where "my.twk" goes when it is cancelled. Both end with a separator.
    // `session` must outlive the window.
    TForm1(Session& session, std::string settingsDir, std::string databaseDir, QWidget* parent = nullptr);
    // A portable copy: everything in the executable's directory `exeDir`.
    TForm1(Session& session, const std::string& exeDir, QWidget* parent = nullptr);
    ~TForm1() override;

    // Shows "*" in the status bar: the database will be saved at exit.
    void MarkModified();
    // Shows the whole store again as a tree, with each section expanded as it was saved.
    void RebuildTree();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The handlers keep the names of the controls and events they answer. The tool buttons keep their
    // designer names too, so a handler's name says which button it belongs to:
    //   tree tool bar:  ToolButton1 add section, ToolButton2 add subsection, ToolButton8 delete section,
    //                   ToolButton9 save the open/closed state, ToolButton3 separator, ToolButton4 stay on top
    //   card tool bar:  ToolButton10 copy value, ToolButton5 edit mode, ToolButton7 add field,
    //                   ToolButton6 delete field
    // Tests drive the window through its controls, found by these names, as a user would.

    // --- frame: start-up, exit, stay on top ---
    // Reads the settings, asks for the password and loads the database, before the window appears.
    void FormCreate();
    // Closes at once a window that has no opened database behind it.
    void FormShow();
    // The exit work; false when it failed and the user chose to keep the program open.
    bool FormDestroy();
    // Keeps the window above all others, or lets it go behind them again.
    void ToolButton4Click();

    // --- section tree ---
    // Adds a section beside the selected one (at the top level when none is selected).
    void ToolButton1Click();
    // Adds a subsection under the selected section.
    void ToolButton2Click();
    // Deletes the selected section after asking, unless it has subsections.
    void ToolButton8Click();
    // Has the exit save which sections are open, even when nothing else changed.
    void ToolButton9Click();
    // Marks the database modified once a section's label editor closes (the model stored the name).
    void TreeView1EditingEnd(const QModelIndex& node);
    // Remembers that the user opened a section.
    void TreeView1Expanded(const QModelIndex& node);
    // Remembers that the user closed a section.
    void TreeView1Collapsed(const QModelIndex& node);

    // --- card grid and attributes dialog ---
    // Gives the attribute column its width.
    void InitCardGrid();
    // Shows the selected section's fields in the card and its notes on the notes page.
    void TreeView1SelectionChanged();
    // Switches the card between viewing and editing its fields.
    void ToolButton5Click();
    // Deletes the current field.
    void ToolButton6Click();
    // Adds an empty field at the end of the card (edit mode).
    void ToolButton7Click();
    // Copies the current field's value to the clipboard.
    void ToolButton10Click();
    // Opens the attributes (hidden, hyperlink) of the field whose attribute cell was clicked.
    void StringGrid1Click();
    // Copies the double-clicked field's value to the clipboard.
    void StringGrid1DblClick();
    // Marks the database modified once an edit of a field ends (the model stored the text).
    void StringGrid1EditingDone();
    // Sends the user back to the tree when no section is selected yet.
    void StringGrid1Enter();

    // --- notes ---
    // Stores the notes typed for the selected section.
    void Memo1EditingDone();

    // --- menu "База" (Unit1Database.cpp) ---
    // Asks the current password and the new one twice, changes it and seals the backup archives again.
    void ChangePassword1Click();
    // Seals a legacy database in the protected form under a new password, with its backup archives.
    void ProtectedForm1Click();
    // The status bar's form panel and the menu follow the database's file form.
    void ShowDatabaseForm();
    // The password change of both items: the current password, the new one twice, the key in `form`.
    void ChangeKey(DatabaseForm form);
    // Merges another copy of the database chosen in a file dialog, and says what it took (Unit1Sync.cpp).
    void MergeWithFile1Click();

    // --- copies on several devices (Unit1Sync.cpp), once the database is open ---
    // The two offers below, each reporting its own failure, so that one does not keep the other from the user.
    void OfferSyncWork();
    // Conflict copies a sync tool left beside the database: merged when the user agrees, then moved aside.
    void OfferConflictCopies();
    // A Syncthing folder whose ignore file lets the files beside the database travel: offers to add them.
    void OfferSyncIgnorePatterns();

    // --- locking while the user is away (Unit1Lock.cpp) ---
    // Puts the store into the recovery file, drops it with every copy the window holds, and shows only
    // the unlock view; when the recovery file cannot be written, says so and stays as it is.
    void Lock1Click();
    // The same from the menu, a timer or the desktop, where an error can only be reported.
    void RequestLock();
    // The unlock view's password: true when it opened the database again, as it was when locked.
    bool UnlockWindow(std::string_view password);
    // Edits when the window locks itself, in the preferences file.
    void Preferences1Click();
    // The work page and the unlock view share the window's centre, one at a time.
    void CreateLockView();
    // Once the database is open: reads the preferences, then locks after the idle time they give and,
    // unless they say otherwise, when the desktop locks the screen.
    void WatchForAbsence();
    // The idle time counts while the window is unlocked.
    void ApplyPreferences();
    // Dialogs open over the window may show a field or wait to change the store: they are cancelled.
    void CancelOpenDialogs();
    // Empties the tree and the notes, and takes a copied value off the clipboard.
    void ForgetShownStore();
    // Only the unlock view shows while locked: no menu, no tool bar.
    void HideCommandsForLock();
    void ShowCommandsAfterLock();

    // The session's open with the window's answers; false leaves nothing to show or save.
    bool OpenDatabase(bool firstRun);
    void CreateToolButtons();
    void ConnectFrame();
    void ConnectTreePanel();
    void ConnectCardPanel();
    void ConnectNotesPanel();
    void CreateDatabaseMenu();
    // An edit still open in the tree, the grid or the notes reaches the store before the exit work.
    void CommitOpenEdits();
    // The id of the section whose node is selected, or 0 when none is (or its id names no section).
    std::int32_t SelectedSectionId() const;
    void ApplySize(int index, std::int32_t value);
    WindowSizes CurrentSizes() const;

    Session& session_;
    const std::string settingsDir_;
    const std::string databaseDir_;
    std::unique_ptr<Ui::TForm1> ui;
    QLabel* StatusPanel0 = nullptr;
    QLabel* FormPanel = nullptr;       // which file form the open database is in
    QAction* protectedForm_ = nullptr; // "Защищённый формат…", for a legacy database only
    RecoveryWriter* recoveryWriter_ = nullptr;
    FindBar* findBar_ = nullptr;
    QStackedWidget* pages_ = nullptr; // the work page, or the unlock view while locked
    LockView* lockView_ = nullptr;
    std::int32_t selectedBeforeLock_ = 0;
    QList<QToolBar*> barsHiddenByLock_;
    Preferences preferences_;
    IdleWatch* idleWatch_ = nullptr;
    bool exitWorkAttached_ = true;
    bool showHandled_ = false;

    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton10 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QToolButton* ToolButton6 = nullptr;

    // Section tree.
    // Selection, editing end, expand and collapse: detached exactly while the tree is rebuilt.
    QList<QMetaObject::Connection> treeHandlers_;
    void AttachTreeHandlers();
    void DetachTreeHandlers();
    // Adds a section under `parent` (0: top level) and its node under `parentNode` (invalid: top level).
    void AddSectionNode(std::int32_t parent, const QModelIndex& parentNode);

    // Card grid.
    // The attributes dialog opens from a click only in view mode.
    QMetaObject::Connection gridClickHandler_;
    void AttachViewModeHandlers(bool attach);
    // The card keeps showing its rows with no section behind them (none selected, or about to be deleted).
    void DetachCard();
};
