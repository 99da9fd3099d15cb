/*
 * Presents one card as a table, drawn from either of two sources chosen by id_: the section's
 * fields in karts_ when it is nonzero, the rows in kept_ when it is 0. Reading, setData(),
 * insertRows() and removeRows() follow that choice, so a change reaches the store just while a
 * section is shown. ShowSection(), Detach() and Clear() switch the source and tell the view. Row
 * counts pass through rowLimit_, which lets ShowSection() announce a switch step by step with a
 * count that matches each step.
 */
#include "ui/card_model.h"

#include "ui/card_cell_look.h"
#include "ui/card_columns.h"

#include <algorithm>

namespace {
const QString kConcealedText = QStringLiteral("Скрытое");

// An index of a cell, without a warning for the invalid index a view may ask about.
bool IsCell(const QAbstractItemModel& model, const QModelIndex& index)
{
    using Check = QAbstractItemModel::CheckIndexOption;
    return index.isValid() && model.checkIndex(index, Check::IndexIsValid | Check::ParentIsInvalid);
}

// The caller must have checked the row: a negative one would become a huge index.
std::size_t At(int row)
{
    return static_cast<std::size_t>(row);
}
} // namespace

CardModel::CardModel(tkarts& karts, QObject* parent) : QAbstractTableModel(parent), karts_(karts) {}

const tkart& CardModel::Section() const
{
    return SectionById(karts_, id_);
}

int CardModel::SourceRows() const
{
    return static_cast<int>(id_ != 0 ? Section().fields.size() : kept_.size());
}

int CardModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::min(SourceRows(), rowLimit_);
}

int CardModel::columnCount(const QModelIndex& parent) const
{
    // Gives 3 columns with the attribute column and 2 without, as it is the last one.
    return parent.isValid() ? 0 : (attrColumnShown_ ? kAttrColumn + 1 : kAttrColumn);
}

void CardModel::ShowSection(std::int32_t id)
{
    const int before = rowCount();
    const int after = static_cast<int>(SectionById(karts_, id).fields.size());
    // Told in steps the view can follow: the surplus rows go, the rows both cards have change, the
    // missing ones come. A reset instead would lose the view's current cell and selection.
    if (after < before)
    {
        // The old source is still in place here, so the limit is what makes its surplus rows
        // disappear. Going from 5 rows to 3 removes rows 3 to 4, and rows 0 to 2 are then
        // announced as changed.
        beginRemoveRows({}, after, before - 1);
        rowLimit_ = after;
        endRemoveRows();
    }
    else
    {
        // Holds the count at the old number while id_ already points to the longer card. Going
        // from 2 rows to 4, the view sees rows 0 to 1 change and then rows 2 to 3 inserted, and
        // lifting the limit brings the count to 4.
        rowLimit_ = before;
    }
    id_ = id;
    kept_.clear();
    if (const int common = std::min(before, after); common > 0)
        emit dataChanged(index(0, 0), index(common - 1, columnCount() - 1));
    if (after > before)
    {
        beginInsertRows({}, before, after - 1);
        rowLimit_ = kNoLimit;
        endInsertRows();
    }
    rowLimit_ = kNoLimit;
}

