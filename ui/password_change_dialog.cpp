/*
 * Leads one password box through three steps: current password, new password, repeat. Each OK
 * takes the entry as UTF-8 bytes and either moves on through GoTo, stays, or goes back to the
 * second step when the two new entries differ. The first new entry waits in newPassword_ until the
 * repeat confirms it, and the caller reads it from there before the dialog is destroyed.
 */
#include "ui/password_change_dialog.h"

#include "core/change_password.h"
#include "ui/asterisk_echo_style.h"
#include "ui/error_report.h"
#include "ui/messages.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <openssl/crypto.h>

namespace {
// Only a view: it is valid while the byte array lives and is not changed.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
} // namespace

TPasswordChangeDialog::TPasswordChangeDialog(const Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), session_(session)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    auto* layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    auto* echoStyle = new AsteriskEchoStyle;
    // setStyle does not take ownership, so the box is made the style's parent and deletes it.
    echoStyle->setParent(Edit1);
    Edit1->setStyle(echoStyle);
    layout->addWidget(Edit1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);
    // OK moves on only once the entry was taken; Cancel, Escape and a close request reject.
    connect(ok, &QPushButton::clicked, this, [this] { RunReportingErrors(this, [this] { BitBtn1Click(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(360);
    GoTo(Step::Current);
}

TPasswordChangeDialog::~TPasswordChangeDialog()
{
    Forget(newPassword_);
}

std::string_view TPasswordChangeDialog::newPassword() const
{
    return result() == QDialog::Accepted ? View(newPassword_) : std::string_view();
}

void TPasswordChangeDialog::BitBtn1Click()
{
    QByteArray entry = Edit1->text().toUtf8();
    // Runs on every way out, including the early returns and an exception from the password check.
    const auto wipe = qScopeGuard([this, &entry] { Forget(entry); });
    if (entry.isEmpty())
        return; // as in the password dialog, an empty entry is ignored
    switch (step_)
    {
    case Step::Current:
        if (!IsCurrentPassword(session_, View(entry)))
        {
            // The text stays for another try, as in the password dialog.
            QMessageBox::critical(this, Messages::ErrorCaption(), Messages::WrongPasswordOrDamagedFile());
            return;
        }
        GoTo(Step::New);
        return;
    case Step::New:
        // Swapped, not copied: a copy would share its bytes with `entry`, which the guard is about
        // to wipe. newPassword_ is empty at this step, so `entry` is left with nothing.
        newPassword_.swap(entry);
        GoTo(Step::Repeat);
        return;
    case Step::Repeat:
        if (entry != newPassword_)
        {
            // Both entries are dropped, since either may hold the typo.
            Forget(newPassword_);
            QMessageBox::critical(this, Messages::ErrorCaption(), Messages::PasswordsDiffer());
            GoTo(Step::New);
            return;
        }
        accept();
        return;
    }
}

void TPasswordChangeDialog::GoTo(Step step)
{
    step_ = step;
    setWindowTitle(step == Step::Current ? Messages::CurrentPasswordTitle()
                   : step == Step::New   ? Messages::NewPasswordTitle()
                                         : Messages::RepeatPasswordTitle());
    Edit1->clear();
    Edit1->setFocus();
}

void TPasswordChangeDialog::Forget(QByteArray& secret)
{
    // Wipes before clear() lets the buffer go, with a call the compiler won't drop as a dead
    // write. The array must not share its data: data() would detach it, and only the new copy
    // would be wiped.
    OPENSSL_cleanse(secret.data(), static_cast<std::size_t>(secret.size()));
    secret.clear();
}
