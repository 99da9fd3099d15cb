#pragma once

#include "core/store.h"

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// The card of one section as a table: row r is field r, columns name, value and attribute (the
// attribute column only while it is shown, that is in view mode). Everything is read from the store
// when asked and every change goes straight into it, so a field's attribute lives only there.
//
// Detached: with no section behind it (none selected yet, or the shown one deleted) the card keeps
// the rows it last showed, and rows added then are shown but stored nowhere. A value it last showed
// hidden stays covered.
//
// `karts` must outlive the model.
class CardModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Starts detached with one empty row, the attribute column shown.
    explicit CardModel(tkarts& karts, QObject* parent = nullptr);

    // Shows the fields of section `id`, which must name one. Rows past the new card are removed and
    // missing ones inserted, so the view keeps its current cell where the new card still has it.
    void ShowSection(std::int32_t id);
    // Keeps showing the current rows with no section behind them; call it before the section goes.
    void Detach();
    // Back to one empty row with no section behind it, as at start; the rows' texts are overwritten first.
    void Clear();
    // The shown section, 0 when detached.
    std::int32_t SectionId() const { return id_; }
    // Whether a field of a shown section stands behind `row`.
    bool HasField(int row) const;

    // View mode shows the attribute column, edit mode removes it.
    void ShowAttrColumn(bool shown);
    bool AttrColumnShown() const { return attrColumnShown_; }

    // Deletes the field behind `row` as the card's delete command does: the rows below move up, and
    // the only field of a card is cleared instead, keeping its attribute. False without a field.
    bool DeleteField(int row);

    // The attribute the row's value is painted with: the field's while a section stands behind the
    // row; detached, a value last shown hidden stays hidden and the other looks are the default one.
    std::optional<std::uint8_t> FieldAttr(int row) const;
    // The row's value has the hidden bit, in its field or as the row last showed it.
    bool ValueHidden(int row) const;
    // Whether the cell shows a value that must stay out of sight (view mode only).
    bool CellConcealed(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display and edit roles: the name, the value, or the attribute column's one-character text.
    // Screen readers and tool tips get no concealed value.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores a name or value with SetFieldText, or an attribute cell's text with SetFieldAttr.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Gives the section empty fields at the end (ResizeFields); rows go at the end only.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    // Removes the fields (RemoveField), the last remaining one included.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    // A row kept while detached.
    struct KeptRow
    {
        QString name;
        QString value;
        std::uint8_t attr = 0;
    };

    static constexpr int kNoLimit = std::numeric_limits<int>::max();

    const tkart& Section() const;
    // Rows of whatever stands behind the model, section or kept rows, before `rowLimit_`.
    int SourceRows() const;
    QString Text(int row, int column) const;
    std::optional<std::uint8_t> AttrOfRow(int row) const;
    // The attribute column's text: the attribute, or nothing for kept rows whose column was removed.
    QString AttrColumnText(int row) const;
    void ChangedRow(int row);
    // Overwrites the kept rows' texts and drops them: they may hold hidden values.
    void WipeKeptRows();

    tkarts& karts_;
    std::int32_t id_ = 0;
    std::vector<KeptRow> kept_{KeptRow{}};
    // Kept rows show their attribute letters only while the column they were shown in stays.
    bool keptAttrTextShown_ = false;
    bool attrColumnShown_ = true;
    // While the card switches sections, the rows the view has been told of.
    int rowLimit_ = kNoLimit;
};
