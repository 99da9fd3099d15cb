#pragma once

#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/error_report.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

// Answers the next modal dialog (password, file, message box) once it is open: queue this right
// before the call that opens it.
void AnswerNextModal(std::function<void(QWidget* dialog)> answer);
// Clicks the button of the open message box with the given role, or types into the password dialog.
void PressMessageBoxButton(QWidget* dialog, int standardButton);
// Answers the start-up as a user would: a database not there yet is confirmed (Yes) and its password
// typed twice; an existing one gets the password once.
void EnterPassword(QWidget* passwordDialog, const QString& password);
void TypeText(QWidget* target, const QString& text);

// A temporary program directory holding a settings file and, when asked, a database file.
// Start() runs the real start-up of the main window on it, answering the password dialog.
class FormFixture
{
public:
    static constexpr const char* kPassword = "секрет-1";

    FormFixture();

    std::string exeDir() const;
    std::string databasePath() const;
    // Writes the database file with kPassword, and a settings file pointing at it.
    void WriteDatabase(const tkarts& karts);
    // A settings file pointing at the database path, without creating the database.
    void WriteSettingsOnly(const WindowSizes& sizes = kDefaultSizes);
    // WriteDatabase() of a store holding one new top-level section.
    void WriteOneSectionDatabase();

    // Runs the start-up; the password dialog gets `password` and OK.
    // `afterPassword`, when given, answers the dialog that follows the password dialog.
    TForm1& Start(const QString& password = QString::fromUtf8(kPassword),
                  std::function<void(QWidget* dialog)> afterPassword = nullptr);
    // WriteOneSectionDatabase(), then Start() with kPassword: the window open on a database in use.
    TForm1& StartWithOneSection();
    // Closes the window as a user would (runs the exit work) and forgets it.
    void Close();
    // Drops the window and the program's data without the exit work, as a crash would; Start() may follow.
    void Abandon();
    // Reads the database file back with kPassword.
    tkarts ReadBack() const;

    TForm1& form() { return *form_; }
    Session& session() { return *session_; }

    template <typename T> T* find(const char* objectName)
    {
        return form_->findChild<T*>(QString::fromLatin1(objectName));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TForm1> form_;
};

// Tests run inside the program's own application object, so escaping exceptions are reported as in the program.
#define TARNWICK_UI_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// --- files and dialogs for the start-up and exit tests ---
// The whole file, or a null QByteArray when there is none.
QByteArray ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const QByteArray& bytes);
// The five sizes of the settings file in `exeDir` (and its path in `db`).
WindowSizes ReadSettingsSizes(const std::string& exeDir, DatabasePath* db = nullptr);
// Checks that `dialog` is a message box with this caption and text (`text` may be a prefix), then presses `button`.
void ExpectMessageBox(QWidget* dialog, const QString& caption, const QString& text, int button);
