#include "ui/error_report.h"

#include "ui/messages.h"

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
