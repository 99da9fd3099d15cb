#pragma once

#include <QProxyStyle>

// Password boxes echo "*" for every character, whatever the style would draw ("●" in Qt's own).
class AsteriskEchoStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
