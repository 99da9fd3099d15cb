#pragma once

#include <QApplication>
#include <QTranslator>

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
