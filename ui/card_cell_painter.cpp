/*
 * Draws cells in two layers: the default delegate first, then, where the look asks for it, a fill
 * and text of its own on top. paint() passes the column, the display text and the row's attribute
 * from the callback to DecideCellLook(), and the look that comes back decides whether the first
 * layer stays visible. sizeHint() consults the same attribute, so painting and measuring agree on
 * which values are concealed.
 */
#include "ui/card_cell_painter.h"

#include "ui/card_cell_look.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {
// The text colour the view itself would use for this cell.
QColor PreparedTextColor(const QStyleOptionViewItem& option)
{
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const QPalette::ColorRole role =
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    return option.palette.color(group, role);
}
} // namespace

CardCellPainter::CardCellPainter(FieldAttrSource fieldAttr, QObject* parent)
    : QStyledItemDelegate(parent), fieldAttr_(std::move(fieldAttr))
{
}

void CardCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const CellLook look =
        DecideCellLook(index.column(), index.data(Qt::DisplayRole).toString(), fieldAttr_(index.row()));
    if (look.keepDefault)
        return;

    painter->save();
    painter->setClipRect(option.rect);
    // The base class has already drawn the real text, so the fill covers the whole cell before
    // anything else is drawn. An empty look.text leaves just the fill.
    painter->fillRect(option.rect, look.fill);
    if (!look.text.isEmpty())
    {
        QFont font = option.font;
        if (look.underline)
        {
            font.setBold(false);
            font.setItalic(false);
            font.setStrikeOut(false);
            font.setUnderline(true);
        }
        painter->setFont(font);
        painter->setPen(look.textColor.value_or(PreparedTextColor(option)));
        // Where and how the view draws plain cells, so every cell of a row shares one baseline.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = cell.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        // Qt's styles keep the text one pixel inside the focus frame's margin.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // With a focus margin of 2, margin is 3, so a text rectangle 40 pixels wide leaves 34 for
        // both eliding and drawing.
        const QRect textArea =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).adjusted(margin, 0, -margin, 0);
        const QString shown = QFontMetrics(font).elidedText(look.text, cell.textElideMode, textArea.width());
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

QSize CardCellPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != 1 || !ValueConcealed(fieldAttr_(index.row())))
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem empty = option;
    initStyleOption(&empty, index);
    // initStyleOption() has just put the model's text into the option, so it is cleared after that
    // call and before the style measures the cell.
    empty.text.clear();
    return empty.widget
               ? empty.widget->style()->sizeFromContents(QStyle::CT_ItemViewItem, &empty, QSize(), empty.widget)
               : QSize();
}
