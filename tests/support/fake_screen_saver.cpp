// Stands in for the desktop's screen saver in the end-to-end tests: owns org.freedesktop.ScreenSaver on
// the session bus, says `ready` once it does, and announces a lock for every `lock` line it reads.
// It ends with its input.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QSocketNotifier>
#include <QTextStream>
#include <unistd.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

signals:
    void ActiveChanged(bool active);
};

// Reads the commands line by line as they come, without blocking the bus.
class CommandReader : public QObject
{
    Q_OBJECT

public:
    explicit CommandReader(FakeScreenSaver& saver) : saver_(saver), notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &CommandReader::ReadAvailable);
    }

private:
    void ReadAvailable()
    {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
        {
            notifier_.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending_.append(chunk, got);
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n'))
        {
            Obey(pending_.left(end).trimmed());
            pending_.remove(0, end + 1);
        }
    }

    void Obey(const QByteArray& command)
    {
        if (command == "lock")
        {
            emit saver_.ActiveChanged(true);
        }
        else if (!command.isEmpty())
        {
            QTextStream(stderr) << "fake screen saver: unknown command '" << command << "', ignored\n";
        }
    }

    FakeScreenSaver& saver_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QTextStream err(stderr);
    if (!bus.isConnected())
    {
        err << "fake screen saver: no session bus: " << bus.lastError().message() << "\n";
        return 1;
    }
    FakeScreenSaver saver;
    if (!bus.registerObject(kPath, &saver, QDBusConnection::ExportAllSignals))
    {
        err << "fake screen saver: cannot register " << kPath << "\n";
        return 1;
    }
    if (!bus.registerService(kService))
    {
        err << "fake screen saver: cannot own " << kService << ": " << bus.lastError().message() << "\n";
        return 1;
    }
    CommandReader reader(saver);
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fake_screen_saver.moc"
