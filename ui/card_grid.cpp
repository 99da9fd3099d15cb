#include "card_grid.h"

#include "card_cell_look.h"
#include "card_cell_painter.h"
#include "card_columns.h"
#include "eliding_header_style.h"
#include "readable_selection.h"
#include "secret_clipboard.h"
#include "secret_editor_guard.h"
#include "store.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Screen readers get a placeholder instead of a value kept out of sight.
class CardItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    QTableWidgetItem* clone() const override { return new CardItem(*this); }

    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole)
        {
            const auto* grid = qobject_cast<const CardGrid*>(tableWidget());
            if (grid && grid->CellConcealed(row(), column()))
                return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Скрытое")) : QVariant();
        }
        return QTableWidgetItem::data(role);
    }
};

// Kept on the value cell, so it moves with its row when rows are removed.
constexpr int kRememberedAttrRole = Qt::UserRole + 1;
} // namespace

CardGrid::CardGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemPrototype(new CardItem);
    painter_ = new CardCellPainter([this](int row) { return FieldAttr(row); }, this);
    clipboard_ = new SecretClipboard(this);
    secretEditor_ = new SecretEditorGuard(*clipboard_, this);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Values leave the grid only through the copy command, which marks them as secret.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    auto* headerStyle = new ElidingHeaderStyle;
    headerStyle->setParent(horizontalHeader());
    horizontalHeader()->setStyle(headerStyle);
    setPalette(WithReadableSelection(palette()));
    SetEditMode(false);
    SetOwnerPainting(true);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
}

void CardGrid::SetEditMode(bool on)
{
    editMode_ = on;
    appendedRow_ = -1;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    viewport()->update();
}

void CardGrid::SetOwnerPainting(bool on)
{
    for (const int column : {kValueColumn, kAttrColumn})
        setItemDelegateForColumn(column, on ? painter_ : nullptr);
    viewport()->update();
}

void CardGrid::SetFieldAttrSource(FieldAttrSource source)
{
    fieldAttr_ = std::move(source);
}

void CardGrid::SetRowAttr(int row, std::uint8_t attr)
{
    const QString attrText = AttrCellText(attr);
    if (columnCount() > kAttrColumn)
        SetCellText(row, kAttrColumn, attrText);
    else
        RememberAttr(row, attrText);
}

void CardGrid::RememberAttr(int row, const QString& attrCellText)
{
    if (!item(row, kValueColumn))
        setItem(row, kValueColumn, new CardItem);
    item(row, kValueColumn)->setData(kRememberedAttrRole, attrCellText);
}

std::optional<std::uint8_t> CardGrid::RememberedAttr(int row) const
{
    const QTableWidgetItem* cell = item(row, kValueColumn);
    const QString text = cell ? cell->data(kRememberedAttrRole).toString() : QString();
    if (text.isEmpty())
        return std::nullopt;
    return static_cast<std::uint8_t>(text.front().unicode() & 0xFF);
}

std::optional<std::uint8_t> CardGrid::StoreAttr(int row) const
{
    return fieldAttr_ ? fieldAttr_(row) : std::nullopt;
}

std::optional<std::uint8_t> CardGrid::FieldAttr(int row) const
{
    if (const auto attr = StoreAttr(row))
        return attr;
    if (ValueConcealed(RememberedAttr(row)))
        return kAttrHidden;
    return std::nullopt;
}

bool CardGrid::ValueHidden(int row) const
{
    const auto attr = StoreAttr(row);
    const std::uint8_t bits = attr ? *attr : RememberedAttr(row).value_or(0);
    return (bits & kAttrHidden) != 0;
}

void CardGrid::CopyValue(int row)
{
    clipboard_->Copy(CellText(row, kValueColumn));
}

bool CardGrid::CellConcealed(int row, int column) const
{
    return column == kValueColumn && !editMode_ && ValueConcealed(FieldAttr(row));
}

QString CardGrid::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CardGrid::SetCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new CardItem(text));
    if (column == kAttrColumn)
        RememberAttr(row, text);
}

bool CardGrid::RowHoldsText(int row) const
{
    for (int column = 0; column < columnCount(); ++column)
        if (!CellText(row, column).isEmpty())
            return true;
    return false;
}

bool CardGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTableWidget::edit(index, trigger, event);
    // The current cell may already be another one when the editor closes.
    if (started)
    {
        editedIndex_ = index;
        const bool secret = index.column() == kValueColumn && ValueHidden(index.row());
        secretEditor_->Watch(secret ? qobject_cast<QLineEdit*>(indexWidget(index)) : nullptr);
    }
    return started;
}

void CardGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QPersistentModelIndex edited = editedIndex_;
    editedIndex_ = QPersistentModelIndex();
    secretEditor_->Watch(nullptr);
    QTableWidget::closeEditor(editor, hint);
    if (edited.isValid())
        ReportEditingDone(edited.row());
}

void CardGrid::CommitOpenEdit()
{
    if (!editedIndex_.isValid())
        return;
    if (QWidget* editor = indexWidget(editedIndex_))
    {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CardGrid::ReportEditingDone(int row)
{
    reportedRow_ = row;
    emit editingDone();
    reportedRow_ = -1;
}

int CardGrid::EditingDoneRow() const
{
    return reportedRow_ >= 0 ? reportedRow_ : currentRow();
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
        if (window()->isActiveWindow())
            ReportEditingDone(currentRow());
    }
}

void CardGrid::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // Coming back from the own cell editor, or the window being activated again, is no entering.
    const bool fromElsewhere =
        !focusWithin_ && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (fromElsewhere)
        emit entered();
}

bool CardGrid::event(QEvent* event)
{
    // The copy key belongs to the grid while it has the focus, as it does to a text box.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
    {
        event->accept();
        return true;
    }
    return QTableWidget::event(event);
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
    QTableWidget::keyPressEvent(event);
}

void CardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    if (current.row() != appendedRow_)
        appendedRow_ = -1;
}

bool CardGrid::AppendRowBelowLast()
{
    const int last = rowCount() - 1;
    if (currentRow() != last || last < 0)
        return false;
    CommitOpenEdit();
    if (!RowHoldsText(last))
        return false;
    const int column = currentColumn();
    setRowCount(last + 2);
    appendedRow_ = last + 1;
    setCurrentCell(appendedRow_, column);
    return true;
}

bool CardGrid::WithdrawAppendedRow()
{
    if (appendedRow_ < 0 || currentRow() != appendedRow_ || appendedRow_ != rowCount() - 1)
        return false;
    CommitOpenEdit();
    if (RowHoldsText(appendedRow_))
        return false;
    const int row = appendedRow_;
    const int column = currentColumn();
    appendedRow_ = -1;
    setCurrentCell(row - 1, column);
    setRowCount(row);
    emit appendedRowWithdrawn();
    return true;
}
