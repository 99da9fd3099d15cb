#pragma once

#include <QString>
#include <QStyle>

class QToolBar;
class QToolButton;

// Without a desktop session Qt may know neither the system's icon folders nor a theme with the
// action icons: the folders are added, and Adwaita (always installed with us) is used then.
void UseDesktopIconTheme();

// A tool button with a hint and an icon from the desktop theme (the style's own icon when the theme lacks it).
QToolButton* AddToolButton(QToolBar* bar, const char* objectName, const QString& hint, const char* themeIcon,
                           QStyle::StandardPixmap fallbackIcon, bool checkable = false);
