#include "ui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalBlocker>

SecretClipboard::SecretClipboard(QObject* parent) : QObject(parent), forgetTimer_(this)
{
    forgetTimer_.setSingleShot(true);
    forgetTimer_.setInterval(kForgetDelay);
    connect(&forgetTimer_, &QTimer::timeout, this, &SecretClipboard::ForgetNow);
}

SecretClipboard::~SecretClipboard()
{
    // Gone with the main window, before the application hands the clipboard to a clipboard manager.
    // The window's other parts are being torn down around it: none of them is told of the change.
    const QSignalBlocker quiet(QGuiApplication::clipboard());
    ForgetNow();
}

void SecretClipboard::SetForgetDelay(std::chrono::milliseconds delay)
{
    forgetTimer_.setInterval(delay);
}

void SecretClipboard::Copy(const QString& text)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QString::fromLatin1(kPasswordManagerHintType), QByteArrayLiteral("secret"));
    copy_ = mime;
    QGuiApplication::clipboard()->setMimeData(mime);
    forgetTimer_.start();
}

bool SecretClipboard::HoldsItsCopy() const
{
    return copy_ && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == copy_;
}

void SecretClipboard::ForgetNow()
{
    forgetTimer_.stop();
    if (HoldsItsCopy())
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    copy_.clear();
}
