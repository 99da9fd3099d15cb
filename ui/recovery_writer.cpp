#include "recovery_writer.h"

#include "messages.h"
#include "recovery.h"

#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <exception>

namespace {
RecoveryWriter* liveWriter = nullptr;

void WriteOnExit()
{
    if (liveWriter)
        liveWriter->WriteQuietly();
}
} // namespace

RecoveryWriter::RecoveryWriter(ProgramData& data, FailureReport reportFailure, int delayMilliseconds, QObject* parent)
    : QObject(parent), data_(data), reportFailure_(std::move(reportFailure))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &RecoveryWriter::WriteNow);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &RecoveryWriter::WriteNow);
    [[maybe_unused]] static const int registered = std::atexit(WriteOnExit);
    liveWriter = this;
}

RecoveryWriter::~RecoveryWriter()
{
    if (liveWriter == this)
        liveWriter = nullptr;
}

void RecoveryWriter::Schedule()
{
    if (finished_)
        return;
    pending_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void RecoveryWriter::WriteNow()
{
    timer_.stop();
    const QString failure = TryWrite();
    if (!failure.isEmpty())
        reportFailure_(failure);
}

void RecoveryWriter::WriteQuietly()
{
    TryWrite();
}

QString RecoveryWriter::TryWrite()
{
    if (!pending_ || finished_)
        return {};
    try
    {
        WriteRecoveryFile(data_.karts, data_.db, data_.key);
        pending_ = false;
        return {};
    }
    catch (const std::exception& error)
    {
        // Still pending: the next change or the next way out tries again.
        return Messages::ErrorText(error);
    }
}

void RecoveryWriter::Finish()
{
    timer_.stop();
    pending_ = false;
    finished_ = true;
    RemoveRecoveryFile(data_.db);
}
