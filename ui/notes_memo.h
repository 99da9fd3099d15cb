#pragma once

#include <QPlainTextEdit>

// The notes editor. Reports that editing is done when it loses the focus while its window is
// active, and at every release of Return or Enter inside it.
class NotesMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit NotesMemo(QWidget* parent = nullptr);

    // Shows a section's notes; the document counts as unchanged afterwards.
    void SetNotes(const QString& notes);
    // The text with CR LF line breaks, every character as typed.
    QString Notes() const;

signals:
    void editingDone();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
