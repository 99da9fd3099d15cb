/*
 * Keeps selected text legible by adjusting the selection background of a palette.
 * WithReadableSelection measures each colour group with ContrastRatio, which compares relative
 * luminances, and blends the background towards black or white with Mixed; the text colour is left
 * alone.
 */
#include "ui/readable_selection.h"

#include <algorithm>
#include <cmath>

namespace {
double RelativeLuminance(const QColor& colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// A share of 0 gives `from` and 1 gives `to`; the result is opaque, as alpha is not carried over.
QColor Mixed(const QColor& from, const QColor& to, double share)
{
    const auto channel = [share](float a, float b) { return static_cast<float>(a + (b - a) * share); };
    const QColor x = from.toRgb();
    const QColor y = to.toRgb();
    return QColor::fromRgbF(channel(x.redF(), y.redF()), channel(x.greenF(), y.greenF()),
                            channel(x.blueF(), y.blueF()));
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Sorting by luminance makes the argument order irrelevant, and 0.05 keeps the divisor above
    // zero: white and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette WithReadableSelection(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        const QColor background = palette.color(group, QPalette::Highlight);
        const QColor away = RelativeLuminance(text) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
        // Black behind light text (white behind dark text) always reaches the ratio, so this ends.
        QColor readable = background;
        // Each step blends afresh from the original background, so step 5 is a quarter of the way
        // and step 20 the last.
        for (int step = 1; ContrastRatio(readable, text) < kReadableContrast && step <= 20; ++step)
            readable = Mixed(background, away, step / 20.0);
        palette.setColor(group, QPalette::Highlight, readable);
    }
    return palette;
}
