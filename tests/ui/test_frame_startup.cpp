/*
 * Takes the main form through its ways of starting and checks what each one leaves on disk: the
 * settings file, the database and the wb1.zip archive. The TForm1 constructor opens its dialogs
 * modally, so a test queues its answers first and builds the form afterwards. Where one dialog
 * leads to another, the handler for the first queues the handler for the second before the click
 * or key that opens it. Once built, the form is shown and then either closed by the test or
 * expected to hide itself, and the files are compared with what was there before. Every test
 * function builds its own FormFixture, so no window or file state passes between them.
 */
#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_paths.h"
#include "form_fixture.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

namespace {
const QString kError = QStringLiteral("Ошибка");
// One text covers both causes, so the unreadable body below is expected to give it even though the
// password typed is the right one.
const QString kBadFile = QStringLiteral("Неверный пароль или файл повреждён");
// A settings file the program never writes: if it is still there after the run, nothing rewrote it.
const QByteArray kUntouchedMarker = "\r\nseventh line, dropped by any rewrite\r\n";

// Gives the exact bytes of a fresh settings file: the path on the first line, then five sizes,
// every line ended by CR LF. For "/x/my.twk" that is "/x/my.twk", 240, 400, 160, 79, 79.
QByteArray DefaultSettingsFor(const std::string& dbPath)
{
    return QByteArray::fromStdString(dbPath) + "\r\n240\r\n400\r\n160\r\n79\r\n79\r\n";
}

// A database whose header matches the fixture's password but whose body cannot be read.
void WriteUnreadableBody(const FormFixture& fixture)
{
    tlines lines{"5"};
    AddHeaderLines(lines);
    // The key comes from the same password the test types later, so start-up has to fail on the
    // body and not on the password.
    WriteDatabaseText(fixture.databasePath(), lines, DeriveCipherKey(FormFixture::kPassword));
}
} // namespace

// Lets WindowSizes be a QTest data column. The macro has to stand at global scope, and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(WindowSizes)

