#pragma once

#include <QPersistentModelIndex>
#include <QTableView>
#include <cstdint>
#include <optional>

class CardCellPainter;
class CardModel;
class SecretClipboard;
class SecretEditorGuard;

// The card grid, a view of a CardModel: row 0 of the card is the horizontal header, so card row r is
// table row r - 1. Adds what the card needs beyond a table: one "editing done" report for finished
// edits and for the focus leaving the grid, an "entered" report, view and edit modes, owner painting
// in view mode, rows appended by moving down in edit mode, and values leaving only as marked secrets.
class CardGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CardGrid(QWidget* parent = nullptr);

    // Shows `card`, which must outlive the grid, in the grid's present mode.
    void SetCard(CardModel* card);
    CardModel* Card() const { return card_; }

    // Puts the text of a cell editor still open into its cell and closes the editor.
    void CommitOpenEdit();
    // The row whose editing is being reported by editingDone (the current row for a focus loss).
    int EditingDoneRow() const;

    // View mode: whole rows selected, nothing editable, the attribute column shown. Edit mode: cells
    // editable in place, no attribute column, and Down from a last row holding text appends a row.
    void SetEditMode(bool on);
    // Paints values and attribute letters from the fields' attributes (view mode only).
    void SetOwnerPainting(bool on);

    // The attribute the row's value is painted with (see CardModel::FieldAttr).
    std::optional<std::uint8_t> FieldAttr(int row) const;
    // Whether the cell shows a value that must stay out of sight.
    bool CellConcealed(int row, int column) const;

    // Puts the row's value on the clipboard, marked as a secret and forgotten after a while.
    void CopyValue(int row);
    // Takes a value copied here off the clipboard now, if the clipboard still holds it.
    void ForgetCopiedValue();

    QString CellText(int row, int column) const;
    bool RowHoldsText(int row) const;
    int CurrentRow() const { return currentIndex().row(); }
    int CurrentColumn() const { return currentIndex().column(); }

signals:
    // An in-place edit ended, or the grid lost the focus while its window was active.
    void editingDone();
    // The keyboard focus came into the grid from elsewhere in the window.
    void entered();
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
    void SetCurrentCell(int row, int column);
    bool AppendRowBelowLast();
    bool WithdrawAppendedRow();

    CardModel* card_ = nullptr;
    CardCellPainter* painter_ = nullptr;
    SecretClipboard* clipboard_ = nullptr;
    SecretEditorGuard* secretEditor_ = nullptr;
    QPersistentModelIndex editedIndex_;
    int reportedRow_ = -1;
    int appendedRow_ = -1;
    bool editMode_ = false;
    bool focusWithin_ = false;
};
