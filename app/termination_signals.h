#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

// SIGTERM, SIGINT and SIGHUP end the program the way a user's close does, so the exit work runs and
// nothing typed is lost. The handler only writes a byte to a socket; the close itself happens in
// the event loop.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Install before the main window is created: its start-up dialogs already run inside the loop.
    TerminationSignals();
    ~TerminationSignals() override;

    void SetMainWindow(QWidget* window);

private:
    void Terminate();

    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> window_;
};
