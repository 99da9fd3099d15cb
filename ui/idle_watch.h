#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QEvent;

// Tells when the user has given the application no input (keys, mouse buttons and moves, the wheel,
// touch) for a set time, by watching every event the application delivers.
class IdleWatch : public QObject
{
    Q_OBJECT

public:
    // Watches from the application object on, so one must exist.
    explicit IdleWatch(QObject* parent);

    // Starts the wait afresh; zero stops it (the watch never fires until given a time again).
    void SetTimeout(std::chrono::milliseconds timeout);

signals:
    // Once per quiet spell: not again until input came and the time passed anew, or SetTimeout is called.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CheckQuietSpell();

    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds timeout_{0};
    Clock::time_point lastInput_;
    QTimer timer_;
};
