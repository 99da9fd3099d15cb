/*
 * Answers the password character hint itself and leaves every other style hint to the base proxy
 * style.
 */
#include "ui/asterisk_echo_style.h"

int AsteriskEchoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
