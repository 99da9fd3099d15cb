/*
 * Prepares the icon theme lookup and builds tool bar buttons from it. UseDesktopIconTheme has to
 * run before AddToolButton, because the choice between theme icon and fallback is made while the
 * button is built.
 */
#include "ui/tool_buttons.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

void UseDesktopIconTheme()
{
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
    {
        // Folders are appended, so paths Qt already knew keep precedence, and none is listed
        // twice.
        if (!searchPaths.contains(dir))
            searchPaths << dir;
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // One common action icon serves as the probe; a theme that has it stays in use.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-new")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QToolButton* AddToolButton(QToolBar* bar, const char* objectName, const QString& hint, const char* themeIcon,
                           QStyle::StandardPixmap fallbackIcon, bool checkable)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(hint);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), bar->style()->standardIcon(fallbackIcon)));
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}
