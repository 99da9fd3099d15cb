#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

// The attribute column holds one character whose code is the field's attribute byte; it is never
// shown as such, only turned into letters when painted.
QString AttrCellText(std::uint8_t attr);
// "с" for hidden, "г" for hyperlink, from the first character of an attribute cell's text.
QString AttrText(const QString& cellText);

// A value stays out of sight when it is hidden and not a hyperlink (a hyperlink is always shown).
bool ValueConcealed(std::optional<std::uint8_t> fieldAttr);

// What view mode paints over a cell's default look.
struct CellLook
{
    bool keepDefault = true;         // nothing is painted over the default look
    QColor fill;                     // fills the whole cell
    QString text;                    // drawn where the view draws a cell's text; empty draws nothing
    std::optional<QColor> textColor; // none: the colour the view prepared for the cell
    bool underline = false;

    bool operator==(const CellLook&) const = default;
};

inline const QColor kAttrCellFill{204, 204, 204};
// The fill stays grey in a selected row too, so the letters stay dark there.
inline const QColor kAttrCellText{0, 0, 0};
inline const QColor kHiddenValueFill{255, 255, 187};
inline const QColor kHyperlinkFill{255, 255, 255};
inline const QColor kHyperlinkText{0, 0, 255};

// `fieldAttr` is the store's attribute of the row's field, none when no section is selected or the
// row has no field behind it.
CellLook DecideCellLook(int column, const QString& cellText, std::optional<std::uint8_t> fieldAttr);
