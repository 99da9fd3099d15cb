#include "core/file_names.h"
#include "core/files.h"
#include "core/recovery.h"
#include "form_fixture.h"
#include "ui/recovery_writer.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Large enough that writing it takes a while: changes and the end of the session come in the middle.
tkarts LargeStore(const char* firstName)
{
    tkarts karts;
    for (int i = 0; i < 20000; ++i)
    {
        const std::int32_t id = AddSection(karts, 0);
        RenameSection(karts, id, "Раздел " + std::to_string(id));
        ResizeFields(karts, id, 2);
        SetFieldText(karts, id, 0, "login", "user" + std::to_string(id) + "@mail.example");
        SetFieldText(karts, id, 1, "password", std::string(30, 'x'));
    }
    RenameSection(karts, 1, firstName);
    return karts;
}

// The store in the recovery file beside `db`, empty when there is none.
tkarts RecoveredStore(const DatabasePath& db, const DatabaseKey& key)
{
    tkarts karts;
    if (const auto recovered = ReadRecoveryFile(db, key))
        TextToStore(recovered->body.text(), karts);
    return karts;
}

struct WriterSession
{
    QTemporaryDir dir;
    Session data;
    QStringList failures;

    explicit WriterSession(const char* firstName)
    {
        data.SetDatabase(SplitDatabasePath(file("base.twk")));
        data.StartNewDatabase(FormFixture::kPassword, DatabaseForm::Legacy);
        data.karts = LargeStore(firstName);
    }

    std::string file(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }

    RecoveryWriter::FailureReport Report()
    {
        return [this](const QString& reason) { failures << reason; };
    }
};
} // namespace

class RecoveryWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // Changes made while the worker writes an earlier copy reach the file with the next write.
    void theLastChangeReachesTheFile()
    {
        WriterSession session("first");
        RecoveryWriter writer(session.data, session.Report(), 0);
        writer.Schedule();
        QTRY_VERIFY(PathExists(RecoveryFilePath(session.data.db())));
        RenameSection(session.data.karts, 1, "second");
        writer.Schedule();
        RenameSection(session.data.karts, 1, "third");
        writer.Schedule();
        QTRY_COMPARE_WITH_TIMEOUT(RecoveredStore(session.data.db(), session.data.key()), session.data.karts, 20000);
        QVERIFY(session.failures.isEmpty());
    }

    // A write still under way when the database is saved must not put the recovery file back.
    void finishingDuringAWriteLeavesNoFile()
    {
        WriterSession session("first");
        RecoveryWriter writer(session.data, session.Report(), 0);
        writer.Schedule();
        QCoreApplication::processEvents(); // the timer starts the write on the worker
        writer.Stop();
        RemoveRecoveryFile(session.data.db());
        QTest::qWait(500);
        QVERIFY(!PathExists(RecoveryFilePath(session.data.db())));
        writer.Schedule();
        QTest::qWait(100);
        QVERIFY(!PathExists(RecoveryFilePath(session.data.db())));
    }

    // The session manager's request and the way out write the newest store at once, after the write
    // under way.
    void writeNowWritesTheNewestStoreAtOnce()
    {
        WriterSession session("first");
        RecoveryWriter writer(session.data, session.Report(), 0);
        writer.Schedule();
        QCoreApplication::processEvents();
        RenameSection(session.data.karts, 1, "second");
        writer.Schedule();
        writer.WriteNow();
        QCOMPARE(RecoveredStore(session.data.db(), session.data.key()), session.data.karts);
        RenameSection(session.data.karts, 1, "third");
        writer.Schedule();
        writer.WriteQuietly();
        QCOMPARE(RecoveredStore(session.data.db(), session.data.key()), session.data.karts);
        QVERIFY(session.failures.isEmpty());
    }

    // A write that fails on the worker is reported on the window's thread, and tried again after the
    // next change.
    void aFailedWriteIsReportedAndTriedAgain()
    {
        WriterSession session("first");
        session.data.SetDatabase(SplitDatabasePath(session.file("no such folder/base.twk")));
        RecoveryWriter writer(session.data, session.Report(), 0);
        writer.Schedule();
        QTRY_COMPARE(session.failures.size(), 1);
        QVERIFY2(session.failures[0].contains(QStringLiteral("no such folder")), qPrintable(session.failures[0]));
        QTest::qWait(100);
        QCOMPARE(session.failures.size(), 1);
        writer.Schedule();
        QTRY_COMPARE(session.failures.size(), 2);
    }
};

TARNWICK_UI_TEST_MAIN(RecoveryWriterTest)
#include "test_recovery_writer.moc"
