#include "error_report.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <exception>

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
}

void RunReportingErrors(QWidget* parent, const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (const std::exception& error)
    {
        ShowErrorReport(parent, QString::fromLocal8Bit(error.what()));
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
        ShowErrorReport(activeWindow(), QString::fromLocal8Bit(error.what()));
    }
    catch (...)
    {
        ShowErrorReport(activeWindow(), QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}
