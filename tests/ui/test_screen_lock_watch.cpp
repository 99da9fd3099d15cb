// Runs on a private session bus of its own (dbus-run-session): it takes the screen savers' and the
// login manager's names there. A second connection of this process plays their owners, a third an
// impostor sending the same signals without owning any name.

#include "form_fixture.h"
#include "ui/screen_lock_watch.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {
const QString kFreedesktopService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnomeService = QStringLiteral("org.gnome.ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString kOtherSession = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString kMarkerPath = QStringLiteral("/org/example/tarnwick/Test");
const QString kMarkerInterface = QStringLiteral("org.example.tarnwick.Test");
const QString kMarkerSignal = QStringLiteral("Marker");

// The connection the watch listens on.
QDBusConnection WatchBus()
{
    return QDBusConnection::sessionBus();
}

QDBusConnection Owner()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("owner"));
}

QDBusConnection Impostor()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
}

// A bus that was never there.
QDBusConnection NoBus()
{
    return QDBusConnection(QStringLiteral("none"));
}

uint OwnPid()
{
    return static_cast<uint>(QCoreApplication::applicationPid());
}

void Emit(QDBusConnection from, const QString& path, const QString& interface, const QString& name,
          const QVariantList& arguments = {})
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    QVERIFY(from.send(signal));
}

// A blocking call to the bus itself: the bus has handled everything `bus` sent before it.
void RoundTrip(QDBusConnection bus)
{
    QVERIFY(bus.interface()->isServiceRegistered(kLoginService).isValid());
}

// Answers like the real manager, but only knows this test process.
class FakeLoginManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    bool knowsUs = true;
    QList<uint> askedFor;

public slots:
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        askedFor << pid;
        if (knowsUs && pid == OwnPid())
            return QDBusObjectPath(kOwnSession);
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                       QStringLiteral("PID %1 does not belong to any known session").arg(pid));
        return {};
    }
};

// Receives the marker signal on the watch's connection.
class Marker : public QObject
{
    Q_OBJECT

public slots:
    void Arrive() { emit arrived(); }

signals:
    void arrived();
};
} // namespace

class ScreenLockWatchTest : public QObject
{
    Q_OBJECT

    FakeLoginManager loginManager_;
    Marker marker_;

    void OwnScreenSaverNames()
    {
        QVERIFY(Owner().registerService(kFreedesktopService));
        QVERIFY(Owner().registerService(kGnomeService));
    }

    void OwnLoginManager()
    {
        QVERIFY(Owner().registerObject(kLoginManagerPath, &loginManager_, QDBusConnection::ExportAllSlots));
        QVERIFY(Owner().registerService(kLoginService));
    }

    // The watch's subscriptions went to the bus before this round trip, so they now hold.
    static void AwaitSubscriptions() { RoundTrip(WatchBus()); }

    // The watch asks the login manager through a QDBusPendingCallWatcher of its own, which goes once the
    // answer has been taken and acted on.
    static void AwaitTheLoginAnswer(const ScreenLockWatch& watch)
    {
        QVERIFY(watch.findChild<QDBusPendingCallWatcher*>());
        QTRY_VERIFY_WITH_TIMEOUT(!watch.findChild<QDBusPendingCallWatcher*>(), 20000);
        AwaitSubscriptions();
    }

