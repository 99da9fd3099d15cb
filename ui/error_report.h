#pragma once

#include <QApplication>

class QWidget;

// Shows the text of an error that no handler caught; the program goes on afterwards.
void ShowErrorReport(QWidget* parent, const QString& text);

// The application object. An exception escaping any event handler (Qt cannot carry one through
// its event loop) is caught here and reported instead of ending the program.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};
