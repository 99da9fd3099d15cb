#include "ui/screen_lock_watch.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
struct ScreenSaverSource
{
    const char* service;
    const char* path;
    const char* interface;
};

// Screen savers announce themselves under these names; the freedesktop one is spoken at two paths.
constexpr ScreenSaverSource kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

const QString kLoginService = QStringLiteral("org.freedesktop.login1");
} // namespace

ScreenLockWatch::ScreenLockWatch(QObject* parent)
    : ScreenLockWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent)
{
}

ScreenLockWatch::ScreenLockWatch(QDBusConnection sessionBus, QDBusConnection loginBus, QObject* parent)
    : QObject(parent), loginBus_(std::move(loginBus))
{
    WatchScreenSavers(std::move(sessionBus));
    AskForOwnSession();
}

void ScreenLockWatch::WatchScreenSavers(QDBusConnection sessionBus)
{
    if (!sessionBus.isConnected())
        return;
    // Naming the service makes the bus and Qt deliver only what the name's current owner sends.
    for (const ScreenSaverSource& source : kScreenSavers)
        sessionBus.connect(QString::fromLatin1(source.service), QString::fromLatin1(source.path),
                           QString::fromLatin1(source.interface), QStringLiteral("ActiveChanged"), this,
                           SLOT(OnActiveChanged(bool)));
}

void ScreenLockWatch::OnActiveChanged(bool active)
{
    // Turning inactive is the screen coming back; only going active is a lock.
    if (active)
        emit screenLocked();
}

void ScreenLockWatch::AskForOwnSession()
{
    if (!loginBus_.isConnected())
        return;
    QDBusMessage question = QDBusMessage::createMethodCall(kLoginService, QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                                           QStringLiteral("GetSessionByPID"));
    question << static_cast<uint>(QCoreApplication::applicationPid());
    auto* answer = new QDBusPendingCallWatcher(loginBus_.asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, &ScreenLockWatch::OnOwnSessionFound);
}

void ScreenLockWatch::OnOwnSessionFound(QDBusPendingCallWatcher* answer)
{
    answer->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> session = *answer;
    // Outside a login session (a service, a container) there is no such lock to hear.
    if (session.isError())
        return;
    loginBus_.connect(kLoginService, session.value().path(), QStringLiteral("org.freedesktop.login1.Session"),
                      QStringLiteral("Lock"), this, SIGNAL(screenLocked()));
}
