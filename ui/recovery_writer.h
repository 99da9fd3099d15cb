#pragma once

#include "core/session.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <exception>
#include <functional>

class QString;

// Keeps the recovery file up to date while the program runs: at most once a second after a change,
// at once when the session manager asks the program to save its data, and when the process ends
// through exit() without its window closing (Qt's X11 plugin does that when the display goes away).
// The timed writes run on a worker over a copy of the store: writing a large store takes the better
// part of a second, which the window would otherwise spend frozen every second while the user types.
class RecoveryWriter : public QObject
{
public:
    using FailureReport = std::function<void(const QString& reason)>;

    RecoveryWriter(Session& session, FailureReport reportFailure, int delayMilliseconds = 1000,
                   QObject* parent = nullptr);
    ~RecoveryWriter() override;

    // After a change: the file is written once the delay has passed.
    void Schedule();
    // Writes what is pending now, after the write under way; a failure goes to the report.
    void WriteNow();
    // The same on the way out of the process, where no window may be touched: a failure is dropped.
    void WriteQuietly();
    // The database itself holds every change: nothing more is written (once a write under way has ended),
    // so the session can remove the file.
    void Stop();
    // Writes again after Stop; `changesPending` when the file lacks changes made meanwhile.
    void Resume(bool changesPending);

private:
    // Hands a copy of the store to the worker; with a write still under way, its end starts the next.
    void StartWrite();
    // The worker's write has ended: its failure is reported, changes made meanwhile are timed anew.
    void WriteEnded();
    // Waits for the write under way, if any. Its failure, if it failed: the changes are pending again.
    std::exception_ptr AwaitWriteUnderWay();
    // Writes what is pending on this thread; what went wrong, empty after success or with nothing pending.
    QString TryWrite();

    Session& session_;
    FailureReport reportFailure_;
    QTimer timer_;
    bool pending_ = false;
    bool finished_ = false;
    bool writing_ = false;
    QThreadPool pool_; // one thread: one write at a time
    QFutureWatcher<std::exception_ptr> write_;
};
