#pragma once

#include <QProxyStyle>

// A column header narrower than its caption shows the caption's start and "…" instead of a
// centred middle part ("рибут" for "Атрибуты" at 40 pixels), so the reader still knows the column.
class ElidingHeaderStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
