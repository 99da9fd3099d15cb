/*
 * Drives the main window through a FormFixture and judges it by what is left on disk. A test
 * prepares the database or settings, registers an answer for the coming modal box, starts or
 * closes the window, then compares file bytes, the sections read back, or which files exist. The
 * answer has to be registered before the step that opens the box, because a modal box holds up the
 * code behind it.
 */
#include "core/database_lock.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/legacy_form.h"
#include "core/recovery.h"
#include "form_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <sys/stat.h>

namespace {
const QString kQuestion = QStringLiteral("Подтверждение");
const QString kError = QStringLiteral("Ошибка");

// Section ids count from 1, so the section just added is renamed as 1. The name is the one thing
// that differs between two results, which lets a comparison tell whose version survived.
tkarts OneSection(const char* name)
{
    tkarts karts;
    AddSection(karts, 0);
    RenameSection(karts, 1, name);
    return karts;
}

// Gives 0 when stat fails, so a file that is absent cannot pass for one with mode 0600. The mask
// drops the file type bits and keeps the permission, set-id and sticky bits.
unsigned FileModeOf(const std::string& path)
{
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// What keeps a user's data whole when something else goes wrong: a second copy, a crash, a file
// written by another program, a settings file that cannot be written.
class DataSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyEndsWithoutWriting()
    {
        FormFixture fixture;
        fixture.WriteDatabase(OneSection("a"));
        // Holds the lock until the test returns, so the window below meets a database that is
        // already taken.
        DatabaseLock otherCopy;
        QVERIFY(otherCopy.TryAcquire(SplitDatabasePath(fixture.databasePath())));
        // The added line makes the settings differ from what the fixture wrote; a rewrite that did
        // not carry it over would show in the byte comparison.
        const QByteArray settings = ReadFileBytes(SettingsPath(fixture.exeDir())) + "extra\r\n";
        WriteFileBytes(SettingsPath(fixture.exeDir()), settings);
        const QByteArray database = ReadFileBytes(fixture.databasePath());

        AnswerNextModal([](QWidget* box) {
            ExpectMessageBox(box, kError, QStringLiteral("База «"), QMessageBox::Ok);
            QVERIFY(qobject_cast<QMessageBox*>(box)->text().contains(QStringLiteral("уже открыта в другой копии")));
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        // A refused window is disabled at once but closes itself through the event loop, hence the
        // polling after show().
        QVERIFY(!form.isEnabled());
        form.show();
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), settings);
        QCOMPARE(ReadFileBytes(fixture.databasePath()), database);
    }

    // The status bar says which form the open file is in.
    void filePanelNamesTheForm()
    {
        FormFixture fixture;
        fixture.WriteDatabase(OneSection("a"));
        fixture.Start();
        auto* panel = fixture.find<QLabel>("FormPanel");
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->text(), QStringLiteral("старый формат"));
        QVERIFY(panel->toolTip().contains(QStringLiteral("tarnwick-cli protect")));
        fixture.Close();
    }

