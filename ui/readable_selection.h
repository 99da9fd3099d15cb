#pragma once

#include <QColor>
#include <QPalette>

// The WCAG contrast ratio of two colours, from 1 (same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The palette with each group's selection background moved towards black (or white, for dark
// selected text) until its selected text reaches kReadableContrast; colours that already do are kept.
inline constexpr double kReadableContrast = 4.5;
QPalette WithReadableSelection(QPalette palette);
