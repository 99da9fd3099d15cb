#pragma once

#include <QRect>

class QWidget;

// Moves `window` so that its centre is the centre of `place` (in screen coordinates).
void CentreOn(QWidget* window, const QRect& place);
// Moves `window` to the centre of the free area of its screen.
void CentreOnScreen(QWidget* window);
