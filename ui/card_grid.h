#pragma once

#include <QPersistentModelIndex>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <optional>

class CardCellPainter;
class SecretClipboard;
class SecretEditorGuard;

// The card grid: row 0 of the card is the horizontal header, so card row r is table row r - 1.
// Adds what the card needs beyond a table: one "editing done" report for finished edits and for
// the focus leaving the grid, an "entered" report, view and edit modes, owner painting in view
// mode, rows appended by moving down in edit mode, and values leaving only as marked secrets.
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
    // The attribute of the field a row shows: put into the attribute column when the grid has it,
    // and remembered with the row either way (writing the attribute column remembers it too).
    void SetRowAttr(int row, std::uint8_t attr);
    // The attribute the row's value is painted with: the field's while one stands behind the row.
    // Without one (no section selected, as after a section is deleted) the rows keep what they show,
    // so a value last shown hidden stays covered; the other looks fall back to the default.
    std::optional<std::uint8_t> FieldAttr(int row) const;
    // Whether the cell shows a value that must stay out of sight.
    bool CellConcealed(int row, int column) const;

    // Puts the row's value on the clipboard, marked as a secret and forgotten after a while.
    void CopyValue(int row);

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
    std::optional<std::uint8_t> StoreAttr(int row) const;
    // The row's value has the hidden bit, in the field behind it or as the row last showed it.
    bool ValueHidden(int row) const;
    std::optional<std::uint8_t> RememberedAttr(int row) const;
    void RememberAttr(int row, const QString& attrCellText);
    bool AppendRowBelowLast();
    bool WithdrawAppendedRow();

    FieldAttrSource fieldAttr_;
    CardCellPainter* painter_ = nullptr;
    SecretClipboard* clipboard_ = nullptr;
    SecretEditorGuard* secretEditor_ = nullptr;
    QPersistentModelIndex editedIndex_;
    int reportedRow_ = -1;
    int appendedRow_ = -1;
    bool editMode_ = false;
    bool focusWithin_ = false;
};
