/*
 * Drives the real main window from tests: writes its settings and database into a temporary
 * directory, starts it, answers its modal dialogs and reads the files back. A modal dialog blocks
 * the code that opens it, so each answer is queued beforehand on a polling timer that runs inside
 * the dialog's own event loop. The fixture keeps the session apart from the window built on it, so
 * the session can still be inspected after the window closes. The checks in these helpers leave
 * only the helper when they fail, not the calling test.
 */
#include "form_fixture.h"

#include "database_reading.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// An answer left unused keeps waiting and goes to whichever modal opens next, so queue one only
// when a dialog will follow.
void AnswerNextModal(std::function<void(QWidget* dialog)> answer)
{
    // Poll until the dialog is really up: exec() starts its own loop after this timer is queued.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before answering, because the answer may run an event loop itself and the timer
        // would then fire on the same dialog again.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

void PressMessageBoxButton(QWidget* dialog, int standardButton)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY2(box, "the open dialog is not a message box");
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    QVERIFY2(button, "the message box lacks that button");
    button->click();
}

void TypeText(QWidget* target, const QString& text)
{
    // The text of the event carries the character, so Cyrillic letters need no key code of their
    // own.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void EnterPassword(QWidget* passwordDialog, const QString& password)
{
    if (qobject_cast<QMessageBox*>(passwordDialog))
    {
        // The database named by the settings is not there yet: create it, then give its password.
        PressMessageBoxButton(passwordDialog, QMessageBox::Yes);
        // The password dialog opens only after this call has returned to the event loop, so the
        // same function is queued again to answer it.
        AnswerNextModal([password](QWidget* dialog) { EnterPassword(dialog, password); });
        return;
    }
    auto* edit = passwordDialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* ok = passwordDialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY2(edit && ok, "not the password dialog");
    edit->setText(password);
    // The repeated request is recognised by the title of this same dialog, which is still visible
    // after OK.
    ok->click();
    // A new database asks for the same password once more.
    if (passwordDialog->isVisible() && passwordDialog->windowTitle() == QStringLiteral("Повторите пароль"))
    {
        edit->setText(password);
        ok->click();
    }
}

FormFixture::FormFixture() : session_(std::make_unique<Session>())
{
    QVERIFY(dir_.isValid());
}

std::string FormFixture::exeDir() const
{
    return dir_.path().toStdString() + "/";
}

std::string FormFixture::databasePath() const
{
    return exeDir() + "base.twk";
}

void FormFixture::WriteDatabase(const tkarts& karts)
{
    SaveDatabase(karts, SplitDatabasePath(databasePath()), DeriveCipherKey(kPassword));
    WriteSettingsOnly();
}

void FormFixture::WriteOneSectionDatabase()
{
    tkarts karts;
    AddSection(karts, 0);
    WriteDatabase(karts);
}

void FormFixture::WriteSettingsOnly(const WindowSizes& sizes)
{
    WriteSettings(exeDir(), SplitDatabasePath(databasePath()), sizes);
}

TForm1& FormFixture::Start(const QString& password, std::function<void(QWidget* dialog)> afterPassword)
{
    // Queued before the window is built, since the start-up blocks once the password dialog is
    // open.
    AnswerNextModal([password, afterPassword = std::move(afterPassword)](QWidget* dialog) {
        if (afterPassword)
            AnswerNextModal(afterPassword);
        EnterPassword(dialog, password);
    });
    form_ = std::make_unique<TForm1>(*session_, exeDir());
    form_->show();
    // A window that stays inactive is only reported; the test goes on.
    if (!QTest::qWaitForWindowActive(form_.get()))
        qWarning("the main window did not become active");
    return *form_;
}

TForm1& FormFixture::StartWithOneSection()
{
    WriteOneSectionDatabase();
    return Start();
}

void FormFixture::Close()
{
    if (form_)
        form_->close();
    form_.reset();
}

void FormFixture::Abandon()
{
    // The window was built with a reference to the session, so it has to go before the session is
    // replaced.
    form_.reset();
    session_ = std::make_unique<Session>();
}

tkarts FormFixture::ReadBack() const
{
    const OpenedLines opened = OpenDatabaseLines(kPassword, databasePath());
    // QVERIFY returns without a value and cannot be used here, so a file that does not open ends
    // the whole run.
    if (opened.result != OpenResult::Accepted)
        qFatal("the database file does not open with its password");
    tkarts karts;
    LinesToStore(opened.lines, karts);
    return karts;
}

#include <QFile>

QByteArray ReadFileBytes(const std::string& path)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Reading an empty file may give a null array; it is made empty but not null, because null
    // stands for a file that could not be opened.
    return bytes.isNull() ? QByteArray("") : bytes;
}

void WriteFileBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

WindowSizes ReadSettingsSizes(const std::string& exeDir, DatabasePath* db)
{
    WindowSizes sizes{};
    DatabasePath read;
    // Any size that is not reported stays 0 from the initialisation above.
    ReadSettings(exeDir, read,
                 [&sizes](int index, std::int32_t value) { sizes[static_cast<std::size_t>(index)] = value; });
    if (db)
        *db = read;
    return sizes;
}

void ExpectMessageBox(QWidget* dialog, const QString& caption, const QString& text, int button)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY2(box, "the open dialog is not a message box");
    // Text and title are copied before the click, which closes the box, and compared after it, so
    // a mismatch does not leave the box open.
    const QString shown = box->text();
    const QString title = box->windowTitle();
    PressMessageBoxButton(dialog, button);
    QCOMPARE(title, caption);
    QVERIFY2(shown.startsWith(text), qPrintable(shown));
}
