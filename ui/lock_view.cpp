#include "ui/lock_view.h"

#include "ui/asterisk_echo_style.h"
#include "ui/error_report.h"
#include "ui/messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <openssl/crypto.h>

LockView::LockView(Unlock unlock, QWidget* parent) : QWidget(parent), unlock_(std::move(unlock))
{
    setObjectName(QStringLiteral("LockView"));
    databaseName_ = new QLabel(this);
    databaseName_->setObjectName(QStringLiteral("LockedDatabaseName"));
    databaseName_->setAlignment(Qt::AlignCenter);
    QFont bold = databaseName_->font();
    bold.setBold(true);
    databaseName_->setFont(bold);
    auto* prompt = new QLabel(Messages::UnlockPrompt(), this);
    prompt->setAlignment(Qt::AlignCenter);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("UnlockPasswordEdit"));
    password_->setEchoMode(QLineEdit::Password);
    auto* echoStyle = new AsteriskEchoStyle;
    echoStyle->setParent(password_);
    password_->setStyle(echoStyle);
    password_->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    prompt->setBuddy(password_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("UnlockMessage"));
    message_->setAlignment(Qt::AlignCenter);
    auto* unlockButton = new QPushButton(Messages::UnlockButton(), this);
    unlockButton->setObjectName(QStringLiteral("UnlockButton"));

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(databaseName_);
    column->addWidget(prompt);
    column->addWidget(password_, 0, Qt::AlignHCenter);
    column->addWidget(unlockButton, 0, Qt::AlignHCenter);
    column->addWidget(message_);
    column->addStretch();

    connect(password_, &QLineEdit::returnPressed, this, &LockView::TryPassword);
    connect(unlockButton, &QPushButton::clicked, this, &LockView::TryPassword);
}

void LockView::Prepare(const QString& databaseName)
{
    databaseName_->setText(databaseName);
    password_->setText(QString()); // unlike clear(), leaves no undo history behind
    message_->clear();
    password_->setFocus();
}

void LockView::TryPassword()
{
    QByteArray password = password_->text().toUtf8();
    const auto wipe =
        qScopeGuard([&password] { OPENSSL_cleanse(password.data(), static_cast<std::size_t>(password.size())); });
    // Whatever comes of it, the typed password leaves the box and its undo history.
    password_->setText(QString());
    bool answered = false;
    bool unlocked = false;
    RunReportingErrors(this, [&] {
        unlocked = unlock_(std::string_view(password.constData(), static_cast<std::size_t>(password.size())));
        answered = true;
    });
    if (answered && !unlocked)
    {
        message_->setText(Messages::WrongPasswordOrDamagedFile());
        password_->setFocus();
    }
}
