#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;

// Tells when the desktop locks the screen: a screen saver on the session bus turning active, or the
// login manager on the system bus asking this program's own session to lock. Only the current owner
// of each well-known name is believed, so no other program can lock the window by imitating one.
// A missing bus, an absent service or a failed question simply means that lock is never reported.
// One lock may be reported more than once (a desktop may speak through several of these), so the
// receiver should treat a second report as a no-op.
class ScreenLockWatch : public QObject
{
    Q_OBJECT

public:
    // Watches the user's session bus and the system bus.
    explicit ScreenLockWatch(QObject* parent = nullptr);
    // `loginBus` is where the login manager is asked for this program's session and listened to.
    ScreenLockWatch(QDBusConnection sessionBus, QDBusConnection loginBus, QObject* parent = nullptr);

signals:
    void screenLocked();

private slots:
    void OnActiveChanged(bool active);
    void OnOwnSessionFound(QDBusPendingCallWatcher* answer);

private:
    void WatchScreenSavers(QDBusConnection sessionBus);
    // Asked without waiting: the login manager may be slow or missing, and start-up must not wait on it.
    void AskForOwnSession();

    QDBusConnection loginBus_;
};
