/*
 * Changes the database password through the Base menu and proves the result on disk by opening the
 * database file and its backup archives with the old and the new password. Before each test, init
 * builds a fresh one-section database and keeps its bytes, so a refused change can be shown to
 * have written nothing. One dialog asks for the current password, the new one and its repetition,
 * retitling itself between steps. Handlers for modal windows are set before the action that opens
 * them, and a message box raised by the dialog needs its own handler, set from inside the first.
 */
#include "core/database_file.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/protected_form.h"
#include "core/single_entry_zip.h"
#include "form_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {
const QString kOld = QString::fromUtf8(FormFixture::kPassword);
// Not ASCII, so the password also has to survive the conversion to UTF-8 that Opens makes.
const QString kNew = QStringLiteral("новый-пароль");

void TypeAndPressOk(QWidget* dialog, const QString& password)
{
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    // The same line edit serves all three steps, so text left from the previous one is removed
    // before typing.
    box->clear();
    TypeText(box, password);
    dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
}

void PressCancel(QWidget* dialog)
{
    dialog->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
}

// Answers the message box the next OK opens, checking its text.
void ExpectErrorBox(const QString& text)
{
    // The text is captured by value, as the box appears after this function has returned. Call it
    // before the OK that raises the box.
    AnswerNextModal([text](QWidget* box) { ExpectMessageBox(box, QStringLiteral("Ошибка"), text, QMessageBox::Ok); });
}

// True when `password` opens the database file's bytes `bytes`.
bool Opens(const std::string& folder, const std::string& bytes, const QString& password)
{
    // Works on a separate file, so the database under test is not touched. The name is appended as
    // is, so `folder` must end with its separator. Each call overwrites the copy of the one
    // before.
    const std::string copy = folder + "copy.twk";
    ReplaceFileAtomically(copy, bytes, "database file");
    DatabaseKey key;
    PlainBody body;
    bool created = false;
    // Any result other than Accepted counts as not opened, whatever the reason.
    return OpenDatabaseFile(password.toStdString(), copy, key, body, created) == OpenResult::Accepted;
}
} // namespace

