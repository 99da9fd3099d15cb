#pragma once

// Shared by the section tree tests: stores written in one line, and the tree read back as text.
#include "form_fixture.h"
#include "store_rows.h"
#include "tree_nodes.h"
#include "ui/section_tree_view.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <initializer_list>

// Top to bottom: "name:data", "+" when expanded, children in parentheses, e.g. "A:1+(B:2) C:3".
// The children of `parent` (invalid: the top level) outlined, separated by spaces.
inline QString ChildrenOutline(const QTreeView* tree, const QModelIndex& parent)
{
    const QAbstractItemModel* model = tree->model();
    QStringList children;
    for (int row = 0; row < model->rowCount(parent); ++row)
    {
        const QModelIndex node = model->index(row, 0, parent);
        QString text = node.data().toString() + QLatin1Char(':') + QString::number(node.data(Qt::UserRole).toInt());
        if (tree->isExpanded(node))
            text += QLatin1Char('+');
        if (model->rowCount(node) > 0)
            text += QLatin1Char('(') + ChildrenOutline(tree, node) + QLatin1Char(')');
        children << text;
    }
    return children.join(QLatin1Char(' '));
}

inline QString TreeOutline(const QTreeView* tree)
{
    return ChildrenOutline(tree, {});
}

inline SectionTreeView* TreeOf(FormFixture& fixture)
{
    return fixture.find<SectionTreeView>("TreeView1");
}

inline QToolButton* ButtonOf(FormFixture& fixture, const char* name)
{
    return fixture.find<QToolButton>(name);
}

inline bool ShowsModified(FormFixture& fixture)
{
    return fixture.find<QLabel>("StatusPanel0")->text() == QStringLiteral("*");
}

// The first node top to bottom with this text, or an invalid index.
inline QModelIndex NodeNamed(const QTreeView* tree, const QString& text)
{
    return FirstNodeWith(tree, text);
}

// Clicks `button`; a message box it opens is answered with `answer`. Returns whether one opened.
inline bool ClickAnswering(QToolButton* button, QMessageBox::StandardButton answer)
{
    bool asked = false;
    QTimer::singleShot(0, [&asked, answer] {
        if (QWidget* box = QApplication::activeModalWidget())
        {
            asked = true;
            PressMessageBoxButton(box, answer);
        }
    });
    button->click();
    QCoreApplication::processEvents();
    return asked;
}

// Starts the program again on the same files, as a new run would: nothing kept in memory.
inline TForm1& Restart(FormFixture& fixture)
{
    fixture.Abandon();
    return fixture.Start();
}
