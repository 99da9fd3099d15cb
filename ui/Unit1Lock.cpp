#include "ui/Unit1.h"

#include "ui/card_model.h"
#include "ui/error_report.h"
#include "ui/find_bar.h"
#include "ui/idle_watch.h"
#include "ui/lock_view.h"
#include "ui/messages.h"
#include "ui/preferences_dialog.h"
#include "ui/recovery_writer.h"
#include "ui/screen_lock_watch.h"
#include "ui/section_tree_model.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

namespace {
// How soon a lock put off by an open dialog tries again.
constexpr int kLockRetryMilliseconds = 100;
} // namespace

void TForm1::CreateLockView()
{
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    pages_->addWidget(takeCentralWidget());
    lockView_ = new LockView([this](std::string_view password) { return UnlockWindow(password); }, pages_);
    pages_->addWidget(lockView_);
    setCentralWidget(pages_);
}

void TForm1::WatchForAbsence()
{
    try
    {
        preferences_ = ReadPreferences(settingsDir_);
    }
    catch (const std::exception& error)
    {
        // The window still locks, after the default time.
        QMessageBox::warning(this, Messages::ErrorCaption(), Messages::ErrorText(error));
    }
    idleWatch_ = new IdleWatch(this);
    idleWatch_->setObjectName(QStringLiteral("IdleWatch1"));
    connect(idleWatch_, &IdleWatch::idle, this, &TForm1::RequestLock);
    ApplyPreferences();
    // A desktop may report one screen lock more than once; locking a locked window does nothing.
    connect(new ScreenLockWatch(this), &ScreenLockWatch::screenLocked, this, [this] {
        if (preferences_.lockWithScreen)
            RequestLock();
    });
}

void TForm1::ApplyPreferences()
{
    if (idleWatch_ && !session_.locked())
        idleWatch_->SetTimeout(std::chrono::minutes(preferences_.idleMinutes));
}

void TForm1::Preferences1Click()
{
    PreferencesDialog dialog(preferences_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WritePreferences(settingsDir_, dialog.chosen());
    preferences_ = dialog.chosen();
    ApplyPreferences();
}

void TForm1::RequestLock()
{
    RunReportingErrors(this, [this] { Lock1Click(); });
}

void TForm1::Lock1Click()
{
    if (session_.locked() || !session_.opened() || !isEnabled() || !exitWorkAttached_)
        return;
    // A dialog or a menu may be open in the middle of work on the store (the exit's question inside the
    // save, say): it is cancelled, and the lock waits until that work has run to its end.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
    {
        CancelOpenDialogs();
        QTimer::singleShot(kLockRetryMilliseconds, this, &TForm1::RequestLock);
        return;
    }
    CommitOpenEdits();
    const std::int32_t selected = SelectedSectionId();
    findBar_->Forget();
    ui->StringGrid1->Card()->Clear(); // before the section it shows goes with the store
    recoveryWriter_->Stop();          // the lock writes the file itself, and nothing may overwrite it meanwhile
    try
    {
        session_.Lock();
    }
    catch (const std::exception& error)
    {
        recoveryWriter_->Resume(session_.modified());
        TreeView1SelectionChanged(); // the card again
        QMessageBox::critical(this, Messages::ErrorCaption(), Messages::NotLocked(Messages::ErrorText(error)));
        return;
    }
    // From here on the window shows nothing of the store, whatever may fail below.
    selectedBeforeLock_ = selected;
    idleWatch_->SetTimeout(std::chrono::milliseconds(0)); // typing the password is no sign of the user
    HideCommandsForLock();
    lockView_->Prepare(QFile::decodeName(QByteArray::fromStdString(session_.db().dbName)));
    pages_->setCurrentWidget(lockView_);
    ForgetShownStore();
}

void TForm1::CancelOpenDialogs()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QDialog* dialog : findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
    // A dialog with no parent (none of ours has one, but Qt's may) is not among the children.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible())
        dialog->reject();
}

void TForm1::ForgetShownStore()
{
    RebuildTree(); // of the emptied store
    ui->Memo1->SetNotes({});
    ui->StringGrid1->ForgetCopiedValue();
}

void TForm1::HideCommandsForLock()
{
    // Hidden, the menus take no shortcuts either.
    menuBar()->hide();
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    {
        if (bar->isVisible())
        {
            barsHiddenByLock_ << bar;
            bar->hide();
        }
    }
}

void TForm1::ShowCommandsAfterLock()
{
    menuBar()->show();
    for (QToolBar* bar : std::as_const(barsHiddenByLock_))
        bar->show();
    barsHiddenByLock_.clear();
}

bool TForm1::UnlockWindow(std::string_view password)
{
    const UnlockOutcome outcome = session_.Unlock(password);
    if (outcome == UnlockOutcome::Rejected)
        return false;
    RebuildTree();
    const QModelIndex selected = ui->TreeView1->sections()->NodeOfId(selectedBeforeLock_);
    if (selected.isValid())
        ui->TreeView1->setCurrentIndex(selected);
    pages_->setCurrentIndex(0);
    ShowCommandsAfterLock();
    ui->TreeView1->setFocus();
    recoveryWriter_->Resume(false); // the file holds every change made before the lock
    ApplyPreferences();
    if (outcome == UnlockOutcome::ChangesLost)
    {
        StatusPanel0->clear();
        QMessageBox::warning(this, Messages::ErrorCaption(), Messages::ChangesLostWhileLocked());
    }
    return true;
}
