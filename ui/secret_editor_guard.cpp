/*
 * Compares the text of a clipboard change with the watched editor's selection; a match is cleared
 * from the primary selection, or replaced on the clipboard by SecretClipboard's marked copy.
 */
#include "ui/secret_editor_guard.h"

#include "ui/secret_clipboard.h"

#include <QGuiApplication>
#include <QMimeData>

SecretEditorGuard::SecretEditorGuard(SecretClipboard& clipboard, QObject* parent)
    : QObject(parent), clipboard_(clipboard)
{
    // Handled as the editor writes, before this program answers any other program's request for it.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &SecretEditorGuard::ClipboardChanged);
}

void SecretEditorGuard::Watch(QLineEdit* editor)
{
    editor_ = editor;
}

void SecretEditorGuard::ClipboardChanged(QClipboard::Mode mode)
{
    if (!editor_ || !editor_->hasSelectedText())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData(mode);
    if (!mime || mime->text() != editor_->selectedText())
        return;
    // Both calls change the clipboard and so come back here: a cleared selection no longer matches
    // the text, and the marked copy is stopped by its hint type, so neither loops.
    if (mode == QClipboard::Selection)
        clipboard->clear(QClipboard::Selection);
    else if (mode == QClipboard::Clipboard && !mime->hasFormat(QString::fromLatin1(kPasswordManagerHintType)))
        clipboard_.Copy(editor_->selectedText());
}
