#pragma once

#include "save.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QString;

// Keeps the recovery file up to date while the program runs: at most once a second after a change,
// at once when the session manager asks the program to save its data, and when the process ends
// through exit() without its window closing (Qt's X11 plugin does that when the display goes away).
class RecoveryWriter : public QObject
{
public:
    using FailureReport = std::function<void(const QString& reason)>;

    RecoveryWriter(ProgramData& data, FailureReport reportFailure, int delayMilliseconds = 1000,
                   QObject* parent = nullptr);
    ~RecoveryWriter() override;

    // After a change: the file is written once the delay has passed.
    void Schedule();
    // Writes what is pending now; a failure goes to the report.
    void WriteNow();
    // The same on the way out of the process, where no window may be touched: a failure is dropped.
    void WriteQuietly();
    // The database itself holds every change: the file goes and nothing more is written.
    void Finish();

private:
    // What went wrong in a failed write, empty after success or with nothing pending.
    QString TryWrite();

    ProgramData& data_;
    FailureReport reportFailure_;
    QTimer timer_;
    bool pending_ = false;
    bool finished_ = false;
};
