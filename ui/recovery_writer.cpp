#include "ui/recovery_writer.h"

#include "core/recovery.h"
#include "ui/messages.h"

#include <QGuiApplication>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>

namespace {
RecoveryWriter* liveWriter = nullptr;

void WriteOnExit()
{
    if (liveWriter)
        liveWriter->WriteQuietly();
}

// The write itself, on whichever thread; what it threw, or null after success.
std::exception_ptr WriteCatching(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key)
{
    try
    {
        WriteRecoveryFile(karts, db, key);
        return {};
    }
    catch (const std::exception&)
    {
        return std::current_exception();
    }
}
} // namespace

RecoveryWriter::RecoveryWriter(Session& session, FailureReport reportFailure, int delayMilliseconds, QObject* parent)
    : QObject(parent), session_(session), reportFailure_(std::move(reportFailure))
{
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    timer_.setInterval(delayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &RecoveryWriter::StartWrite);
    connect(&write_, &QFutureWatcher<std::exception_ptr>::finished, this, &RecoveryWriter::WriteEnded);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &RecoveryWriter::WriteNow);
    [[maybe_unused]] static const int registered = std::atexit(WriteOnExit);
    liveWriter = this;
}

RecoveryWriter::~RecoveryWriter()
{
    if (liveWriter == this)
        liveWriter = nullptr;
    AwaitWriteUnderWay();
}

void RecoveryWriter::Schedule()
{
    if (finished_)
        return;
    pending_ = true;
    if (!timer_.isActive() && !writing_)
        timer_.start();
}

void RecoveryWriter::StartWrite()
{
    if (!pending_ || finished_ || writing_)
        return;
    pending_ = false;
    writing_ = true;
    write_.setFuture(
        QtConcurrent::run(&pool_, [karts = session_.karts, db = session_.db(), key = session_.fileKey()]() mutable {
            const std::exception_ptr failure = WriteCatching(karts, db, key);
            WipeStore(karts); // the worker's copy of the store
            return failure;
        }));
}

void RecoveryWriter::WriteEnded()
{
    // A write already waited for by the calls below has been dealt with there.
    if (!writing_ || !write_.isFinished())
        return;
    if (const std::exception_ptr failure = AwaitWriteUnderWay())
        reportFailure_(Messages::ErrorText(failure)); // still pending: the next change or the next way out tries again
    else if (pending_ && !finished_)
        timer_.start();
}

std::exception_ptr RecoveryWriter::AwaitWriteUnderWay()
{
    if (!writing_)
        return {};
    writing_ = false;
    write_.waitForFinished();
    std::exception_ptr failure = write_.result();
    if (failure)
        pending_ = !finished_;
    return failure;
}

void RecoveryWriter::WriteNow()
{
    timer_.stop();
    AwaitWriteUnderWay(); // a failure leaves the changes pending, for the write below
    const QString failure = TryWrite();
    if (!failure.isEmpty())
        reportFailure_(failure);
}

void RecoveryWriter::WriteQuietly()
{
    AwaitWriteUnderWay();
    TryWrite();
}

QString RecoveryWriter::TryWrite()
{
    if (!pending_ || finished_)
        return {};
    if (const std::exception_ptr failure = WriteCatching(session_.karts, session_.db(), session_.fileKey()))
        return Messages::ErrorText(failure); // still pending: the next change or the next way out tries again
    pending_ = false;
    return {};
}

void RecoveryWriter::Stop()
{
    timer_.stop();
    finished_ = true;
    AwaitWriteUnderWay(); // otherwise it could put the file back after it was removed
    pending_ = false;
}

void RecoveryWriter::Resume(bool changesPending)
{
    finished_ = false;
    if (changesPending)
        Schedule();
}
