#include "ui/edit_actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
bool ClipboardHasText()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasText() && !mime->text().isEmpty();
}

// A password box never hands its text out, so copy and cut have nothing to act on there.
bool ShowsItsText(const QLineEdit& line)
{
    return line.echoMode() == QLineEdit::Normal;
}
} // namespace

EditActions::EditActions(const EditActionSet& actions, QWidget* window) : QObject(window), actions_(actions)
{
    // An action with nothing to act on is disabled and lets its key through, so Del or Ctrl+C in the
    // tree or the grid still reach them; a text control takes its own standard keys first.
    for (QAction* action :
         {actions_.cut, actions_.copy, actions_.paste, actions_.selectAll, actions_.undo, actions_.deleteSelection})
    {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(action);
    }
    connect(actions_.cut, &QAction::triggered, this, &EditActions::Cut);
    connect(actions_.copy, &QAction::triggered, this, &EditActions::Copy);
    connect(actions_.paste, &QAction::triggered, this, &EditActions::Paste);
    connect(actions_.selectAll, &QAction::triggered, this, &EditActions::SelectAll);
    connect(actions_.undo, &QAction::triggered, this, &EditActions::Undo);
    connect(actions_.deleteSelection, &QAction::triggered, this, &EditActions::DeleteSelection);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditActions::Update);
    FollowFocus(QApplication::focusWidget());
}

void EditActions::FollowFocus(QWidget* now)
{
    for (const auto& connection : std::as_const(editorSignals_))
        disconnect(connection);
    editorSignals_.clear();
    line_ = qobject_cast<QLineEdit*>(now);
    memo_ = qobject_cast<QPlainTextEdit*>(now);
    if (line_)
    {
        editorSignals_ << connect(line_, &QLineEdit::selectionChanged, this, &EditActions::Update)
                       << connect(line_, &QLineEdit::textChanged, this, &EditActions::Update);
    }
    else if (memo_)
    {
        editorSignals_ << connect(memo_, &QPlainTextEdit::selectionChanged, this, &EditActions::Update)
                       << connect(memo_, &QPlainTextEdit::textChanged, this, &EditActions::Update)
                       << connect(memo_, &QPlainTextEdit::undoAvailable, this, &EditActions::Update);
    }
    Update();
}

void EditActions::Update()
{
    bool selection = false;
    bool copyable = false;
    bool editable = false;
    bool undo = false;
    bool text = false;
    if (line_)
    {
        selection = line_->hasSelectedText();
        copyable = selection && ShowsItsText(*line_);
        editable = !line_->isReadOnly();
        undo = line_->isUndoAvailable();
        text = !line_->text().isEmpty();
    }
    else if (memo_)
    {
        selection = memo_->textCursor().hasSelection();
        copyable = selection;
        editable = !memo_->isReadOnly();
        undo = memo_->document()->isUndoAvailable();
        text = !memo_->document()->isEmpty();
    }
    actions_.copy->setEnabled(copyable);
    actions_.cut->setEnabled(copyable && editable);
    actions_.deleteSelection->setEnabled(selection && editable);
    actions_.paste->setEnabled(editable && ClipboardHasText());
    actions_.undo->setEnabled(editable && undo);
    actions_.selectAll->setEnabled(text);
}

void EditActions::Cut()
{
    if (line_)
        line_->cut();
    else if (memo_)
        memo_->cut();
}

void EditActions::Copy()
{
    if (line_)
        line_->copy();
    else if (memo_)
        memo_->copy();
}

void EditActions::Paste()
{
    if (line_)
        line_->paste();
    else if (memo_)
        memo_->paste();
}

void EditActions::SelectAll()
{
    if (line_)
        line_->selectAll();
    else if (memo_)
        memo_->selectAll();
}

void EditActions::Undo()
{
    if (line_)
        line_->undo();
    else if (memo_)
        memo_->undo();
}

void EditActions::DeleteSelection()
{
    if (line_ && line_->hasSelectedText())
        line_->del();
    else if (memo_)
        memo_->textCursor().removeSelectedText();
}
