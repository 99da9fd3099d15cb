/*
 * Loads notes into an unwrapped plain-text editor, hands them back with CR LF breaks, and turns
 * focus and key events into one signal. The base class handles each event first, so listeners find
 * the editor up to date.
 */
#include "ui/notes_memo.h"

#include <QKeyEvent>
#include <QTextDocument>

NotesMemo::NotesMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void NotesMemo::SetNotes(const QString& notes)
{
    setPlainText(notes);
    document()->setModified(false);
}

QString NotesMemo::Notes() const
{
    // The raw text keeps characters such as no-break spaces that the plain text would replace.
    QString text = document()->toRawText();
    QString notes;
    notes.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text)
    {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator || ch == QLatin1Char('\n'))
            notes += QStringLiteral("\r\n");
        else
            notes += ch;
    }
    return notes;
}

void NotesMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Switching to another window also takes the focus away, but doesn't count as finishing.
    if (window()->isActiveWindow())
        emit editingDone();
}

void NotesMemo::keyReleaseEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    // A held key can send repeated releases; only the real one reports.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
        emit editingDone();
}