// QtTest calls init and cleanup around each test function, so no test sees a password or an
// archive left by another.
class ChangePasswordTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_ = std::make_unique<FormFixture>();
        fixture_->StartWithOneSection();
        db_ = SplitDatabasePath(fixture_->databasePath());
        // Taken after the database was started and before any change, as the reference for the
        // tests where the change is refused.
        fileBefore_ = ReadRegularFile(db_.dbPath, "database file");
    }

    void cleanup()
    {
        // The window is closed while the fixture still exists, and only then is the fixture
        // destroyed.
        fixture_->Close();
        fixture_.reset();
    }

    void menuBaseFollowsEditWithChangePassword()
    {
        const QList<QAction*> menus = fixture_->form().menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("Правка"));
        QCOMPARE(menus[1]->text(), QStringLiteral("База"));
        const QList<QAction*> items = menus[1]->menu()->actions();
        // The separator at index 3 is counted too, so the six entries are five commands and one
        // line.
        QCOMPARE(items.size(), 6);
        QCOMPARE(items[0]->text(), QStringLiteral("Сменить пароль…"));
        QCOMPARE(items[1]->text(), QStringLiteral("Защищённый формат…"));
        QCOMPARE(items[2]->text(), QStringLiteral("Объединить с файлом…"));
        QVERIFY(items[3]->isSeparator());
        QCOMPARE(items[4]->text(), QStringLiteral("Заблокировать"));
        QCOMPARE(items[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QCOMPARE(items[5]->text(), QStringLiteral("Параметры…"));
        QVERIFY(items[0]->isEnabled());
        QStringList editItems;
        for (const QAction* item : menus[0]->menu()->actions())
            editItems << item->objectName();
        const QStringList designed = {QStringLiteral("EditCopy1"),   QStringLiteral("EditCut1"),
                                      QStringLiteral("EditPaste1"),  QStringLiteral("EditSelectAll1"),
                                      QStringLiteral("EditDelete1"), QStringLiteral("EditUndo1")};
        // Compares the first six entries only, so further items may follow them in this menu.
        QCOMPARE(editItems.mid(0, 6), designed);
    }

    void changeThroughTheDialog()
    {
        // A password change must keep the form of the file, so the label is compared with this
        // text afterwards.
        const QString panelBefore = fixture_->find<QLabel>("FormPanel")->text();
        QStringList titles;
        // One handler answers all three steps, since the dialog stays open between them. The
        // titles are noted before each answer, as pressing OK moves on to the next step.
        AnswerNextModal([&titles](QWidget* dialog) {
            for (const QString& entry : {kOld, kNew, kNew})
            {
                titles << dialog->windowTitle();
                TypeAndPressOk(dialog, entry);
            }
        });
        fixture_->find<QAction>("ChangePassword1")->trigger();

        QCOMPARE(titles, QStringList({QStringLiteral("Введите текущий пароль"), QStringLiteral("Введите новый пароль"),
                                      QStringLiteral("Повторите пароль")}));
        const std::string file = ReadRegularFile(db_.dbPath, "database file");
        QVERIFY(Opens(db_.dbDir, file, kNew));
        // Opening with the new password is not enough: the old one must have stopped working as
        // well.
        QVERIFY(!Opens(db_.dbDir, file, kOld));
        // The file as it was opened went into the ring, and is sealed under the new password too.
        const std::string archived = ReadSingleEntryZip(BackupSlotPath(db_.dbDir, 1)).data;
        QVERIFY(Opens(db_.dbDir, archived, kNew));
        QVERIFY(!Opens(db_.dbDir, archived, kOld));
        QCOMPARE(fixture_->find<QLabel>("FormPanel")->text(), panelBefore);
        // Only the beginning is compared, which leaves the message free to go on with details.
        QVERIFY(fixture_->form().statusBar()->currentMessage().startsWith(QStringLiteral("Пароль изменён")));
    }

    // The fixture's database is in the legacy form: the item seals it and its ring under a new password.
    void protectedFormSealsALegacyDatabaseAndItsRing()
    {
        QAction* protect = fixture_->find<QAction>("ProtectedForm1");
        // The item is offered while the database is in the legacy form, and goes off once the
        // change below has made it protected.
        QVERIFY(protect->isEnabled());
        AnswerNextModal([](QWidget* dialog) {
            for (const QString& entry : {kOld, kNew, kNew})
                TypeAndPressOk(dialog, entry);
        });
        protect->trigger();

        QCOMPARE(fixture_->session().key().form(), DatabaseForm::Protected);
        QVERIFY(!protect->isEnabled());
        QCOMPARE(fixture_->find<QLabel>("FormPanel")->text(), QStringLiteral("защищён"));
        for (const std::string& file :
             {ReadRegularFile(db_.dbPath, "database file"), ReadSingleEntryZip(BackupSlotPath(db_.dbDir, 1)).data})
        {
            // The file and the first archive must both start in the protected form; opening with
            // the new password alone would not show which form they have.
            QVERIFY(HasProtectedMagic(file));
            QVERIFY(Opens(db_.dbDir, file, kNew));
            QVERIFY(!Opens(db_.dbDir, file, kOld));
        }
    }

    void wrongCurrentPasswordIsRefused()
    {
        AnswerNextModal([](QWidget* dialog) {
            // Set before the wrong password is entered, because the box opens inside that OK and
            // blocks until it is answered.
            ExpectErrorBox(QStringLiteral("Неверный пароль или файл повреждён"));
            TypeAndPressOk(dialog, QStringLiteral("не тот"));
            // A wrong password keeps the dialog open at its first step, so the user can try again.
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Введите текущий пароль"));
            PressCancel(dialog);
        });
        fixture_->find<QAction>("ChangePassword1")->trigger();
        QCOMPARE(ReadRegularFile(db_.dbPath, "database file"), fileBefore_);
        // An empty first slot shows that no save was started, since a successful change archives
        // the earlier file there.
        QVERIFY(!PathExists(BackupSlotPath(db_.dbDir, 1)));
    }

    void differentRepetitionAsksTheNewPasswordAgain()
    {
        AnswerNextModal([](QWidget* dialog) {
            TypeAndPressOk(dialog, kOld);
            TypeAndPressOk(dialog, kNew);
            ExpectErrorBox(QStringLiteral("Пароли не совпадают"));
            TypeAndPressOk(dialog, QStringLiteral("другой"));
            // After a wrong repetition the dialog goes back to the second step, not the first: the
            // current password has already been accepted.
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Введите новый пароль"));
            PressCancel(dialog);
        });
        fixture_->find<QAction>("ChangePassword1")->trigger();
        QCOMPARE(ReadRegularFile(db_.dbPath, "database file"), fileBefore_);
    }

    void anArchiveThatCannotBeResealedIsNamedInAMessageBox()
    {
        // Slot 3 survives the save's turn of the ring; cut short, it cannot be read to be sealed again.
        const std::string damaged = BackupSlotPath(db_.dbDir, 3);
        // Begins like a zip archive and then breaks off, so the file exists in the ring but has no
        // entry to read.
        ReplaceFileAtomically(damaged, "PK\x03\x04 cut short", "backup archive");
        QString shown;
        AnswerNextModal([&shown](QWidget* dialog) {
            TypeAndPressOk(dialog, kOld);
            TypeAndPressOk(dialog, kNew);
            // Set just before the last OK, which starts the change and so brings up the message
            // about the archive.
            AnswerNextModal([&shown](QWidget* box) {
                shown = qobject_cast<QMessageBox*>(box)->text();
                PressMessageBoxButton(box, QMessageBox::Ok);
            });
            TypeAndPressOk(dialog, kNew);
        });
        fixture_->find<QAction>("ChangePassword1")->trigger();
        QVERIFY2(shown.contains(QString::fromStdString(damaged)), qPrintable(shown));
        // An archive that could not be sealed again does not stay in the ring, and the next check
        // shows that the database itself still got the new password.
        QVERIFY(!PathExists(damaged));
        QVERIFY(Opens(db_.dbDir, ReadRegularFile(db_.dbPath, "database file"), kNew));
    }

private:
    // Held by pointer so that init can build a new fixture for each test and cleanup can destroy
    // it at a known moment.
    std::unique_ptr<FormFixture> fixture_;
    DatabasePath db_;
    std::string fileBefore_;
};

TARNWICK_UI_TEST_MAIN(ChangePasswordTest)
#include "test_change_password.moc"
