/*
 * Caps the text first, then wraps it greedily, so the ellipsis is counted in the line lengths too.
 */
#include "ui/tool_tip_text.h"

#include <QStringList>

QString ToolTipText(const QString& text)
{
    const QString capped =
        text.size() > kToolTipMaxCharacters ? text.left(kToolTipMaxCharacters - 1) + QChar(0x2026) : text;
    QStringList lines;
    qsizetype start = 0;
    while (capped.size() - start > kToolTipLineCharacters)
    {
        // With `start` 0 and the last space at 75, the line takes 76 characters and the next
        // starts at 76.
        const qsizetype lastSpace = capped.lastIndexOf(QLatin1Char(' '), start + kToolTipLineCharacters);
        // A word longer than a line is cut where the line ends.
        const qsizetype end = lastSpace > start ? lastSpace + 1 : start + kToolTipLineCharacters;
        lines << capped.mid(start, end - start);
        start = end;
    }
    lines << capped.mid(start);
    return lines.join(QLatin1Char('\n'));
}
