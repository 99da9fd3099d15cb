#pragma once

#include "save.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QLabel;
class RecoveryWriter;
class QToolButton;
class QTreeWidgetItem;

namespace Ui {
class TForm1;
}

// The main window: the section tree above, the card and notes pages below. Everything it shows
// and changes lives in the program data handed in; the window never keeps copies of the store.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the whole start-up (settings, first-run choice, password dialog, loading) before returning.
    // `settingsDir` holds the settings file; `databaseDir` is where the first-run file dialog opens and
    // where "my.twk" goes when it is cancelled. Both end with a separator.
    TForm1(ProgramData& data, std::string settingsDir, std::string databaseDir, QWidget* parent = nullptr);
    // A portable copy: everything in the executable's directory `exeDir`.
    TForm1(ProgramData& data, const std::string& exeDir, QWidget* parent = nullptr);
    ~TForm1() override;

    void MarkModified();
    void RebuildTree();

    // --- frame: start-up, exit, stay on top ---
    void FormCreate();
    void FormShow();
    // The exit work; false when it failed and the user chose to keep the program open.
    bool FormDestroy();
    void ToolButton4Click();

    // --- section tree ---
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void TreeView1EditingEnd(QTreeWidgetItem* node);
    void TreeView1Expanded(QTreeWidgetItem* node);
    void TreeView1Collapsed(QTreeWidgetItem* node);

    // --- card grid and attributes dialog ---
    void InitCardGrid();
    void TreeView1SelectionChanged();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton10Click();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void StringGrid1EditingDone();
    void StringGrid1ColRowInserted();
    void StringGrid1Enter();

    // --- notes ---
    void Memo1EditingDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolButtons();
    void ConnectFrame();
    void ConnectTreePanel();
    void ConnectCardPanel();
    void ConnectNotesPanel();
    // An edit still open in the tree, the grid or the notes reaches the store before the exit work.
    void CommitOpenEdits();
    // The id of the section whose node is selected, or 0 when none is (or its id names no section).
    std::int32_t SelectedSectionId() const;
    void ApplySize(int index, std::int32_t value);
    WindowSizes CurrentSizes() const;

    ProgramData& data_;
    const std::string settingsDir_;
    const std::string databaseDir_;
    std::unique_ptr<Ui::TForm1> ui;
    QLabel* StatusPanel0 = nullptr;
    QLabel* FormPanel = nullptr; // which file form the open database is in
    RecoveryWriter* recoveryWriter_ = nullptr;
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
    // The selected node, or null.
    QTreeWidgetItem* SelectedNode() const;
    // Adds a section under `parent` (0: top level) and its node under `parentNode` (null: top level).
    void AddSectionNode(std::int32_t parent, QTreeWidgetItem* parentNode);

    // Card grid.
    // The attributes dialog opens from a click only in view mode.
    QMetaObject::Connection gridClickHandler_;
    void AttachViewModeHandlers(bool attach);
    // The selected section's card gets as many fields as the grid has data rows.
    void ResizeCardToGrid();
    // The selected section's field behind a table row, or null.
    const tzapkart* FieldOfRow(int row) const;
};
