#pragma once

#include <QApplication>
#include <QTranslator>
#include <functional>

class QWidget;

// Shows the text of an error that no handler caught; the program goes on afterwards.
void ShowErrorReport(QWidget* parent, const QString& text);

// Runs a handler that may fail on outside input and reports its error right there, so the
// exception never has to travel back through Qt's own frames to reach TApplication::notify.
void RunReportingErrors(QWidget* parent, const std::function<void()>& handler);

// The application object. It speaks Russian in Qt's own texts too (stock buttons, context menus,
// file dialog), whatever the locale. An exception escaping any event handler (Qt cannot carry one
// through its event loop) is caught here and reported instead of ending the program.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qtTranslation_;
};
