#include "ui/idle_watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
bool IsUserInput(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}
} // namespace

IdleWatch::IdleWatch(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleWatch::CheckQuietSpell);
    QCoreApplication::instance()->installEventFilter(this);
}

void IdleWatch::SetTimeout(std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
    lastInput_ = Clock::now();
    if (timeout_ > std::chrono::milliseconds::zero())
        timer_.start(timeout_);
    else
        timer_.stop();
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here, so input only notes the time; the timer, once running,
    // is left alone and finds out at its end whether the spell was really quiet.
    if (IsUserInput(event->type()))
    {
        lastInput_ = Clock::now();
        if (!timer_.isActive() && timeout_ > std::chrono::milliseconds::zero())
            timer_.start(timeout_);
    }
    return QObject::eventFilter(watched, event);
}

void IdleWatch::CheckQuietSpell()
{
    const auto quiet = Clock::now() - lastInput_;
    if (quiet < timeout_)
    {
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(timeout_ - quiet));
        return;
    }
    emit idle();
}
