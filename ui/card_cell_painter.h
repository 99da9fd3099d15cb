#pragma once

#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <optional>

// View-mode painting of the value and attribute columns: grey attribute cells with their letters,
// hidden values covered, hyperlinks blue and underlined. Drawn over the cell's default look.
class CardCellPainter : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Gives the attribute of the field behind a table row, none when there is no such field.
    using FieldAttrSource = std::function<std::optional<std::uint8_t>(int row)>;

    CardCellPainter(FieldAttrSource fieldAttr, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A covered value is measured as an empty cell, so fitting the column to its contents tells
    // nothing of the value's length.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FieldAttrSource fieldAttr_;
};
