#include "core/file_names.h"
#include "core/files.h"
#include "form_fixture.h"
#include "test_card_support.h"
#include "ui/card_grid.h"
#include "ui/card_model.h"
#include "ui/idle_watch.h"
#include "ui/notes_memo.h"
#include "ui/section_tree_model.h"
#include "ui/section_tree_view.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <filesystem>

namespace {
const QString kPassword = QString::fromUtf8(FormFixture::kPassword);

// Two sections, the second under the first, which holds a hidden value and notes.
tkarts TwoSections()
{
    tkarts karts;
    AddSection(karts, 0);
    karts[0].name = "Банк";
    karts[0].fields = {{"логин", "иван", 0}, {"пароль", "скрытое-значение", kAttrHidden}};
    karts[0].notes = "заметка";
    karts[0].expanded = 1;
    AddSection(karts, 1);
    karts[1].name = "Карта";
    return karts;
}
} // namespace

class WindowLockTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_ = std::make_unique<FormFixture>();
        fixture_->WriteDatabase(TwoSections());
        fixture_->Start();
        fileBefore_ = ReadFileBytes(fixture_->databasePath());
    }

    void cleanup()
    {
        fixture_->Close();
        fixture_.reset();
    }

    // Locking shows the unlock view only, with nothing of the store left in the window or the session.
    void lockForgetsWhatTheWindowShowed()
    {
        SelectSection(2);
        RenameSelected("Карта-2");
        Lock();

        QVERIFY(session().locked());
        QVERIFY(session().karts.empty());
        QCOMPARE(Pages()->currentWidget()->objectName(), QStringLiteral("LockView"));
        QVERIFY(!form().menuBar()->isVisible());
        QVERIFY(!fixture_->find<QToolBar>("ToolBar1")->isVisible());
        QCOMPARE(Tree()->model()->rowCount(), 0);
        QCOMPARE(Grid()->Card()->rowCount(), 1);
        QCOMPARE(Grid()->CellText(0, 1), QString());
        QCOMPARE(fixture_->find<NotesMemo>("Memo1")->toPlainText(), QString());
        QCOMPARE(fixture_->find<QLabel>("LockedDatabaseName")->text(),
                 QFile::decodeName(QByteArray::fromStdString(SplitDatabasePath(fixture_->databasePath()).dbName)));
        QCOMPARE(form().focusWidget(), PasswordBox());
        QCOMPARE(fixture_->find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
        QCOMPARE(ReadFileBytes(fixture_->databasePath()), fileBefore_); // nothing saved by the lock
    }

    void aWrongPasswordIsSaidAndCleared()
    {
        Lock();
        Unlock(QStringLiteral("не тот"));
        QVERIFY(session().locked());
        QCOMPARE(fixture_->find<QLabel>("UnlockMessage")->text(), QStringLiteral("Неверный пароль или файл повреждён"));
        QCOMPARE(PasswordBox()->text(), QString());
        QCOMPARE(Pages()->currentWidget()->objectName(), QStringLiteral("LockView"));
    }

    // The right password shows the window as it was: the change, the selection, the open sections, "*".
    void theRightPasswordRestoresTheWindowAndTheExitSavesTheChange()
    {
        SelectSection(2);
        RenameSelected("Карта-2");
        Lock();
        Unlock(kPassword);

        QVERIFY(!session().locked());
        QCOMPARE(Pages()->currentIndex(), 0);
        QVERIFY(form().menuBar()->isVisibleTo(&form()));
        QVERIFY(fixture_->find<QToolBar>("ToolBar1")->isVisibleTo(&form()));
        QCOMPARE(Tree()->SelectedNodeId(), 2);
        QVERIFY(Tree()->isExpanded(Tree()->sections()->NodeOfId(1)));
        QCOMPARE(fixture_->find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
        QCOMPARE(PasswordBox()->text(), QString());

        fixture_->Close();
        const tkarts saved = fixture_->ReadBack();
        QCOMPARE(saved[1].name, std::string("Карта-2"));
        QCOMPARE(saved[0].fields, TwoSections()[0].fields);
        fixture_->Start();
    }

    void theCardComesBackForTheSelectedSection()
    {
        SelectSection(1);
        const QString notes = fixture_->find<NotesMemo>("Memo1")->toPlainText();
        QVERIFY(notes.startsWith(QStringLiteral("заметка")));
        Lock();
        Unlock(kPassword);
        QCOMPARE(Grid()->CellText(0, 1), QStringLiteral("иван"));
        QCOMPARE(fixture_->find<NotesMemo>("Memo1")->toPlainText(), notes);
    }

    // Without a recovery file the changes would be lost with the store: the window stays open and says so.
    void aRecoveryFileThatCannotBeWrittenKeepsTheWindowOpen()
    {
        SelectSection(2);
        RenameSelected("Карта-2");
        const std::string recovery = RecoveryFilePath(SplitDatabasePath(fixture_->databasePath()));
        std::filesystem::create_symlink("/nonexistent-target", recovery);
        QString shown;
        AnswerNextModal([&shown](QWidget* box) {
            shown = static_cast<QMessageBox*>(box)->text();
            PressMessageBoxButton(box, QMessageBox::Ok);
        });
        Lock();
        QVERIFY2(shown.startsWith(QStringLiteral("Окно не заблокировано")), qPrintable(shown));
        QVERIFY(!session().locked());
        QCOMPARE(Pages()->currentIndex(), 0);
        QCOMPARE(Tree()->model()->rowCount(), 1);
        std::filesystem::remove(recovery);
    }

    // Closing while locked saves nothing; the next start offers the changes from the recovery file.
    void closingWhileLockedKeepsTheChangesForTheNextStart()
    {
        SelectSection(2);
        RenameSelected("Карта-2");
        Lock();
        fixture_->Close();
        QCOMPARE(ReadFileBytes(fixture_->databasePath()), fileBefore_);

        const std::string db = fixture_->databasePath();
        const std::string recovery = RecoveryFilePath(SplitDatabasePath(db));
        std::filesystem::last_write_time(db, std::filesystem::last_write_time(recovery) - std::chrono::seconds(10));
        fixture_->Start(kPassword, [](QWidget* box) { PressMessageBoxButton(box, QMessageBox::Yes); });
        QCOMPARE(session().karts[1].name, std::string("Карта-2"));
    }

    // Ctrl+F and the other menu shortcuts go nowhere while only the unlock view shows.
    void menuShortcutsAreOffWhileLocked()
    {
        Lock();
        QTest::keyClick(PasswordBox(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!fixture_->find<QWidget>("FindBar1")->isVisibleTo(&form()));
        QCOMPARE(form().focusWidget(), PasswordBox());
    }

    // A value still being typed when the window locks reaches the store first, and comes back with it.
    void anEditUnderWayIsKeptThroughTheLock()
    {
        CardPanel panel = OpenCard(*fixture_, 1);
        panel.edit->click();
        ClickCell(panel, 0, 1);
        TypeIntoFocus(QStringLiteral("пётр"));
        Lock();
        Unlock(kPassword);
        QCOMPARE(FieldsOf(*fixture_, 1)[0].value, std::string("пётр"));
        QCOMPARE(fixture_->find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
    }

    // The find bar's text and its copies of the store go with the store.
    void theFindBarIsEmptiedAndClosed()
    {
        fixture_->find<QAction>("Find1")->trigger();
        auto* edit = fixture_->find<QLineEdit>("FindEdit");
        TypeText(edit, QStringLiteral("Карта"));
        Lock();
        QVERIFY(!fixture_->find<QWidget>("FindBar1")->isVisibleTo(&form()));
        QCOMPARE(edit->text(), QString());
        QVERIFY(!edit->isUndoAvailable());
        Unlock(kPassword);
        QVERIFY(!session().locked());
    }

    // Someone removed the recovery file while the window was locked: what is left is the database file,
    // and the window says that the changes are lost.
    void aRecoveryFileRemovedWhileLockedIsSaid()
    {
        SelectSection(2);
        RenameSelected("Карта-2");
        Lock();
        std::filesystem::remove(RecoveryFilePath(SplitDatabasePath(fixture_->databasePath())));
        QString shown;
        AnswerNextModal([&shown](QWidget* box) {
            shown = static_cast<QMessageBox*>(box)->text();
            PressMessageBoxButton(box, QMessageBox::Ok);
        });
        Unlock(kPassword);
        QVERIFY2(shown.startsWith(QStringLiteral("Пока окно было заблокировано")), qPrintable(shown));
        QVERIFY(!session().locked());
        QCOMPARE(session().karts[1].name, std::string("Карта"));
        QCOMPARE(fixture_->find<QLabel>("StatusPanel0")->text(), QString());
    }

    // A question open over the window is cancelled, and the lock follows once its handler has ended.
    void aLockDuringAQuestionCancelsItAndLocksAfterwards()
    {
        SelectSection(2);
        AnswerNextModal([this](QWidget*) { Lock(); });
        fixture_->find<QToolButton>("ToolButton8")->click(); // "delete the section?"
        QTRY_VERIFY_WITH_TIMEOUT(session().locked(), 10000);
        Unlock(kPassword);
        QCOMPARE(session().karts.size(), std::size_t{2}); // the cancelled question deleted nothing
    }

    // With no input for the idle time the window locks by itself; input in between puts it off.
    void noInputForTheIdleTimeLocks()
    {
        auto* idle = form().findChild<IdleWatch*>(QStringLiteral("IdleWatch1"));
        idle->SetTimeout(std::chrono::milliseconds(200));
        QTRY_VERIFY_WITH_TIMEOUT(session().locked(), 10000);
        QCOMPARE(Pages()->currentWidget()->objectName(), QStringLiteral("LockView"));
        Unlock(kPassword);
        QVERIFY(!session().locked());
    }

    // The preferences dialog writes its file beside the settings and the idle time follows at once.
    void preferencesAreWrittenAndApplied()
    {
        AnswerNextModal([](QWidget* dialog) {
            auto* minutes = dialog->findChild<QSpinBox*>(QStringLiteral("IdleMinutesEdit"));
            QCOMPARE(minutes->value(), 10);
            minutes->setValue(3);
            dialog->findChild<QCheckBox*>(QStringLiteral("LockWithScreenBox"))->setChecked(false);
            static_cast<QDialog*>(dialog)->accept();
        });
        fixture_->find<QAction>("Preferences1")->trigger();
        const Preferences saved = ReadPreferences(fixture_->exeDir());
        QCOMPARE(saved.idleMinutes, 3);
        QVERIFY(!saved.lockWithScreen);
    }

private:
    TForm1& form() { return fixture_->form(); }
    Session& session() { return fixture_->session(); }
    QStackedWidget* Pages() { return fixture_->find<QStackedWidget>("Pages"); }
    SectionTreeView* Tree() { return fixture_->find<SectionTreeView>("TreeView1"); }
    CardGrid* Grid() { return fixture_->find<CardGrid>("StringGrid1"); }
    QLineEdit* PasswordBox() { return fixture_->find<QLineEdit>("UnlockPasswordEdit"); }

    void SelectSection(std::int32_t id) { Tree()->setCurrentIndex(Tree()->sections()->NodeOfId(id)); }
    void RenameSelected(const char* name)
    {
        Tree()->model()->setData(Tree()->currentIndex(), QString::fromUtf8(name));
        form().MarkModified();
    }
    void Lock() { fixture_->find<QAction>("Lock1")->trigger(); }
    void Unlock(const QString& password)
    {
        TypeText(PasswordBox(), password);
        QTest::keyClick(PasswordBox(), Qt::Key_Return);
    }

    std::unique_ptr<FormFixture> fixture_;
    QByteArray fileBefore_;
};

TARNWICK_UI_TEST_MAIN(WindowLockTest)
#include "test_window_lock.moc"
