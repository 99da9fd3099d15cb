#pragma once

#include <QPersistentModelIndex>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <optional>

class CardCellPainter;

// The card grid: row 0 of the card is the horizontal header, so card row r is table row r - 1.
// Adds what the card needs beyond a table: one "editing done" report for finished edits and for
// the focus leaving the grid, an "entered" report, view and edit modes, owner painting in view
// mode, and rows appended by moving down in edit mode.
class CardGrid : public QTableWidget
{
    Q_OBJECT

public:
    using FieldAttrSource = std::function<std::optional<std::uint8_t>(int row)>;

    explicit CardGrid(QWidget* parent = nullptr);

    // Puts the text of a cell editor still open into its cell and closes the editor.
    void CommitOpenEdit();
    // The row whose editing is being reported by editingDone (the current row for a focus loss).
    int EditingDoneRow() const;

    // View mode: whole rows selected, nothing editable. Edit mode: cells editable in place, and
    // Down from a last row holding text appends a row.
    void SetEditMode(bool on);
    // Paints values and attribute letters from the fields' attributes (view mode only).
    void SetOwnerPainting(bool on);

    // Where the grid learns the attribute of the field behind a row.
    void SetFieldAttrSource(FieldAttrSource source);
    std::optional<std::uint8_t> FieldAttr(int row) const;
    // Whether the cell shows a value that must stay out of sight.
    bool CellConcealed(int row, int column) const;

    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    bool RowHoldsText(int row) const;

signals:
    // An in-place edit ended, or the grid lost the focus while its window was active.
    void editingDone();
    // The keyboard focus came into the grid from elsewhere in the window.
    void entered();
    // A row appended by moving down was withdrawn again by moving up without typing.
    void appendedRowWithdrawn();
    // The copy key pressed in the grid.
    void copyRequested();

protected:
    bool event(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FollowFocus(QWidget* now);
    bool HoldsFocus(const QWidget* widget) const;
    void ReportEditingDone(int row);
    bool AppendRowBelowLast();
    bool WithdrawAppendedRow();

    FieldAttrSource fieldAttr_;
    CardCellPainter* painter_ = nullptr;
    QPersistentModelIndex editedIndex_;
    int reportedRow_ = -1;
    int appendedRow_ = -1;
    bool editMode_ = false;
    bool focusWithin_ = false;
};
