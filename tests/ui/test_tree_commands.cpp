/*
 * Starts the form on a prepared store, presses its toolbar buttons or arrow keys, and checks that
 * the tree, the session's sections and the modified mark agree afterwards. The data rows carry a
 * store, the name of a node to select and the expected result; StartOn and SelectNamed turn the
 * first two into a running form, which has to be started before a node can be looked up. The tree
 * is compared as TreeOutline text and the store directly, so a change that reached one and not the
 * other shows up.
 */
#include "test_tree_outline.h"

#include <QLineEdit>

// QtTest columns and QFETCH carry the store in a QVariant, so the type has to be declared before
// the first addColumn<tkarts>.
Q_DECLARE_METATYPE(tkarts)

namespace {
// The store's expanded flags in store order, e.g. "1001".
QString ExpandedFlags(const tkarts& karts)
{
    QString flags;
    for (const tkart& section : karts)
        flags += QLatin1Char(section.expanded ? '1' : '0');
    return flags;
}

// Starts on the store, or on a new database when it is empty.
TForm1& StartOn(FormFixture& fixture, const tkarts& store)
{
    if (store.empty())
        fixture.WriteSettingsOnly();
    else
        fixture.WriteDatabase(store);
    return fixture.Start();
}

// An empty name keeps the start-up state, where nothing is selected. A name no node has gives an
// invalid index, so a misspelt row would run as one without a selection.
void SelectNamed(FormFixture& fixture, const QString& name)
{
    if (!name.isEmpty())
        TreeOf(fixture)->setCurrentIndex(NodeNamed(TreeOf(fixture), name));
}

// Rows are id, parent, name and expanded flag, the flag being 0 when left out. Parent 0 means top
// level, so the open A holds B and C, and D is a leaf beside it.
const tkarts kFamily = StoreFromRows({{1, 0, "A", 1}, {2, 1, "B"}, {3, 1, "C"}, {4, 0, "D"}});
// A damaged store: the second node's data names no section.
const tkarts kNoSuchId = StoreFromRows({{1, 0, "A"}, {9, 0, "Z"}});
} // namespace

class TreeCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void addPlacesTheNewSection_data()
    {
        QTest::addColumn<tkarts>("store");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<int>("parent");
        QTest::addColumn<QString>("expandedFlags");

        QTest::newRow("section on a new database") << tkarts{} << ""
                                                   << "ToolButton1"
                                                   << "Новый:1" << 0 << "0";
        QTest::newRow("subsection on a new database") << tkarts{} << ""
                                                      << "ToolButton2"
                                                      << "Новый:1" << 0 << "0";
        QTest::newRow("section with nothing selected: end of the top level")
            << kFamily << ""
            << "ToolButton1"
            << "A:1+(B:2 C:3) D:4 Новый:5" << 0 << "10000";
        QTest::newRow("section beside a top-level node: end of the top level, not after it")
            << kFamily << "A"
            << "ToolButton1"
            << "A:1+(B:2 C:3) D:4 Новый:5" << 0 << "10000";
        // B's parent is A, so the new section takes parent 1 and its node follows C, while its
        // flag is the fifth in the store.
        QTest::newRow("section beside a child: last child of that node's parent")
            << kFamily << "B"
            << "ToolButton1"
            << "A:1+(B:2 C:3 Новый:5) D:4" << 1 << "10000";
        QTest::newRow("subsection with nothing selected: end of the top level")
            << kFamily << ""
            << "ToolButton2"
            << "A:1+(B:2 C:3) D:4 Новый:5" << 0 << "10000";
        QTest::newRow("subsection under an expanded node: its last child")
            << kFamily << "A"
            << "ToolButton2"
            << "A:1+(B:2 C:3 Новый:5) D:4" << 1 << "10000";
        // Flags go from "00" to "100": A is opened to show its new child, and the new section
        // starts with 0.
        QTest::newRow("subsection under a collapsed node opens it and records that")
            << StoreFromRows({{1, 0, "A"}, {2, 1, "B"}}) << "A"
            << "ToolButton2"
            << "A:1+(B:2 Новый:3)" << 1 << "100";
        QTest::newRow("subsection under a leaf opens it and records that")
            << kFamily << "D"
            << "ToolButton2"
            << "A:1+(B:2 C:3) D:4+(Новый:5)" << 4 << "10010";
        // Z carries 9 but the store has two sections, so the new parent is 0. The new id is 2 + 1
        // = 3, taken from the count and not from the highest id.
        QTest::newRow("subsection beside a node whose id names no section: top level")
            << kNoSuchId << "Z"
            << "ToolButton2"
            << "A:1 Z:9 Новый:3" << 0 << "000";
    }

    void addPlacesTheNewSection()
    {
        QFETCH(tkarts, store);
        QFETCH(QString, selected);
        QFETCH(QString, button);
        QFETCH(QString, outline);
        QFETCH(int, parent);
        QFETCH(QString, expandedFlags);
        FormFixture fixture;
        StartOn(fixture, store);
        SectionTreeView* tree = TreeOf(fixture);
        SelectNamed(fixture, selected);
        const QModelIndexList selectionBefore = SelectedNodes(tree);

        fixture.find<QToolButton>(button.toLatin1().constData())->click();

        QCOMPARE(TreeOutline(tree), outline);
        // The store grows at its end wherever the node lands in the tree, so the last element is
        // the new section.
        const tkart& added = fixture.session().karts.back();
        QCOMPARE(added.id, static_cast<std::int32_t>(store.size() + 1));
        QCOMPARE(added.parent, parent);
        QCOMPARE(added.name, std::string("Новый"));
        QCOMPARE(added.fields, std::vector<tzapkart>(1));
        QCOMPARE(ExpandedFlags(fixture.session().karts), expandedFlags);
        QCOMPARE(SelectedNodes(tree), selectionBefore);
        QVERIFY2(!tree->findChild<QLineEdit*>(), "a label editor is open");
        QVERIFY(ShowsModified(fixture));
    }

    void deleteRefuses_data()
    {
        QTest::addColumn<tkarts>("store");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("asks");

        QTest::newRow("nothing selected") << kFamily << "" << false;
        QTest::newRow("a node with children") << kFamily << "A" << false;
        // The question comes up just for a leaf whose id names a section; the other rows must stop
        // before it.
        QTest::newRow("a leaf, answered No") << kFamily << "C" << true;
        QTest::newRow("a leaf whose id names no section") << kNoSuchId << "Z" << false;
    }

    // A refused or declined delete leaves the store, the tree and the modified flag alone.
    void deleteRefuses()
    {
        QFETCH(tkarts, store);
        QFETCH(QString, selected);
        QFETCH(bool, asks);
        FormFixture fixture;
        StartOn(fixture, store);
        SelectNamed(fixture, selected);
        const QString outline = TreeOutline(TreeOf(fixture));

        // ClickAnswering arms its answer before the click, because a modal box holds the click
        // until it is closed; the same checks follow whether or not one opened.
        QCOMPARE(ClickAnswering(ButtonOf(fixture, "ToolButton8"), QMessageBox::No), asks);

        QCOMPARE(fixture.session().karts, store);
        QCOMPARE(TreeOutline(TreeOf(fixture)), outline);
        QVERIFY(!fixture.session().modified());
        QVERIFY(!ShowsModified(fixture));
    }

    void deletingTheOnlySectionEmptiesTheTreeAndTheNextAddIsOneAgain()
    {
        FormFixture fixture;
        StartOn(fixture, StoreFromRows({{1, 0, "Only"}}));
        SelectNamed(fixture, QStringLiteral("Only"));
        QVERIFY(ClickAnswering(ButtonOf(fixture, "ToolButton8"), QMessageBox::Yes));
        QCOMPARE(TreeOf(fixture)->model()->rowCount(), 0);
        QVERIFY(fixture.session().karts.empty());
        QVERIFY(ShowsModified(fixture));

        // No node is left to hold the new one, so it goes to the top level, and an empty store
        // gives id 0 + 1 = 1.
        ButtonOf(fixture, "ToolButton2")->click();
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("Новый:1"));
    }

    // Expanding and collapsing by keyboard reach the store at once, only for the node that changes,
    // and never mark the database modified.
    void expandAndCollapseAreStoredWithoutMarkingModified()
    {
        FormFixture fixture;
        StartOn(fixture, StoreFromRows({{1, 0, "A"}, {2, 1, "B", 1}, {3, 2, "C"}, {4, 0, "D"}}));
        SectionTreeView* tree = TreeOf(fixture);
        QCOMPARE(TreeOutline(tree), QStringLiteral("A:1(B:2+(C:3)) D:4"));
        tree->setFocus();
        SelectNamed(fixture, QStringLiteral("A"));

        QTest::keyClick(tree, Qt::Key_Right);
        QCOMPARE(TreeOutline(tree), QStringLiteral("A:1+(B:2+(C:3)) D:4"));
        QCOMPARE(ExpandedFlags(fixture.session().karts), QStringLiteral("1100"));

        QTest::keyClick(tree, Qt::Key_Left);
        QCOMPARE(ExpandedFlags(fixture.session().karts), QStringLiteral("0100"));

        QVERIFY(!fixture.session().modified());
        QVERIFY(!ShowsModified(fixture));
    }

    void expandingANodeWhoseIdNamesNoSectionTouchesNothing()
    {
        // Y names parent 9 and so sits under Z, which gives Z something to open although 9 is
        // beyond the three sections.
        const tkarts store = StoreFromRows({{1, 0, "A"}, {9, 0, "Z"}, {3, 9, "Y"}});
        FormFixture fixture;
        StartOn(fixture, store);
        SectionTreeView* tree = TreeOf(fixture);
        tree->setFocus();
        SelectNamed(fixture, QStringLiteral("Z"));

        QTest::keyClick(tree, Qt::Key_Right);
        QTest::keyClick(tree, Qt::Key_Left);
        // Ending on an open node lets the outline show that the view did expand while the store
        // stayed as written.
        QTest::keyClick(tree, Qt::Key_Right);

        QCOMPARE(TreeOutline(tree), QStringLiteral("A:1 Z:9+(Y:3)"));
        QCOMPARE(fixture.session().karts, store);
        QVERIFY(!fixture.session().modified());
    }
};

TARNWICK_UI_TEST_MAIN(TreeCommandsTest)
#include "test_tree_commands.moc"