void CardModel::Detach()
{
    // A second call must not go on, as it would wipe the very rows being kept.
    if (id_ == 0)
        return;
    WipeKeptRows();
    // Copied before id_ becomes 0, because Section() finds the fields by it. The number of rows
    // stays the same, so a change is all the view needs to hear.
    for (const tzapkart& field : Section().fields)
        kept_.push_back({QString::fromStdString(field.name), QString::fromStdString(field.value), field.attr});
    keptAttrTextShown_ = attrColumnShown_;
    id_ = 0;
    // A hyperlink now shows the default look.
    if (!kept_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CardModel::Clear()
{
    // Unlike ShowSection(), this resets the model, so the view drops its current cell and
    // selection.
    beginResetModel();
    WipeKeptRows();
    kept_.push_back(KeptRow{});
    keptAttrTextShown_ = false;
    id_ = 0;
    endResetModel();
}

void CardModel::WipeKeptRows()
{
    for (KeptRow& row : kept_)
    {
        row.name.fill(QChar());
        row.value.fill(QChar());
    }
    kept_.clear();
}

bool CardModel::HasField(int row) const
{
    return id_ != 0 && row >= 0 && row < SourceRows();
}

void CardModel::ShowAttrColumn(bool shown)
{
    // A repeated call must not announce a column that is already there or already gone.
    if (shown == attrColumnShown_)
        return;
    if (shown)
    {
        beginInsertColumns({}, kAttrColumn, kAttrColumn);
        // Flipped between begin and end, so columnCount() gives the old number before the
        // insertion and the new one after it.
        attrColumnShown_ = true;
        endInsertColumns();
    }
    else
    {
        beginRemoveColumns({}, kAttrColumn, kAttrColumn);
        attrColumnShown_ = false;
        // Kept rows lose their attribute text with the column; the section's is read anew.
        keptAttrTextShown_ = false;
        endRemoveColumns();
    }
    // Hidden values are covered in view mode only.
    if (rowCount() > 0)
        emit dataChanged(index(0, kValueColumn), index(rowCount() - 1, kValueColumn));
}

std::optional<std::uint8_t> CardModel::AttrOfRow(int row) const
{
    if (row < 0 || row >= SourceRows())
        return std::nullopt;
    return id_ != 0 ? Section().fields[At(row)].attr : kept_[At(row)].attr;
}

std::optional<std::uint8_t> CardModel::FieldAttr(int row) const
{
    const auto attr = AttrOfRow(row);
    if (id_ != 0 || !attr)
        return attr;
    // Detached, a concealed attribute is cut down to the hidden bit alone and every other one
    // yields none, which gives the default look.
    return ValueConcealed(attr) ? std::optional<std::uint8_t>(kAttrHidden) : std::nullopt;
}

bool CardModel::ValueHidden(int row) const
{
    // Looks at the bit in either mode, unlike CellConcealed(); a row out of range counts as not
    // hidden.
    return (AttrOfRow(row).value_or(0) & kAttrHidden) != 0;
}

bool CardModel::CellConcealed(int row, int column) const
{
    return column == kValueColumn && attrColumnShown_ && ValueConcealed(FieldAttr(row));
}

QString CardModel::AttrColumnText(int row) const
{
    if (id_ == 0 && !keptAttrTextShown_)
        return {};
    // Dereferenced unchecked, so the row must exist; data() makes sure of that with IsCell()
    // before it asks for text.
    return AttrCellText(*AttrOfRow(row));
}

QString CardModel::Text(int row, int column) const
{
    if (column == kAttrColumn)
        return AttrColumnText(row);
    if (id_ == 0)
        return column == kNameColumn ? kept_[At(row)].name : kept_[At(row)].value;
    const tzapkart& field = Section().fields[At(row)];
    return QString::fromStdString(column == kNameColumn ? field.name : field.value);
}

QVariant CardModel::data(const QModelIndex& index, int role) const
{
    if (!IsCell(*this, index))
        return {};
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A concealed value is handed out here as it is: the editor and CardGrid::CopyValue() need
        // it, and covering it on screen is the delegate's task.
        return Text(index.row(), index.column());
    case Qt::AccessibleTextRole:
        // The substitute has to be a text that is not empty, as Qt's accessibility falls back to
        // the display role when this role gives nothing.
        return CellConcealed(index.row(), index.column()) ? QVariant(kConcealedText) : QVariant();
    default:
        return {};
    }
}

QVariant CardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section)
    {
    case kNameColumn:
        return QStringLiteral("Поле");
    case kValueColumn:
        return QStringLiteral("Значение");
    case kAttrColumn:
        return QStringLiteral("Атрибуты");
    default:
        return {};
    }
}

Qt::ItemFlags CardModel::flags(const QModelIndex& index) const
{
    if (!IsCell(*this, index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The view opens no editor on an attribute cell, yet setData() accepts one from code.
    return index.column() == kAttrColumn ? flags : flags | Qt::ItemIsEditable;
}

bool CardModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !IsCell(*this, index))
        return false;
    const int row = index.row();
    const QString text = value.toString();
    if (index.column() == kAttrColumn)
    {
        if (text.isEmpty())
            return false;
        // Just the first character counts, cut to its low 8 bits: "A" (U+0041) gives 0x41, while a
        // character at U+0410 gives 0x10. An empty text is refused above, since it has no first
        // character.
        const auto bits = static_cast<std::uint8_t>(text.front().unicode() & 0xFF);
        if (id_ != 0)
            SetFieldAttr(karts_, id_, row, bits);
        else
            kept_[At(row)].attr = bits;
    }
    else if (id_ != 0)
    {
        const tzapkart& field = Section().fields[At(row)];
        // SetFieldText() takes name and value together, so the one not edited is passed along
        // unchanged. Both are copies, because field refers into the store that the call changes.
        std::string name = field.name;
        std::string fieldValue = field.value;
        (index.column() == kNameColumn ? name : fieldValue) = text.toStdString();
        SetFieldText(karts_, id_, row, name, fieldValue);
    }
    else
    {
        (index.column() == kNameColumn ? kept_[At(row)].name : kept_[At(row)].value) = text;
    }
    // The whole row is announced because an attribute also decides how the value beside it looks.
    ChangedRow(row);
    return true;
}

void CardModel::ChangedRow(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool CardModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row != rowCount())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    // Row equals the present count, so row + count is the new total: adding 1 to 3 fields resizes
    // to 4 and announces row 3.
    if (id_ != 0)
        ResizeFields(karts_, id_, row + count);
    else
        kept_.resize(kept_.size() + At(count));
    endInsertRows();
    return true;
}

bool CardModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // The fields below move up after each removal, so the same row is removed repeatedly: row 1
    // with count 2 takes the former fields 1 and 2. Emptying the card goes through ResizeFields()
    // instead, because RemoveField() on an only field clears it and leaves it in place.
    if (id_ == 0)
        kept_.erase(kept_.begin() + row, kept_.begin() + row + count);
    else if (SourceRows() == count)
        ResizeFields(karts_, id_, 0);
    else
        for (int removed = 0; removed < count; ++removed)
            RemoveField(karts_, id_, row);
    endRemoveRows();
    return true;
}

bool CardModel::DeleteField(int row)
{
    if (!HasField(row))
        return false;
    // With more than one field the row really goes, through removeRows(). The only field is
    // cleared where it stands, so the view is told of a change and not of a removal.
    if (SourceRows() > 1)
        return removeRow(row);
    RemoveField(karts_, id_, row);
    ChangedRow(row);
    return true;
}
