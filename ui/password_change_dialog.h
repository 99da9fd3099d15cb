#pragma once

#include <QByteArray>
#include <QDialog>
#include <string_view>

class QLineEdit;
class Session;

// Asks for the current password, checked against the open session's key without touching it, then for
// the new one twice ("Повторите пароль"), since a typo would lock the user out of everything stored.
// Accepted once both entries of the new password match; the caller then changes the password.
class TPasswordChangeDialog : public QDialog
{
    Q_OBJECT

public:
    // `session` must outlive the dialog.
    TPasswordChangeDialog(const Session& session, QWidget* parent = nullptr);
    ~TPasswordChangeDialog() override;

    // The new password once the dialog is accepted, empty before; wiped with the dialog.
    std::string_view newPassword() const;

    // OK: takes the entry for the step the dialog is at.
    void BitBtn1Click();

private:
    enum class Step
    {
        Current,
        New,
        Repeat,
    };
    void GoTo(Step step);
    void Forget(QByteArray& secret);

    const Session& session_;
    Step step_ = Step::Current;
    QLineEdit* Edit1 = nullptr;
    QByteArray newPassword_;
};
