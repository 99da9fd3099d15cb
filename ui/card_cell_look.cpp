/*
 * Turns a field's attribute byte into the text and colours of a card cell. In the attribute column
 * the byte travels as the code of a single character, packed by AttrCellText and unpacked into
 * letters by AttrText. The value column is decided from an optional byte instead, and with none
 * the cell keeps its default look.
 */
#include "ui/card_cell_look.h"

#include "core/store.h"
#include "ui/card_columns.h"

QString AttrCellText(std::uint8_t attr)
{
    return QString(QChar(static_cast<char16_t>(attr)));
}

QString AttrText(const QString& cellText)
{
    if (cellText.isEmpty())
        return {};
    const auto bits = static_cast<std::uint8_t>(cellText.front().unicode() & 0xFF);
    QString letters;
    if (bits & kAttrHidden)
        letters += QStringLiteral("с");
    if (bits & kAttrHyperlink)
        letters += QStringLiteral("г");
    return letters;
}

bool ValueConcealed(std::optional<std::uint8_t> fieldAttr)
{
    return fieldAttr && (*fieldAttr & kAttrHidden) && !(*fieldAttr & kAttrHyperlink);
}

CellLook DecideCellLook(int column, const QString& cellText, std::optional<std::uint8_t> fieldAttr)
{
    CellLook look;
    if (column == kAttrColumn)
    {
        look.keepDefault = false;
        look.fill = kAttrCellFill;
        look.text = AttrText(cellText);
        look.textColor = kAttrCellText;
    }
    else if (column == kValueColumn && fieldAttr)
    {
        // The hyperlink look is painted after the hidden fill, so it wins when both bits are set.
        if (*fieldAttr & kAttrHidden)
        {
            look.keepDefault = false;
            // The text stays empty here, so a value that is only hidden is painted as a bare fill.
            look.fill = kHiddenValueFill;
        }
        if (*fieldAttr & kAttrHyperlink)
        {
            look.keepDefault = false;
            look.fill = kHyperlinkFill;
            look.text = cellText;
            look.textColor = kHyperlinkText;
            look.underline = true;
        }
    }
    return look;
}
