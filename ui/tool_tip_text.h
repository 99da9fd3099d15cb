#pragma once

#include <QString>

// A tool tip never covers the screen, however long the text behind it (a section name may hold
// thousands of characters): at most kToolTipMaxCharacters, the rest replaced by "…", in lines of at
// most kToolTipLineCharacters, broken after a space where the line has one.
inline constexpr int kToolTipMaxCharacters = 500;
inline constexpr int kToolTipLineCharacters = 80;

QString ToolTipText(const QString& text);
