#pragma once

// Helpers shared by the card, attributes, notes and scenario tests: a sample database and the
// card panel's widgets, driven with the mouse and keyboard like a user.
#include "controls_by_role.h"
#include "form_fixture.h"
#include "tree_nodes.h"
#include "ui/card_grid.h"
#include "ui/notes_memo.h"

#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

inline tzapkart Field(const char* name, const char* value, std::uint8_t attr)
{
    return tzapkart{name, value, attr};
}

// Section 1: one field of each attribute kind. Section 2: two plain fields. Section 3: no fields,
// which only a file can give. Section 4: one field with every attribute bit set.
inline tkarts SampleKarts()
{
    tkarts karts;
    for (int k = 0; k < 4; ++k)
        AddSection(karts, 0);
    karts[0].name = "Почта";
    karts[0].fields = {Field("логин", "ivan", 0), Field("пароль", "s3cr3t", 1), Field("сайт", "https://x.example", 2),
                       Field("пин", "1234", 3)};
    karts[0].notes = "первая строка\r\nвторая\r\n";
    karts[1].name = "Банк";
    karts[1].fields = {Field("номер", "42", 0), Field("код", "7", 0)};
    karts[2].name = "Пусто";
    karts[2].fields.clear();
    karts[3].name = "Всё";
    karts[3].fields = {Field("ключ", "abc", 255)};
    return karts;
}

struct CardPanel
{
    CardGrid* grid;
    SectionTreeView* tree;
    NotesMemo* memo;
    QToolButton* copy;
    QToolButton* edit;
    QToolButton* add;
    QToolButton* remove;
    QLabel* marker;
};

inline CardPanel FindCardPanel(FormFixture& fixture)
{
    const TForm1& form = fixture.form();
    CardPanel panel{Role::CardGrid(form),          Role::SectionTree(form),    Role::NotesBox(form),
                    Role::CopyValueButton(form),   Role::EditModeButton(form), Role::AddFieldButton(form),
                    Role::DeleteFieldButton(form), Role::ModifiedMarker(form)};
    if (!panel.grid || !panel.tree || !panel.memo || !panel.copy || !panel.edit || !panel.add || !panel.remove ||
        !panel.marker)
        qFatal("a control of the card panel is missing");
    return panel;
}

inline QModelIndex FindSectionNode(const SectionTreeView* tree, int id)
{
    return FirstNodeWith(tree, id, Qt::UserRole);
}

// Clicks the tree node of section `id`, as a user selecting it.
inline void ClickSection(const CardPanel& panel, int id)
{
    const QModelIndex node = FindSectionNode(panel.tree, id);
    QVERIFY2(node.isValid(), "no tree node for that section");
    panel.tree->scrollTo(node);
    QTest::mouseClick(panel.tree->viewport(), Qt::LeftButton, Qt::NoModifier, panel.tree->visualRect(node).center());
    QVERIFY(panel.tree->selectionModel()->isSelected(node));
}

// Starts the window on SampleKarts and, unless `section` is 0, selects that section as a user would.
inline CardPanel OpenCard(FormFixture& fixture, int section)
{
    fixture.WriteDatabase(SampleKarts());
    fixture.Start();
    const CardPanel panel = FindCardPanel(fixture);
    if (section != 0)
        ClickSection(panel, section);
    return panel;
}

// Moves the grid's current cell, as the program does (no click).
inline void SetCurrentCell(const CardPanel& panel, int row, int column)
{
    panel.grid->setCurrentIndex(panel.grid->model()->index(row, column));
}

inline QPoint CellCenter(const CardGrid* grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}

inline void ClickCell(const CardPanel& panel, int row, int column)
{
    QTest::mouseClick(panel.grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(panel.grid, row, column));
}

inline void DoubleClickCell(const CardPanel& panel, int row, int column)
{
    const QPoint at = CellCenter(panel.grid, row, column);
    QTest::mouseClick(panel.grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(panel.grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

inline QStringList GridColumn(const CardGrid* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->CellText(row, column);
    return texts;
}

inline bool Marked(const CardPanel& panel)
{
    return panel.marker->text() == QStringLiteral("*");
}

// Types into whatever has the keyboard focus, character by character, Cyrillic included.
inline void TypeIntoFocus(const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

inline void PressKey(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

inline std::vector<tzapkart> FieldsOf(FormFixture& fixture, int id)
{
    return fixture.session().karts[static_cast<std::size_t>(id) - 1].fields;
}

// Offscreen there is no window manager to hand the activation back when a modal dialog closes.
inline void ActivateAgain(FormFixture& fixture)
{
    fixture.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.form()));
}

// Moves the focus to the tree by clicking below its nodes, leaving the selection as it is.
inline void ClickTreeBlank(const CardPanel& panel)
{
    const QRect area = panel.tree->viewport()->rect();
    QTest::mouseClick(panel.tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, area.bottom() - 2));
    QVERIFY(panel.tree->hasFocus());
}
