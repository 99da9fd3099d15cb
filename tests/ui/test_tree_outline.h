#pragma once

// Shared by the section tree tests: stores written in one line, and the tree read back as text.
#include "form_fixture.h"
#include "section_tree_view.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <initializer_list>

struct SectionRow
{
    std::int32_t id;
    std::int32_t parent;
    const char* name;
    std::uint8_t expanded = 0;
};

// Every section gets a card and notes of its own, so a test sees whether whole records survive.
inline tkarts MakeSections(std::initializer_list<SectionRow> rows)
{
    tkarts karts;
    for (const SectionRow& row : rows)
    {
        tkart& section = karts.emplace_back();
        section.id = row.id;
        section.parent = row.parent;
        section.name = row.name;
        section.fields = {{"login", std::string(row.name) + "-login", 1}};
        section.notes = std::string(row.name) + " notes\r\n";
        section.expanded = row.expanded;
    }
    return karts;
}

// Top to bottom: "name:data", "+" when expanded, children in parentheses, e.g. "A:1+(B:2) C:3".
inline QString NodeOutline(const QTreeWidgetItem* node)
{
    QString text = node->text(0) + QLatin1Char(':') + QString::number(NodeId(node));
    if (node->isExpanded())
        text += QLatin1Char('+');
    if (node->childCount() == 0)
        return text;
    QStringList children;
    for (int k = 0; k < node->childCount(); ++k)
        children << NodeOutline(node->child(k));
    return text + QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
}

inline QString TreeOutline(const QTreeWidget* tree)
{
    QStringList nodes;
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        nodes << NodeOutline(tree->topLevelItem(k));
    return nodes.join(QLatin1Char(' '));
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

// The first node top to bottom with this text, or null.
inline QTreeWidgetItem* NodeNamed(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.constFirst();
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
    fixture.data().karts.clear();
    fixture.data().modified = false;
    return fixture.Start();
}