    // The bus keeps each connection's order, and the impostor's round trip makes sure the bus has routed
    // what it sent: a marker the owner sends now reaches the watch's connection after all of it.
    void WaitUntilDelivered()
    {
        RoundTrip(Impostor());
        QSignalSpy arrived(&marker_, &Marker::arrived);
        Emit(Owner(), kMarkerPath, kMarkerInterface, kMarkerSignal);
        QVERIFY(arrived.wait(20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(WatchBus().isConnected(), "run the test under dbus-run-session");
        QVERIFY(Owner().isConnected());
        QVERIFY(Impostor().isConnected());
        QVERIFY(WatchBus().connect(QString(), kMarkerPath, kMarkerInterface, kMarkerSignal, &marker_, SLOT(Arrive())));
        AwaitSubscriptions();
        // The default connection holds its deliveries back until the event loop first runs, and the
        // ones held back then come after any arriving meanwhile: a first marker gets that over with.
        WaitUntilDelivered();
    }

    // Nothing here is worth a message: a missing bus or service is an ordinary desktop.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void cleanup()
    {
        for (const QString& name : {kFreedesktopService, kGnomeService, kLoginService})
            Owner().unregisterService(name);
        Owner().unregisterObject(kLoginManagerPath);
        loginManager_.knowsUs = true;
        loginManager_.askedFor.clear();
    }

    void screenSaverActivity_data()
    {
        QTest::addColumn<bool>("ownedBeforeTheWatch");
        QTest::addColumn<bool>("fromOwner");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("locks");

        const QString freedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");
        const QString gnomePath = QStringLiteral("/org/gnome/ScreenSaver");
        QTest::newRow("freedesktop turns active")
            << true << true << freedesktopPath << kFreedesktopService << true << 1;
        QTest::newRow("freedesktop at the short path")
            << true << true << QStringLiteral("/ScreenSaver") << kFreedesktopService << true << 1;
        QTest::newRow("GNOME turns active") << true << true << gnomePath << kGnomeService << true << 1;
        QTest::newRow("screen saver started after the watch")
            << false << true << freedesktopPath << kFreedesktopService << true << 1;
        QTest::newRow("freedesktop turns inactive")
            << true << true << freedesktopPath << kFreedesktopService << false << 0;
        QTest::newRow("GNOME turns inactive") << true << true << gnomePath << kGnomeService << false << 0;
        QTest::newRow("impostor as freedesktop")
            << true << false << freedesktopPath << kFreedesktopService << true << 0;
        QTest::newRow("impostor as GNOME") << true << false << gnomePath << kGnomeService << true << 0;
    }
    void screenSaverActivity()
    {
        QFETCH(bool, ownedBeforeTheWatch);
        QFETCH(bool, fromOwner);
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(bool, active);
        QFETCH(int, locks);

        if (ownedBeforeTheWatch)
            OwnScreenSaverNames();
        ScreenLockWatch watch(WatchBus(), NoBus(), nullptr);
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        AwaitSubscriptions();
        if (!ownedBeforeTheWatch)
            OwnScreenSaverNames();

        Emit(fromOwner ? Owner() : Impostor(), path, interface, QStringLiteral("ActiveChanged"), {active});
        WaitUntilDelivered();
        QCOMPARE(locked.count(), locks);
    }

    void loginSessionLock_data()
    {
        QTest::addColumn<bool>("fromManager");
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("locks");

        QTest::newRow("own session") << true << kOwnSession << 1;
        QTest::newRow("another session") << true << kOtherSession << 0;
        QTest::newRow("impostor as the manager") << false << kOwnSession << 0;
    }
    void loginSessionLock()
    {
        QFETCH(bool, fromManager);
        QFETCH(QString, session);
        QFETCH(int, locks);

        OwnLoginManager();
        ScreenLockWatch watch(NoBus(), WatchBus(), nullptr);
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        AwaitTheLoginAnswer(watch);
        QCOMPARE(loginManager_.askedFor, QList<uint>{OwnPid()});

        Emit(fromManager ? Owner() : Impostor(), session, kSessionInterface, QStringLiteral("Lock"));
        WaitUntilDelivered();
        QCOMPARE(locked.count(), locks);
    }

    // Outside a login session the question fails; the watch carries on without that lock.
    void noLoginSession_data()
    {
        QTest::addColumn<bool>("managerPresent");
        QTest::newRow("no login manager") << false;
        QTest::newRow("manager knows no session of ours") << true;
    }
    void noLoginSession()
    {
        QFETCH(bool, managerPresent);
        if (managerPresent)
        {
            loginManager_.knowsUs = false;
            OwnLoginManager();
        }
        ScreenLockWatch watch(NoBus(), WatchBus(), nullptr);
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        AwaitTheLoginAnswer(watch);
        QCOMPARE(loginManager_.askedFor.size(), managerPresent ? 1 : 0);

        Emit(Owner(), kOwnSession, kSessionInterface, QStringLiteral("Lock"));
        WaitUntilDelivered();
        QCOMPARE(locked.count(), 0);
    }

    void withoutBusesNothingIsHeard()
    {
        OwnScreenSaverNames();
        OwnLoginManager();
        ScreenLockWatch watch(NoBus(), NoBus(), nullptr);
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        QVERIFY(!watch.findChild<QDBusPendingCallWatcher*>());

        Emit(Owner(), QStringLiteral("/org/freedesktop/ScreenSaver"), kFreedesktopService,
             QStringLiteral("ActiveChanged"), {true});
        Emit(Owner(), kOwnSession, kSessionInterface, QStringLiteral("Lock"));
        WaitUntilDelivered();
        QCOMPARE(locked.count(), 0);
        QVERIFY(loginManager_.askedFor.isEmpty());
    }

    // The program's own watch listens on the session bus; the system bus may well be missing here.
    void theProgramsWatchUsesTheSessionBus()
    {
        OwnScreenSaverNames();
        ScreenLockWatch watch;
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        AwaitSubscriptions();

        Emit(Owner(), QStringLiteral("/org/gnome/ScreenSaver"), kGnomeService, QStringLiteral("ActiveChanged"), {true});
        WaitUntilDelivered();
        QCOMPARE(locked.count(), 1);
    }

    // The stand-in screen saver of the end-to-end tests is heard like a real one.
    void theFakeScreenSaverIsHeard()
    {
        ScreenLockWatch watch(WatchBus(), NoBus(), nullptr);
        QSignalSpy locked(&watch, &ScreenLockWatch::screenLocked);
        AwaitSubscriptions();

        QProcess saver;
        saver.start(QStringLiteral(TARNWICK_FAKE_SCREEN_SAVER), {});
        QTRY_VERIFY_WITH_TIMEOUT(saver.canReadLine(), 20000);
        QCOMPARE(saver.readLine(), QByteArray("ready\n"));
        saver.write("lock\n");
        QVERIFY(locked.wait(20000));
        saver.closeWriteChannel();
        QVERIFY(saver.waitForFinished(20000));
        QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
        QCOMPARE(saver.exitCode(), 0);
        QCOMPARE(locked.count(), 1);
    }
};

TARNWICK_UI_TEST_MAIN(ScreenLockWatchTest)
#include "test_screen_lock_watch.moc"
