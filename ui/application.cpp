/*
 * Installs Qt's Russian translation when it can be loaded, and turns exceptions that escape event
 * delivery into an error report.
 */
#include "ui/application.h"

#include "ui/error_report.h"
#include "ui/messages.h"

#include <QLibraryInfo>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (qtTranslation_.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslation_);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try
    {
        return QApplication::notify(receiver, event);
    }
    catch (const std::exception& error)
    {
        ShowErrorReport(activeWindow(), Messages::ErrorText(error));
    }
    catch (...)
    {
        ShowErrorReport(activeWindow(), Messages::UnknownError());
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}
