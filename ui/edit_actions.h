#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The window's six edit actions, acting on whichever single- or multi-line text control has the
// focus and enabled only when they would do something there, as standard edit actions are.
struct EditActionSet
{
    QAction* cut;
    QAction* copy;
    QAction* paste;
    QAction* selectAll;
    QAction* undo;
    QAction* deleteSelection;
};

class EditActions : public QObject
{
    Q_OBJECT

public:
    // The actions' shortcuts are bound to `window` and its children only.
    EditActions(const EditActionSet& actions, QWidget* window);

    // Recomputes every action's enabled state from the focused text control and the clipboard.
    void Update();

private:
    void FollowFocus(QWidget* now);
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void Undo();
    void DeleteSelection();

    EditActionSet actions_;
    QPointer<QLineEdit> line_;
    QPointer<QPlainTextEdit> memo_;
    QList<QMetaObject::Connection> editorSignals_;
};
