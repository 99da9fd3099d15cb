/*
 * Extends a table view with the card's modes, its row handling by keyboard and its reports to the
 * owner. edit() remembers the cell being edited, closeEditor() reports it through
 * ReportEditingDone(), and FollowFocus() uses the same report when the focus leaves. editMode_
 * governs the edit triggers, the selection and the model's attribute column, while appendedRow_
 * links the Down key that adds a row with the Up key that takes it back. The row helpers use
 * model() unchecked, so SetCard() has to come before them.
 */
#include "ui/card_grid.h"

#include "ui/card_cell_painter.h"
#include "ui/card_columns.h"
#include "ui/card_model.h"
#include "ui/eliding_header_style.h"
#include "ui/readable_selection.h"
#include "ui/secret_clipboard.h"
#include "ui/secret_editor_guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

CardGrid::CardGrid(QWidget* parent) : QTableView(parent)
{
    painter_ = new CardCellPainter([this](int row) { return FieldAttr(row); }, this);
    clipboard_ = new SecretClipboard(this);
    // The guard takes a reference to the clipboard object, so that one is created first.
    secretEditor_ = new SecretEditorGuard(*clipboard_, this);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Values leave the grid only through the copy command, which marks them as secret.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    auto* headerStyle = new ElidingHeaderStyle;
    // setStyle() takes no ownership; as a child of the header the style is deleted with it.
    headerStyle->setParent(horizontalHeader());
    horizontalHeader()->setStyle(headerStyle);
    setPalette(WithReadableSelection(palette()));
    SetEditMode(false);
    SetOwnerPainting(true);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
}

void CardGrid::SetCard(CardModel* card)
{
    card_ = card;
    setModel(card);
    // The mode may have been set while there was no card, as the constructor does, so the column
    // is matched to it here.
    card_->ShowAttrColumn(!editMode_);
}

void CardGrid::SetEditMode(bool on)
{
    editMode_ = on;
    // A row appended before a mode change stays; Up no longer withdraws it.
    appendedRow_ = -1;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    if (card_)
        card_->ShowAttrColumn(!on);
    viewport()->update();
}

void CardGrid::SetOwnerPainting(bool on)
{
    // A null delegate puts the column back on the view's default one. The painter stays a child of
    // the grid, ready to be set again.
    for (const int column : {kValueColumn, kAttrColumn})
        setItemDelegateForColumn(column, on ? painter_ : nullptr);
    viewport()->update();
}

std::optional<std::uint8_t> CardGrid::FieldAttr(int row) const
{
    return card_ ? card_->FieldAttr(row) : std::nullopt;
}

bool CardGrid::CellConcealed(int row, int column) const
{
    return card_ && card_->CellConcealed(row, column);
}

void CardGrid::CopyValue(int row)
{
    clipboard_->Copy(CellText(row, kValueColumn));
}

void CardGrid::ForgetCopiedValue()
{
    clipboard_->ForgetNow();
}

QString CardGrid::CellText(int row, int column) const
{
    return model() ? model()->index(row, column).data().toString() : QString();
}

bool CardGrid::RowHoldsText(int row) const
{
    // Counts the columns now shown: in view mode an attribute letter alone makes a row hold text,
    // in edit mode just name and value matter.
    for (int column = 0; column < model()->columnCount(); ++column)
        if (!CellText(row, column).isEmpty())
            return true;
    return false;
}

void CardGrid::SetCurrentCell(int row, int column)
{
    setCurrentIndex(model()->index(row, column));
}

bool CardGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTableView::edit(index, trigger, event);
    // The current cell may already be another one when the editor closes.
    if (started)
    {
        editedIndex_ = index;
        // Asks for the hidden bit and not CellConcealed(), which is false in edit mode because the
        // attribute column is gone then.
        const bool secret = index.column() == kValueColumn && card_ && card_->ValueHidden(index.row());
        secretEditor_->Watch(secret ? qobject_cast<QLineEdit*>(indexWidget(index)) : nullptr);
    }
    return started;
}

void CardGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The member is copied and cleared, and the watch ended, before the base call: with a hint
    // such as EditNextItem the base opens the next editor, and edit() then sets both anew. Being
    // persistent, the index follows its row when rows move and turns invalid if the row is
    // removed, in which case nothing is reported.
    const QPersistentModelIndex edited = editedIndex_;
    editedIndex_ = QPersistentModelIndex();
    secretEditor_->Watch(nullptr);
    QTableView::closeEditor(editor, hint);
    if (edited.isValid())
        ReportEditingDone(edited.row());
}

void CardGrid::CommitOpenEdit()
{
    if (!editedIndex_.isValid())
        return;
    if (QWidget* editor = indexWidget(editedIndex_))
    {
        // Closing alone would drop the typed text, so it is committed first. closeEditor() also
        // emits editingDone, so slots run before this method returns.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CardGrid::ReportEditingDone(int row)
{
    // Set just for the duration of the signal. If closing an editor in row 2 moved the current
    // cell to row 3, slots asking EditingDoneRow() still get 2.
    reportedRow_ = row;
    emit editingDone();
    reportedRow_ = -1;
}

int CardGrid::EditingDoneRow() const
{
    return reportedRow_ >= 0 ? reportedRow_ : CurrentRow();
}

bool CardGrid::HoldsFocus(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void CardGrid::FollowFocus(QWidget* now)
{
    const bool wasWithin = focusWithin_;
    focusWithin_ = HoldsFocus(now);
    if (wasWithin && !focusWithin_)
    {
        appendedRow_ = -1;
        // Switching to another window also takes the focus away, but that is no end of editing;
        // the appended row is forgotten in either case.
        if (window()->isActiveWindow())
            ReportEditingDone(CurrentRow());
    }
}

void CardGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Coming back from the own cell editor, or the window being activated again, is no entering.
    const bool fromElsewhere =
        !focusWithin_ && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    // Qt emits focusChanged after the focus events, so focusWithin_ still tells where the focus
    // was before this one.
    if (fromElsewhere)
        emit entered();
}

bool CardGrid::event(QEvent* event)
{
    // The copy key belongs to the grid while it has the focus, as it does to a text box.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
    {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent() turns into copyRequested.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void CardGrid::keyPressEvent(QKeyEvent* event)
{
    // The table's own copy would hand out the current cell unmarked, hidden values included.
    if (event->matches(QKeySequence::Copy))
    {
        event->accept();
        emit copyRequested();
        return;
    }
    // The keypad modifier is ignored so that arrow keys carrying it work too; Shift, Ctrl or Alt
    // leave the key to the table.
    const bool plainKey = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (editMode_ && plainKey)
    {
        if ((event->key() == Qt::Key_Down && AppendRowBelowLast()) ||
            (event->key() == Qt::Key_Up && WithdrawAppendedRow()))
        {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void CardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moving to another row makes the appended one an ordinary row that Up no longer withdraws.
    // Moving between its columns keeps it withdrawable.
    if (current.row() != appendedRow_)
        appendedRow_ = -1;
}

bool CardGrid::AppendRowBelowLast()
{
    const int last = model()->rowCount() - 1;
    // In an empty table both the current row and last are -1, so the comparison alone would let it
    // through.
    if (CurrentRow() != last || last < 0)
        return false;
    // Text still in the open editor counts as the row's text, so it is stored before the check.
    CommitOpenEdit();
    if (!RowHoldsText(last))
        return false;
    const int column = CurrentColumn();
    model()->insertRow(last + 1);
    // Set before the move, or currentChanged() would see a different row and reset it. With three
    // rows, last is 2 and the new row is 3.
    appendedRow_ = last + 1;
    SetCurrentCell(appendedRow_, column);
    return true;
}

bool CardGrid::WithdrawAppendedRow()
{
    // Up removes a row just when Down added it, it is still current and nothing has been added
    // below it.
    if (appendedRow_ < 0 || CurrentRow() != appendedRow_ || appendedRow_ != model()->rowCount() - 1)
        return false;
    CommitOpenEdit();
    if (RowHoldsText(appendedRow_))
        return false;
    // Kept in a local because appendedRow_ is cleared before the row is used. Row - 1 exists,
    // since a row is appended only below another, and moving there first keeps the column.
    const int row = appendedRow_;
    const int column = CurrentColumn();
    appendedRow_ = -1;
    SetCurrentCell(row - 1, column);
    // The card follows the grid at once, so it never keeps a field the grid no longer shows.
    model()->removeRow(row);
    return true;
}