    void missingDatabaseIsCreatedOnlyWhenConfirmed()
    {
        FormFixture fixture;
        // The settings name a database that does not exist, which brings up the question; No must
        // neither create it nor touch the settings.
        fixture.WriteSettingsOnly();
        const QByteArray settings = ReadFileBytes(SettingsPath(fixture.exeDir())) + "extra\r\n";
        WriteFileBytes(SettingsPath(fixture.exeDir()), settings);
        AnswerNextModal(
            [](QWidget* box) { ExpectMessageBox(box, kQuestion, QStringLiteral("Файл базы «"), QMessageBox::No); });
        TForm1 form(fixture.session(), fixture.exeDir());
        QVERIFY(!form.isEnabled());
        form.show();
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), settings);
        QVERIFY(!PathExists(fixture.databasePath()));
    }

    // Entering and leaving the grid marks the store changed; saving the same body would only turn the ring.
    void unchangedBodyIsNotRewritten()
    {
        FormFixture fixture;
        fixture.WriteDatabase(OneSection("a"));
        const QByteArray before = ReadFileBytes(fixture.databasePath());
        TForm1& form = fixture.Start();
        form.MarkModified();
        // The star proves the store was marked, so the untouched file must come from comparing
        // bodies and not from a missing mark.
        QCOMPARE(fixture.find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
        fixture.Close();
        QCOMPARE(ReadFileBytes(fixture.databasePath()), before);
        QVERIFY(!PathExists(fixture.exeDir() + "wb1.zip"));
    }

    void fileWrittenByAnotherProgramIsOverwrittenOnlyWhenConfirmed()
    {
        FormFixture fixture;
        fixture.WriteDatabase(OneSection("a"));
        TForm1& form = fixture.Start();
        RenameSection(fixture.session().karts, 1, "mine");
        form.MarkModified();
        // Saves behind the window's back with the same password, so the file stays readable and
        // differs from the one the window loaded.
        SaveDatabase(OneSection("theirs"), SplitDatabasePath(fixture.databasePath()),
                     DeriveCipherKey(FormFixture::kPassword));
        const QByteArray theirs = ReadFileBytes(fixture.databasePath());

        AnswerNextModal(
            [](QWidget* box) { ExpectMessageBox(box, kQuestion, QStringLiteral("Файл базы «"), QMessageBox::No); });
        form.close();
        // No cancels the close itself: the window stays open with its changes and the other
        // program's bytes stay in place.
        QVERIFY(form.isVisible());
        QCOMPARE(ReadFileBytes(fixture.databasePath()), theirs);

        // Closing again asks again, and this time Yes lets "mine" replace "theirs".
        AnswerNextModal([](QWidget* box) { PressMessageBoxButton(box, QMessageBox::Yes); });
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), OneSection("mine"));
        // Their version is the newest archive of the ring (wb1 holds the file before theirs).
        QVERIFY(PathExists(fixture.exeDir() + "wb2.zip"));
    }

    // A session that ends without its exit work leaves its changes in the recovery file.
    void changesSurviveACrash_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("discarded") << false;
    }

    void changesSurviveACrash()
    {
        QFETCH(bool, restore);
        FormFixture fixture;
        fixture.WriteDatabase(OneSection("saved"));
        const QByteArray before = ReadFileBytes(fixture.databasePath());
        TForm1& form = fixture.Start();
        RenameSection(fixture.session().karts, 1, "typed before the crash");
        form.MarkModified();
        const DatabasePath db = SplitDatabasePath(fixture.databasePath());
        // The recovery file appears some time after the change, so the test polls for up to five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(PathExists(RecoveryFilePath(db)), 5000);
        QCOMPARE(FileModeOf(RecoveryFilePath(db)), 0600u);
        fixture.Abandon();
        QCOMPARE(ReadFileBytes(fixture.databasePath()), before);

        // Filled from inside the box's handler; if no box came up it would stay empty and fail the
        // check below.
        QString question;
        fixture.Start(QString::fromUtf8(FormFixture::kPassword), [&](QWidget* box) {
            question = qobject_cast<QMessageBox*>(box)->text();
            PressMessageBoxButton(box, restore ? QMessageBox::Yes : QMessageBox::No);
        });
        QVERIFY2(question.startsWith(QStringLiteral("Найдены несохранённые изменения")), qPrintable(question));
        QCOMPARE(fixture.session().karts, OneSection(restore ? "typed before the crash" : "saved"));
        // Restored changes are not in the database yet, so they count as modified; discarded ones
        // leave a clean status.
        QCOMPARE(fixture.find<QLabel>("StatusPanel0")->text(), restore ? QStringLiteral("*") : QString());
        // After a restore the recovery file stays until the save on closing, so a second crash
        // would still find it. After a refusal it is gone at once.
        QCOMPARE(PathExists(RecoveryFilePath(db)), restore);
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), OneSection(restore ? "typed before the crash" : "saved"));
        QVERIFY(!PathExists(RecoveryFilePath(db)));
    }
};

TARNWICK_UI_TEST_MAIN(DataSafetyTest)
#include "test_data_safety.moc"
