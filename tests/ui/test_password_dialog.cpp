/*
 * Runs the password dialog against a session whose database file exists, is absent or cannot be
 * read. Since exec returns only when the dialog closes, each test that calls it first hands its
 * user steps to AnswerNextModal, which plays them once the dialog is open. Checks on the result,
 * the session's key and its modified state follow after exec. The init slot points the session at
 * a written database, and the tests for a new database then redirect it to a path where no file
 * exists.
 */
#include "core/change_password.h"
#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "form_fixture.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kWrong = QStringLiteral("Неверный пароль или файл повреждён");

QLineEdit* PasswordBox(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
}

// Finds the button by its object name, so the name given must be one the dialog really sets;
// otherwise the result is null.
QPushButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// One way of using the dialog: what the user does once it is open.
using Steps = std::function<void(QWidget* dialog)>;

// The box keeps its text after a wrong password, so it is cleared first; without that, a second
// try would be typed onto the first.
void TypeAndPressOk(QWidget* dialog, const QString& password)
{
    PasswordBox(dialog)->clear();
    TypeText(PasswordBox(dialog), password);
    Button(dialog, "BitBtn1")->click();
}
} // namespace

// Lets a Steps value travel through the test table, which holds its cells as QVariant. The macro
// has to stand outside the namespace and before the first column of this type.
Q_DECLARE_METATYPE(Steps)

class PasswordDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // The database is written before the session receives its path, so a dialog opened next finds
    // an existing file and asks for its password.
    void init()
    {
        fixture_ = std::make_unique<FormFixture>();
        fixture_->WriteOneSectionDatabase();
        session_ = std::make_unique<Session>();
        session_->SetDatabase(SplitDatabasePath(fixture_->databasePath()));
    }

    // The session goes first, while the fixture whose database it points at still exists.
    void cleanup()
    {
        session_.reset();
        fixture_.reset();
    }

    void looksAsDesigned()
    {
        TForm2 dialog(*session_);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Введите пароль"));
        QCOMPARE(PasswordBox(&dialog)->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.height(), 78);
        QVERIFY(dialog.width() >= 169);
        // The longer title, in bold, fits beside a window manager's icon and three buttons.
        QFont bold = dialog.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // Reserves four squares, each as wide as the line height plus 8 pixels, beside the bold
        // title. With a line height of 16 that is 4 * 24 = 96 pixels on top of the text's width.
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Повторите пароль")) + 4 * (metrics.height() + 8) <
                dialog.width());
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        for (const Qt::WindowType icon :
             {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
            QVERIFY(!flags.testFlag(icon));
        QVERIFY(Button(&dialog, "BitBtn1")->isDefault());
        QCOMPARE(PasswordBox(&dialog)->geometry(), QRect(8, 8, dialog.width() - 16, 23));
        // The buttons are placed from the right edge. At a width of 169, Cancel starts at 169 - 8
        // - 75 = 86 and OK 80 pixels further left at 6, which leaves a gap of 5 between them.
        const QRect cancel(dialog.width() - 8 - 75, 40, 75, 30);
        QCOMPARE(Button(&dialog, "BitBtn2")->geometry(), cancel);
        QCOMPARE(Button(&dialog, "BitBtn1")->geometry(), cancel.translated(-80, 0));
        QCOMPARE(Button(&dialog, "BitBtn2")->text(), QStringLiteral("Отмена"));
        dialog.show();
        // The application has no focus widget until one of its windows is active, so the wait must
        // come before the focus check.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), PasswordBox(&dialog));
    }

    // Each row gives the steps, the dialog's result and whether the session ends up with the key
    // of the right password. The lambdas capture the password by value, because they run after
    // this function has returned.
    void endings_data()
    {
        const QString right = QString::fromUtf8(FormFixture::kPassword);
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("keyDerived");
        QTest::newRow("right password, OK button")
            << Steps([right](QWidget* d) { TypeAndPressOk(d, right); }) << int(QDialog::Accepted) << true;
        QTest::newRow("Enter in the box acts as OK") << Steps([right](QWidget* d) {
            TypeText(PasswordBox(d), right);
            QTest::keyClick(PasswordBox(d), Qt::Key_Return);
        }) << int(QDialog::Accepted) << true;
        QTest::newRow("Cancel button") << Steps([right](QWidget* d) {
            TypeText(PasswordBox(d), right);
            Button(d, "BitBtn2")->click();
        }) << int(QDialog::Rejected) << false;
        QTest::newRow("Escape") << Steps([](QWidget* d) { QTest::keyClick(PasswordBox(d), Qt::Key_Escape); })
                                << int(QDialog::Rejected) << false;
        QTest::newRow("close request") << Steps([](QWidget* d) { d->close(); }) << int(QDialog::Rejected) << false;
        QTest::newRow("empty password does nothing, then Escape") << Steps([](QWidget* d) {
            Button(d, "BitBtn1")->click();
            QTest::keyClick(PasswordBox(d), Qt::Key_Return);
            QVERIFY(d->isVisible());
            // An empty password must not bring up an error either: the active modal window is
            // either none or the dialog itself, not a message box.
            QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == d);
            QTest::keyClick(PasswordBox(d), Qt::Key_Escape);
        }) << int(QDialog::Rejected) << false;
        QTest::newRow("wrong twice, then right") << Steps([right](QWidget* d) {
            for (const QString& wrong : {QStringLiteral("неверный"), QStringLiteral("wrong-2")})
            {
                // The answer is queued before OK is pressed, because the press does not return
                // until the message box has been closed.
                AnswerNextModal(
                    [](QWidget* box) { ExpectMessageBox(box, QStringLiteral("Ошибка"), kWrong, QMessageBox::Ok); });
                TypeAndPressOk(d, wrong);
                // The text stays for another try.
                QCOMPARE(PasswordBox(d)->text(), wrong);
                QVERIFY(d->isVisible());
            }
            // Succeeds on the same dialog after two failures, so a wrong password leaves nothing
            // behind that blocks a later right one.
            TypeAndPressOk(d, right);
        }) << int(QDialog::Accepted) << true;
    }

    void endings()
    {
        QFETCH(Steps, steps);
        QFETCH(int, result);
        QFETCH(bool, keyDerived);
        TForm2 dialog(*session_);
        AnswerNextModal(steps);
        QCOMPARE(dialog.exec(), result);
        // Checks both ways: the rows that end in rejection must leave the session without the
        // right key.
        QCOMPARE(session_->key() == DeriveCipherKey(FormFixture::kPassword), keyDerived);
        // Opening an existing database, or giving up, changes nothing that would need saving.
        QVERIFY(!session_->modified());
    }

    // No file yet: any non-empty password is the new database's, typed twice; a mismatch starts over.
    void newDatabasePasswordIsTypedTwice()
    {
        // With no file at this path, the dialog takes the entry as the password of a new database.
        session_->SetDatabase(SplitDatabasePath(fixture_->exeDir() + "absent.twk"));
        TForm2 dialog(*session_);
        AnswerNextModal([](QWidget* d) {
            // The first entry is only remembered: the dialog stays open, changes its title and
            // empties the box for the repeat.
            TypeAndPressOk(d, QStringLiteral("новый"));
            QCOMPARE(d->windowTitle(), QStringLiteral("Повторите пароль"));
            QCOMPARE(PasswordBox(d)->text(), QString());
            AnswerNextModal([](QWidget* box) {
                ExpectMessageBox(box, QStringLiteral("Ошибка"), QStringLiteral("Пароли не совпадают"), QMessageBox::Ok);
            });
            // Differs from the first entry in its last letter alone. The mismatch returns the
            // dialog to its first step and drops the remembered password, which is why the next
            // one is typed twice again.
            TypeAndPressOk(d, QStringLiteral("новыи"));
            QVERIFY(d->isVisible());
            QCOMPARE(d->windowTitle(), QStringLiteral("Введите пароль"));
            QCOMPARE(PasswordBox(d)->text(), QString());

            TypeAndPressOk(d, QStringLiteral("другой"));
            TypeAndPressOk(d, QStringLiteral("другой"));
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Unlike opening an existing file, choosing a password for a new database marks the
        // session as modified.
        QVERIFY(session_->modified());
        // The box for the protected form was not touched, so this is also the check of the
        // default.
        QCOMPARE(session_->key().form(), DatabaseForm::Protected);
        QVERIFY(IsCurrentPassword(*session_, "другой"));
    }

    // The second entry of a new database's password offers the protected form, ticked.
    void newDatabaseMayBeProtected_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("left ticked: protected form") << true;
        QTest::newRow("unticked: legacy form") << false;
    }

    void newDatabaseMayBeProtected()
    {
        QFETCH(bool, tick);
        session_->SetDatabase(SplitDatabasePath(fixture_->exeDir() + "absent.twk"));
        TForm2 dialog(*session_);
        // The box exists as soon as the dialog is built but stays hidden until the first entry, so
        // it can be looked up before exec.
        auto* choice = dialog.findChild<QCheckBox*>(QStringLiteral("ProtectedFormBox"));
        QVERIFY(choice);
        AnswerNextModal([&](QWidget* d) {
            QVERIFY(!choice->isVisible());
            TypeAndPressOk(d, QStringLiteral("новый"));
            QVERIFY(choice->isVisible() && choice->isChecked());
            QVERIFY(choice->toolTip().contains(QStringLiteral("только для программ, которые знают лишь его")));
            // The dialog has to make room once the box appears: the buttons move below it and must
            // still lie inside the window.
            QVERIFY(Button(d, "BitBtn1")->geometry().top() > choice->geometry().bottom());
            QVERIFY(d->rect().contains(Button(d, "BitBtn1")->geometry()));
            choice->setChecked(tick);
            TypeAndPressOk(d, QStringLiteral("новый"));
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(session_->key().form(), tick ? DatabaseForm::Protected : DatabaseForm::Legacy);
        // A legacy key equals the one made from the password's cipher key alone; a protected key
        // must not.
        QCOMPARE(session_->key() == DatabaseKey(DeriveCipherKey("новый")), !tick);
        // Whatever the form, the key writes a file that it opens again.
        tlines lines{"0"};
        // The header lines are added only for writing. The body read back below no longer has
        // them, so it is compared with the single line "0".
        AddHeaderLines(lines);
        WriteDatabaseText(session_->db().dbPath, lines, session_->key());
        PlainBody body;
        QVERIFY(ReadDatabaseWithKey(session_->db().dbPath, session_->key(), body));
        QCOMPARE(SplitLines(body.text()), tlines{"0"});
    }

    // An error while the file is read is reported, and the dialog stays for another try.
    void unreadableFileIsReportedAndTheDialogStays()
    {
        const QString path = QFile::decodeName(QByteArray::fromStdString(fixture_->databasePath()));
        QVERIFY(QFile::remove(path));
        // A folder in the file's place makes reading fail with a system error, even for a user
        // whom file permissions would not stop.
        QVERIFY(QDir().mkdir(path));
        TForm2 dialog(*session_);
        QString reported;
        AnswerNextModal([&](QWidget* d) {
            // Nested in the same way as the dialog's own steps: the answer to the message box must
            // be waiting before Return sets off the read. The text is kept in a variable outside
            // exec and checked once the dialog has closed.
            AnswerNextModal([&](QWidget* box) {
                reported = qobject_cast<QMessageBox*>(box)->text();
                PressMessageBoxButton(box, QMessageBox::Ok);
            });
            TypeText(PasswordBox(d), QStringLiteral("пароль"));
            QTest::keyClick(PasswordBox(d), Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(PasswordBox(d)->text(), QStringLiteral("пароль"));
            Button(d, "BitBtn2")->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Only the beginning is compared, because the system's reason follows it in the wording of
        // the current locale.
        QVERIFY2(reported.startsWith(QStringLiteral("Не удалось прочитать файл базы «%1»: ").arg(path)),
                 qPrintable(reported));
    }

private:
    std::unique_ptr<FormFixture> fixture_;
    std::unique_ptr<Session> session_;
};

TARNWICK_UI_TEST_MAIN(PasswordDialogTest)
#include "test_password_dialog.moc"
