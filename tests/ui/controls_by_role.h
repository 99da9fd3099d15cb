/*
 * Finds the controls of a window or dialog by object name and returns them under names that tell
 * their role. Each function goes through one template, so a renamed control is corrected here and
 * not in the tests that use it. The returned pointers still belong to the window and are valid
 * only as long as it lives.
 */
#pragma once

#include "ui/card_grid.h"
#include "ui/notes_memo.h"
#include "ui/section_tree_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

// The window's controls named by what they do for the user; the designer names stay in one place.
namespace Role {
// Searches the children at every depth. The result is null when no child has that name, or when
// the one that has it is not a T.
template <typename T> T* Named(const QWidget& window, const char* designerName)
{
    return window.findChild<T*>(QString::fromLatin1(designerName));
}

inline SectionTreeView* SectionTree(const QWidget& form)
{
    return Named<SectionTreeView>(form, "TreeView1");
}
inline QToolBar* TreeToolBar(const QWidget& form)
{
    return Named<QToolBar>(form, "ToolBar1");
}
inline QTabWidget* Pages(const QWidget& form)
{
    return Named<QTabWidget>(form, "PageControl1");
}
inline QSplitter* TreeAndPagesSplitter(const QWidget& form)
{
    return Named<QSplitter>(form, "Splitter1");
}
// Inside this namespace the function's name hides the widget class, so the class needs its leading
// colons.
inline ::CardGrid* CardGrid(const QWidget& form)
{
    return Named<::CardGrid>(form, "StringGrid1");
}
inline QToolBar* CardToolBar(const QWidget& form)
{
    return Named<QToolBar>(form, "ToolBar2");
}
inline QToolButton* CopyValueButton(const QWidget& form)
{
    return Named<QToolButton>(form, "ToolButton10");
}
inline QToolButton* EditModeButton(const QWidget& form)
{
    return Named<QToolButton>(form, "ToolButton5");
}
inline QToolButton* AddFieldButton(const QWidget& form)
{
    return Named<QToolButton>(form, "ToolButton7");
}
inline QToolButton* DeleteFieldButton(const QWidget& form)
{
    return Named<QToolButton>(form, "ToolButton6");
}
inline NotesMemo* NotesBox(const QWidget& form)
{
    return Named<NotesMemo>(form, "Memo1");
}
// Shows "*" once the database has unsaved changes.
inline QLabel* ModifiedMarker(const QWidget& form)
{
    return Named<QLabel>(form, "StatusPanel0");
}
inline QLineEdit* PasswordBox(const QWidget& dialog)
{
    return Named<QLineEdit>(dialog, "Edit1");
}
} // namespace Role
