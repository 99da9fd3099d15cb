/*
 * Centres a rectangle of the window's current size and moves the window there, so resize before
 * calling.
 */
#include "ui/window_placement.h"

#include <QScreen>
#include <QWidget>

void CentreOn(QWidget* window, const QRect& place)
{
    QRect placed(QPoint(), window->size());
    placed.moveCenter(place.center());
    window->move(placed.topLeft());
}

void CentreOnScreen(QWidget* window)
{
    CentreOn(window, window->screen()->availableGeometry());
}
