/*
 * Builds the database menu and carries out the key change behind two of its items. Both items end
 * in ChangeKey and differ only in the form they ask for: the current one or the protected one.
 * ChangeKey collects the new password, lets the recovery writer finish, has the session's key
 * replaced and then reports the result. ShowDatabaseForm reads the form back from the session's
 * key, so the status panel and the menu follow the key itself and not the item that was clicked.
 */
#include "ui/Unit1.h"

#include "core/change_password.h"
#include "core/protected_form.h"
#include "ui/error_report.h"
#include "ui/file_form_panel.h"
#include "ui/messages.h"
#include "ui/password_change_dialog.h"
#include "ui/recovery_writer.h"
#include "ui/session_questions.h"
#include "ui_Unit1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

void TForm1::CreateDatabaseMenu()
{
    // After "Правка", which keeps its items as they are.
    QMenu* menu = ui->MainMenu1->addMenu(Messages::DatabaseMenu());
    menu->setObjectName(QStringLiteral("MenuItem2"));
    QAction* changePassword = menu->addAction(Messages::ChangePasswordMenuItem());
    changePassword->setObjectName(QStringLiteral("ChangePassword1"));
    connect(changePassword, &QAction::triggered, this,
            [this] { RunReportingErrors(this, [this] { ChangePassword1Click(); }); });
    // A legacy database is converted with a new password, as `tarnwick-cli protect` does.
    protectedForm_ = menu->addAction(Messages::ProtectedFormMenuItem());
    protectedForm_->setObjectName(QStringLiteral("ProtectedForm1"));
    protectedForm_->setEnabled(false); // until a legacy database is open
    connect(protectedForm_, &QAction::triggered, this,
            [this] { RunReportingErrors(this, [this] { ProtectedForm1Click(); }); });
    QAction* mergeWithFile = menu->addAction(Messages::MergeWithFileMenuItem());
    mergeWithFile->setObjectName(QStringLiteral("MergeWithFile1"));
    connect(mergeWithFile, &QAction::triggered, this,
            [this] { RunReportingErrors(this, [this] { MergeWithFile1Click(); }); });
    menu->addSeparator();
    QAction* lock = menu->addAction(Messages::LockMenuItem());
    lock->setObjectName(QStringLiteral("Lock1"));
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    lock->setShortcutContext(Qt::WindowShortcut);
    // Connected without the error-reporting wrapper: RequestLock is also the entry for timers and
    // the desktop, so it deals with errors itself.
    connect(lock, &QAction::triggered, this, &TForm1::RequestLock);
    QAction* preferences = menu->addAction(Messages::PreferencesMenuItem());
    preferences->setObjectName(QStringLiteral("Preferences1"));
    connect(preferences, &QAction::triggered, this,
            [this] { RunReportingErrors(this, [this] { Preferences1Click(); }); });
}

void TForm1::ShowDatabaseForm()
{
    ShowFileForm(FormPanel, session_.key().form());
    // After a legacy database is converted, the key's form is Protected and the item goes grey, so
    // it cannot be run twice.
    protectedForm_->setEnabled(session_.key().form() == DatabaseForm::Legacy);
}

void TForm1::ChangePassword1Click()
{
    ChangeKey(session_.key().form());
}

void TForm1::ProtectedForm1Click()
{
    ChangeKey(DatabaseForm::Protected);
}

void TForm1::ChangeKey(DatabaseForm form)
{
    // The menu exists before the database is opened, so an item may fire with no key to change.
    if (!session_.opened())
        return;
    TPasswordChangeDialog dialog(session_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A recovery write under way still uses the old key: it ends before the files are sealed again.
    recoveryWriter_->WriteNow();
    const auto overwriteChanged = [this] { return ConfirmOverwriteChangedFile(this, session_.db()); };
    // A view owns no characters: the dialog must stay in scope until the key change below is done.
    const std::string_view password = dialog.newPassword();
    // With a legacy database, the password item passes Legacy, which equals the current form, and
    // takes the first branch; the protected item passes Protected, which differs, and builds a new
    // protected key.
    const PasswordChange change =
        form == session_.key().form()
            ? ::ChangePassword(session_, password, overwriteChanged)
            : ChangeKeyAndReseal(session_, DatabaseKey(NewProtectedKey(password)), overwriteChanged);
    ShowDatabaseForm();
    // A declined change returns here, so neither archive warnings nor the success message appear.
    if (change.declined)
    {
        QMessageBox::information(this, Messages::ConfirmationCaption(), Messages::PasswordChangeDeclined());
        return;
    }
    for (const RemovedArchive& archive : change.removedArchives)
        QMessageBox::warning(this, Messages::ErrorCaption(),
                             Messages::BackupArchiveNotResealed(archive.path, archive.reason, archive.removed));
    ui->StatusBar1->showMessage(Messages::PasswordChanged(change.resealedArchives));
}