// The ways through start-up, and what each of them leaves for the exit.
class FrameStartupTest : public QObject
{
    Q_OBJECT

private slots:
    // The outcome column steers the test; the other four are expectations. The panel text "*"
    // marks unsaved changes, which is why the only row that has it is also the only one that
    // expects the database to be written. The two disabled rows expect both files untouched.
    void startupOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("settingsWritten");
        QTest::addColumn<bool>("databaseWritten");
        // The settings are rewritten at exit even when nothing in the database changed.
        QTest::newRow("existing file accepted") << "accepted" << true << "" << true << false;
        QTest::newRow("new database") << "new" << true << "*" << true << true;
        QTest::newRow("password dialog cancelled") << "cancelled" << false << "" << false << false;
        QTest::newRow("unreadable body") << "unreadable" << false << "" << false << false;
    }

    // Runs one row from start-up to exit. One self-requeuing handler answers whichever dialog
    // comes up, and the files are compared with the bytes taken before the form was built.
    void startupOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, enabled);
        QFETCH(QString, panel);
        QFETCH(bool, settingsWritten);
        QFETCH(bool, databaseWritten);

        FormFixture fixture;
        tkarts karts;
        AddSection(karts, 0);
        if (outcome == "accepted")
            fixture.WriteDatabase(karts);
        else if (outcome == "unreadable")
            WriteUnreadableBody(fixture);
        // The settings name the fixture's database path in all rows, but only "accepted" and
        // "unreadable" have put a file there. The other two therefore meet the question about
        // creating it before the password dialog.
        fixture.WriteSettingsOnly();
        const std::string settingsPath = SettingsPath(fixture.exeDir());
        const QByteArray settingsBefore = ReadFileBytes(settingsPath) + kUntouchedMarker;
        WriteFileBytes(settingsPath, settingsBefore);
        const QByteArray databaseBefore = ReadFileBytes(fixture.databasePath());

        // Starts as the opposite of the expected value, so the comparison fails if no branch ever
        // sets it. In the "unreadable" row it starts true, and the handler must turn it false.
        bool enabledAfterDialogs = !enabled;
        // A named std::function instead of auto, because the lambda refers to itself by reference
        // to be queued again. It has to stay alive until the constructor below has returned.
        std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
            if (qobject_cast<QMessageBox*>(dialog))
            {
                // The database the settings name is not there yet: create it.
                PressMessageBoxButton(dialog, QMessageBox::Yes);
                // The same handler goes back in the queue for the password dialog, which is not a
                // QMessageBox and so falls through to the code below.
                AnswerNextModal(answer);
                return;
            }
            if (outcome == "cancelled")
            {
                dialog->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
                return;
            }
            if (outcome == "unreadable")
            {
                // Queued before the password is entered, because entering it is what brings up the
                // error message.
                AnswerNextModal([&](QWidget* box) {
                    // The window is disabled before the message shows.
                    enabledAfterDialogs = box->parentWidget()->isEnabled();
                    ExpectMessageBox(box, kError, kBadFile, QMessageBox::Ok);
                });
            }
            EnterPassword(dialog, QString::fromUtf8(FormFixture::kPassword));
        };
        AnswerNextModal(answer);
        // The whole start-up happens inside this constructor, so all answers must be queued by
        // now.
        TForm1 form(fixture.session(), fixture.exeDir());
        // The "unreadable" row already took its value while the message was open; the other rows
        // have no such moment and read the state after construction.
        if (outcome != "unreadable")
            enabledAfterDialogs = form.isEnabled();
        QCOMPARE(enabledAfterDialogs, enabled);
        QCOMPARE(form.isEnabled(), enabled);
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), panel);
        QCOMPARE(fixture.session().karts, outcome == "accepted" ? karts : tkarts{});

        form.show();
        // A disabled form is not closed by the test: after show() it has to go away by itself.
        // That needs the event loop, hence the polling check that follows.
        if (enabled)
            form.close();
        QTRY_VERIFY(!form.isVisible());

        QCOMPARE(ReadFileBytes(settingsPath) != settingsBefore, settingsWritten);
        if (settingsWritten)
        {
            DatabasePath stored;
            ReadSettingsSizes(fixture.exeDir(), &stored);
            QCOMPARE(stored.dbPath, fixture.databasePath());
        }
        QCOMPARE(ReadFileBytes(fixture.databasePath()) != databaseBefore, databaseWritten);
        // The new database must open again and hold no sections.
        if (databaseWritten)
            QCOMPARE(fixture.ReadBack(), tkarts{});
        // Holds for all four rows: the new database had no earlier file to archive, and the others
        // save no database at all.
        QVERIFY(!PathExists(fixture.exeDir() + "wb1.zip"));
    }

    // A run without changes leaves the database alone; a change is saved, with the old file archived.
    void changedDatabaseIsSavedWithBackup()
    {
        FormFixture fixture;
        TForm1& form = fixture.StartWithOneSection();
        const QByteArray before = ReadFileBytes(fixture.databasePath());
        AddSection(fixture.session().karts, 1);
        // The test edits the session's data directly, past the form's controls, so it has to mark
        // the change itself. Without the mark the exit would have no reason to save.
        form.MarkModified();
        QCOMPARE(fixture.find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
        const tkarts changed = fixture.session().karts;
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), changed);
        QVERIFY(PathExists(fixture.exeDir() + "wb1.zip"));
        QVERIFY(ReadFileBytes(fixture.databasePath()) != before);
    }

    // No settings file is written beforehand, so start-up opens with the file dialog. The name is
    // typed without a suffix, and the checks expect ".twk" to be added and the file to land in the
    // executable's folder.
    void firstRunWithChosenFile()
    {
        FormFixture fixture;
        AnswerNextModal([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY2(files, "the first dialog is not the file dialog");
            QCOMPARE(files->objectName(), QStringLiteral("OpenDialog1"));
            QCOMPARE(files->windowTitle(), QStringLiteral("Укажите файл базы паролей или напишите новое имя"));
            QCOMPARE(files->defaultSuffix(), QStringLiteral("twk"));
            QCOMPARE(files->nameFilters(),
                     QStringList({QStringLiteral("Tarnwick (*.twk)"), QStringLiteral("Все файлы (*.*)")}));
            // The settings file exists, still empty, while the choice is made.
            QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), QByteArray(""));
            // "fileNameEdit" is the name of the line edit inside Qt's own file dialog; a native
            // platform dialog has no such child.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            TypeText(name, QStringLiteral("новая база"));
            // Has to be queued before Return is pressed, since Return accepts the file dialog and
            // the password dialog comes next.
            AnswerNextModal([](QWidget* password) { EnterPassword(password, QStringLiteral("пароль")); });
            QTest::keyClick(name, Qt::Key_Return);
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        const std::string chosen = fixture.exeDir() + "новая база.twk";
        QCOMPARE(fixture.session().db().dbPath, chosen);
        QCOMPARE(fixture.session().db().dbName, std::string("новая база.twk"));
        // The settings are complete as soon as the constructor returns, before the form has been
        // shown or closed.
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), DefaultSettingsFor(chosen));
        QVERIFY(form.isEnabled());
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("*"));
        form.show();
        form.close();
        DatabaseKey key;
        PlainBody body;
        bool modified = false;
        // The file is opened directly, with the password typed in the dialog, to show that the
        // exit created it under the chosen name.
        QCOMPARE(OpenDatabaseFile("пароль", chosen, key, body, modified), OpenResult::Accepted);
    }

    // The settings file keeps the path on one line: a name with a line break is refused and asked again.
    void firstRunRefusesALineBreakInTheName()
    {
        FormFixture fixture;
        QString refusal;
        // Four dialogs in a row: the file dialog, the refusal, the file dialog again, then the
        // password. Each handler queues the next one before it closes its own dialog.
        AnswerNextModal([&](QWidget* dialog) {
            AnswerNextModal([&](QWidget* box) {
                refusal = qobject_cast<QMessageBox*>(box)->text();
                AnswerNextModal([](QWidget* again) {
                    QVERIFY(qobject_cast<QFileDialog*>(again));
                    AnswerNextModal([](QWidget* password) { QTest::keyClick(password, Qt::Key_Escape); });
                    QTest::keyClick(again, Qt::Key_Escape);
                });
                PressMessageBoxButton(box, QMessageBox::Ok);
            });
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // The text is set instead of typed, because a line break sent as a key would act as
            // Return and accept the dialog.
            name->setText(QStringLiteral("two\nlines.twk"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        QVERIFY2(refusal.contains(QStringLiteral("перевод строки")), qPrintable(refusal));
        // Escape in the second file dialog falls back to "my.twk", and nothing of the refused name
        // reaches the session or the settings.
        QCOMPARE(fixture.session().db(), SplitDatabasePath(fixture.exeDir() + "my.twk"));
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), DefaultSettingsFor(fixture.exeDir() + "my.twk"));
    }

    // Cancelled file dialog: "my.twk" beside the executable; cancelled password: the defaults stay.
    void firstRunCancelled()
    {
        FormFixture fixture;
        AnswerNextModal([](QWidget* dialog) {
            QVERIFY(qobject_cast<QFileDialog*>(dialog));
            AnswerNextModal([](QWidget* password) { QTest::keyClick(password, Qt::Key_Escape); });
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        QCOMPARE(fixture.session().db(), SplitDatabasePath(fixture.exeDir() + "my.twk"));
        QVERIFY(!form.isEnabled());
        form.show();
        QTRY_VERIFY(!form.isVisible());
        // The path was settled before the password was asked, so the settings file is written
        // although the run is given up. The database itself is not created.
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), DefaultSettingsFor(fixture.exeDir() + "my.twk"));
        QVERIFY(!PathExists(fixture.exeDir() + "my.twk"));
    }

    // A legacy file where a protected one was seen: the question follows the password, keeping the
    // protected form is the default and re-seals at exit, stopping ends the program writing nothing.
    void legacyFileWhereProtectedIsQuestioned_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep the protected form") << true;
        QTest::newRow("stop") << false;
    }

    // Writes a legacy file, records its path as one seen protected, and starts with the password
    // plus a second handler for the question that follows it.
    void legacyFileWhereProtectedIsQuestioned()
    {
        QFETCH(bool, keep);
        FormFixture fixture;
        const tkarts karts{{0, 1, "Почта", {{"login", "ivan", 0}}, "", 0}};
        fixture.WriteDatabase(karts);
        const QByteArray legacyFile = ReadFileBytes(fixture.databasePath());
        QTemporaryDir state;
        // The record must exist before the start, and the session must be pointed at the same
        // folder, or the question would not come up.
        RememberProtected(state.path().toStdString() + "/", fixture.databasePath());
        fixture.session().SetStateFolder(state.path().toStdString() + "/");
        bool asked = false;
        TForm1& form = fixture.Start(QString::fromUtf8(FormFixture::kPassword), [&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box && box->objectName() == QStringLiteral("LegacyWhereProtectedBox"));
            QVERIFY(box->text().contains(QString::fromStdString(fixture.databasePath())));
            auto* answer = box->findChild<QPushButton*>(keep ? "KeepProtectedButton" : "StopButton");
            QCOMPARE(box->defaultButton(), box->findChild<QPushButton*>("KeepProtectedButton"));
            asked = true;
            answer->click();
        });
        // A failed QVERIFY inside the handler leaves only the handler, not the test. This flag is
        // then still false, so the failure cannot pass unnoticed.
        QVERIFY(asked);
        if (!keep)
        {
            QTRY_VERIFY(!form.isVisible());
            QVERIFY(!fixture.session().opened());
            fixture.Close();
            QCOMPARE(ReadFileBytes(fixture.databasePath()), legacyFile);
            return;
        }
        QVERIFY(form.isEnabled());
        // No card was edited; keeping the protected form alone marks the session modified, and
        // that makes the exit write the file again.
        QVERIFY(fixture.session().modified());
        fixture.Close();
        QVERIFY(ReadFileBytes(fixture.databasePath()).startsWith("TARNWICK"));
        QCOMPARE(fixture.ReadBack(), karts);
    }

    // A settings line that is not a number: the error is shown, no password asked, nothing written.
    void settingsErrorEndsTheRun()
    {
        FormFixture fixture;
        const QByteArray settings = QByteArray::fromStdString(fixture.databasePath()) + "\r\n300\r\n500\r\nabc\r\n";
        WriteFileBytes(SettingsPath(fixture.exeDir()), settings);
        AnswerNextModal([&fixture](QWidget* box) {
            ExpectMessageBox(box, kError,
                             QStringLiteral("Файл настроек «%1»: строка 4: \"abc\" is an invalid integer")
                                 .arg(QString::fromStdString(SettingsPath(fixture.exeDir()))),
                             QMessageBox::Ok);
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        // The sizes read before the bad line are still applied.
        QCOMPARE(form.width(), 300);
        QCOMPARE(form.height(), 500);
        QVERIFY(!form.isEnabled());
        form.show();
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(ReadFileBytes(SettingsPath(fixture.exeDir())), settings);
        QVERIFY(!PathExists(fixture.databasePath()));
    }

    // The sizes reach the controls before the first show, hold after it, and go back unchanged.
    void sizesAppliedBeforeShowAndSavedAtExit_data()
    {
        QTest::addColumn<WindowSizes>("sizes");
        QTest::newRow("defaults") << kDefaultSizes;
        // All five numbers differ, so two sizes swapped on the way in or out would show.
        QTest::newRow("larger") << WindowSizes{520, 610, 230, 90, 113};
    }

    void sizesAppliedBeforeShowAndSavedAtExit()
    {
        QFETCH(WindowSizes, sizes);
        FormFixture fixture;
        fixture.WriteSettingsOnly(sizes);
        // The page control's height only exists once the window is laid out, so it is checked after the show.
        QList<int> beforeShow;
        // Runs while the constructor waits for the password, which makes it the one moment to see
        // the sizes in place before the window is shown. The dialog's parent is the form under
        // construction.
        AnswerNextModal([&](QWidget* dialog) {
            auto* window = dialog->parentWidget();
            auto* grid = window->findChild<QTableView*>(QStringLiteral("StringGrid1"));
            beforeShow = {window->width(), window->height(), grid->columnWidth(0), grid->columnWidth(1)};
            QVERIFY(!window->isVisible());
            EnterPassword(dialog, QString::fromUtf8(FormFixture::kPassword));
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Index 2, the page control's height, is left out here and compared after the show.
        QCOMPARE(beforeShow, QList<int>({sizes[0], sizes[1], sizes[3], sizes[4]}));
        QCOMPARE(form.width(), sizes[0]);
        QCOMPARE(form.height(), sizes[1]);
        QCOMPARE(form.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->height(), sizes[2]);
        form.close();
        QCOMPARE(ReadSettingsSizes(fixture.exeDir()), sizes);
    }

    // Changes each of the five sizes the way a user could, then expects the settings file to hold
    // the new ones after the exit.
    void changedSizesAreRemembered()
    {
        FormFixture fixture;
        fixture.WriteSettingsOnly();
        TForm1& form = fixture.Start();
        form.resize(400, 500);
        auto* splitter = fixture.find<QSplitter>("Splitter1");
        QTRY_COMPARE(form.height(), 500);
        // The lower pane gets what remains after 100 pixels and the handle. With a splitter 450
        // high and a handle of 10, that is 340.
        splitter->setSizes({100, splitter->height() - 100 - splitter->handleWidth()});
        auto* grid = fixture.find<QTableView>("StringGrid1");
        grid->setColumnWidth(0, 120);
        grid->setColumnWidth(1, 45);
        // Read back instead of computed, since the splitter may adjust the requested sizes to the
        // limits of its widgets.
        const int pageHeight = fixture.find<QTabWidget>("PageControl1")->height();
        fixture.Close();
        QCOMPARE(ReadSettingsSizes(fixture.exeDir()), (WindowSizes{400, 500, pageHeight, 120, 45}));
    }
};

TARNWICK_UI_TEST_MAIN(FrameStartupTest)
#include "test_frame_startup.moc"
