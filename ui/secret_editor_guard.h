#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

class SecretClipboard;

// Watches the cell editor of a hidden value. Text copied or cut from it (keys, context menu or the
// window's edit menu) reaches the clipboard only as a marked copy that is forgotten again; and the
// X11 primary selection, which the editor fills by itself when text in it is selected with the
// mouse, is cleared at once while it holds text from that editor, so a middle click elsewhere
// cannot paste the secret.
class SecretEditorGuard : public QObject
{
    Q_OBJECT

public:
    SecretEditorGuard(SecretClipboard& clipboard, QObject* parent);

    // The editor to watch from now on; null when no hidden value is being edited.
    void Watch(QLineEdit* editor);

private:
    void ClipboardChanged(QClipboard::Mode mode);

    SecretClipboard& clipboard_;
    QPointer<QLineEdit> editor_;
};
