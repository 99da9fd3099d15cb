#include "ui/close_for_termination.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void CloseForTermination(QWidget* mainWindow)
{
    if (QWidget* modal = QApplication::activeModalWidget())
    {
        modal->close();
        // The dialog's own loop ends first; a dialog that refuses to close leaves things as they are.
        if (QApplication::activeModalWidget() != modal)
            QTimer::singleShot(0, qApp, [window = QPointer<QWidget>(mainWindow)] { CloseForTermination(window); });
    }
    else if (mainWindow && mainWindow->isVisible())
    {
        mainWindow->close();
    }
}
