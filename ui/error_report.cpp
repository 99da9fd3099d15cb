#include "error_report.h"

#include "messages.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <exception>

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, Messages::ErrorCaption(), text);
}

void RunReportingErrors(QWidget* parent, const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (const std::exception& error)
    {
        ShowErrorReport(parent, Messages::ErrorText(error));
    }
}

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
    return false;
}
