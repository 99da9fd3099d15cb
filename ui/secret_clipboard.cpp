#include "secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void CopySecretText(const QString& text)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QString::fromLatin1(kPasswordManagerHintType), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(mime);
}
