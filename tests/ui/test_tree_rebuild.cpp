/*
 * Compares the tree with the store it was built from, at start-up, after deletions and after a
 * restart. Fixed rows pin down where sections with odd parents or ids go, while the random run
 * lets StoreOutline work out the expected text from the store alone. Deletions press the real
 * button and answer Yes, so the program itself changes store and tree.
 */
#include "test_tree_outline.h"

#include <random>

Q_DECLARE_METATYPE(tkarts)

namespace {
// The tree a sound store should give, read from the store alone: children by parent in store order.
QString StoreOutline(const tkarts& karts, std::int32_t parent)
{
    // Recursion goes from a parent's id to the sections naming it, starting at 0. It ends because
    // ids are unique, non-zero and come after their parent's; a section with id 0 and parent 0
    // would make it call itself forever.
    QStringList nodes;
    for (const tkart& section : karts)
    {
        if (section.parent != parent)
            continue;
        const QString children = StoreOutline(karts, section.id);
        QString node = QString::fromStdString(section.name) + QLatin1Char(':') + QString::number(section.id);
        if (!children.isEmpty())
            node += (section.expanded ? QStringLiteral("+(") : QStringLiteral("(")) + children + QLatin1Char(')');
        nodes << node;
    }
    return nodes.join(QLatin1Char(' '));
}

// Every leaf node, top to bottom.
QModelIndexList Leaves(const SectionTreeView* tree)
{
    QModelIndexList leaves;
    for (const QModelIndex& node : AllNodes(tree))
        if (tree->model()->rowCount(node) == 0)
            leaves << node;
    return leaves;
}

void DeleteNode(FormFixture& fixture, const QModelIndex& node)
{
    TreeOf(fixture)->setCurrentIndex(node);
    // A failed QVERIFY returns from this helper and not from the test, which goes on to its next
    // comparison.
    QVERIFY(ClickAnswering(ButtonOf(fixture, "ToolButton8"), QMessageBox::Yes));
}
} // namespace

class TreeRebuildTest : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheStore_data()
    {
        QTest::addColumn<tkarts>("store");
        QTest::addColumn<QString>("outline");

        QTest::newRow("expanded where flagged, never a leaf, also inside a collapsed node")
            << StoreFromRows({{1, 0, "A", 0}, {2, 1, "B", 1}, {3, 0, "C", 1}, {4, 3, "D", 1}, {5, 4, "E", 1}})
            << "A:1(B:2) C:3+(D:4+(E:5))";
        QTest::newRow("the first section is top-level whatever its parent")
            << StoreFromRows({{1, 3, "X", 1}, {2, 1, "Y"}}) << "X:1+(Y:2)";
        QTest::newRow("a section naming itself has no node, nor have its children")
            << StoreFromRows({{1, 0, "A"}, {2, 2, "B"}, {3, 2, "C"}, {4, 1, "D"}}) << "A:1(D:4)";
        QTest::newRow("a parent that comes later gives no node")
            << StoreFromRows({{1, 0, "A"}, {2, 3, "B"}, {3, 1, "C"}}) << "A:1(C:3)";
        QTest::newRow("a missing or negative parent gives no node")
            << StoreFromRows({{1, 0, "A"}, {2, 9, "B"}, {3, -4, "C"}}) << "A:1";
        // D's parent 2 is met first at C, inside A and above B. The data 2 leads to the second
        // section, B, flagged 1, so C opens in spite of its own 0.
        QTest::newRow("a repeated id under an earlier node is found first; expanded follows data")
            << StoreFromRows({{1, 0, "A", 1}, {2, 0, "B", 1}, {2, 1, "C", 0}, {3, 2, "D", 0}}) << "A:1+(C:2+(D:3)) B:2";
        // W has V below it and flag 1, yet stays closed, since 7 is beyond the three sections.
        QTest::newRow("ids naming no section leave their nodes collapsed")
            << StoreFromRows({{0, 0, "Z", 1}, {7, 0, "W", 1}, {3, 7, "V", 1}}) << "Z:0 W:7(V:3)";
    }

    // Whatever the store holds, the rebuild shows it by the placement rule, selects nothing,
    // changes nothing, and every section, shown or not, is written back.
    void startUpShowsTheStore()
    {
        QFETCH(tkarts, store);
        QFETCH(QString, outline);
        FormFixture fixture;
        fixture.WriteDatabase(store);
        fixture.Start();
        SectionTreeView* tree = TreeOf(fixture);

        QCOMPARE(TreeOutline(tree), outline);
        QVERIFY(SelectedNodes(tree).isEmpty());
        QCOMPARE(fixture.session().karts, store);
        QVERIFY(!fixture.session().modified());

        // Marks the database modified; without that, closing would leave the file alone and
        // ReadBack would return what the test itself wrote.
        ButtonOf(fixture, "ToolButton9")->click();
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), store);
    }

    void deletingFromTheWorkedStoreRenumbersTheTree()
    {
        FormFixture fixture;
        fixture.WriteDatabase(StoreFromRows({{1, 0, "A", 1}, {2, 1, "B"}, {3, 0, "C", 1}, {4, 3, "D", 1}, {5, 4, "E"}}));
        fixture.Start();
        SectionTreeView* tree = TreeOf(fixture);
        QCOMPARE(TreeOutline(tree), QStringLiteral("A:1+(B:2) C:3+(D:4+(E:5))"));

        DeleteNode(fixture, NodeNamed(tree, QStringLiteral("B")));

        // Removing id 2 lowers the later ids and the parents naming them: C 3 to 2, D 4 to 3 with
        // parent 2, E 5 to 4 with parent 3. A keeps flag 1 but, now a leaf, shows no plus.
        const tkarts expected = StoreFromRows({{1, 0, "A", 1}, {2, 0, "C", 1}, {3, 2, "D", 1}, {4, 3, "E"}});
        QCOMPARE(fixture.session().karts, expected);
        QCOMPARE(TreeOutline(tree), QStringLiteral("A:1 C:2+(D:3+(E:4))"));
        QVERIFY(SelectedNodes(tree).isEmpty());
        QVERIFY(ShowsModified(fixture));

        fixture.Close();
        QCOMPARE(fixture.ReadBack(), expected);
        Restart(fixture);
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("A:1 C:2+(D:3+(E:4))"));
    }

    // Leaves deleted one after another, anywhere in the tree: after each, ids, parents, shape and
    // expanded states agree with the store, and the saved file gives the same tree again.
    void treeFollowsTheStoreThroughDeletions()
    {
        // A fixed seed makes a failing sequence repeatable with the same standard library.
        std::mt19937 random(31);
        tkarts store;
        for (int k = 0; k < 30; ++k)
        {
            // Parents are drawn from 0 to the current size, so each is the top level or an id
            // already present, as StoreOutline needs.
            std::uniform_int_distribution<std::int32_t> parent(0, static_cast<std::int32_t>(store.size()));
            const int id = AddSection(store, parent(random));
            // Names keep the first id while ids shift with deletions, so the outline exposes a
            // node that got the wrong number.
            store.back().name = QStringLiteral("s%1").arg(id).toStdString();
            store.back().expanded = static_cast<std::uint8_t>(random() % 2);
        }
        FormFixture fixture;
        fixture.WriteDatabase(store);
        fixture.Start();
        SectionTreeView* tree = TreeOf(fixture);
        QCOMPARE(TreeOutline(tree), StoreOutline(fixture.session().karts, 0));

        for (int round = 0; round < 12; ++round)
        {
            // Gathered afresh each round: a deletion invalidates old indexes and can turn a parent
            // into a leaf.
            const QModelIndexList leaves = Leaves(tree);
            DeleteNode(fixture, leaves[static_cast<qsizetype>(random() % static_cast<unsigned>(leaves.size()))]);
            // The local store keeps its 30 sections, so 29 are expected after the first round and
            // 18 after the last.
            QCOMPARE(fixture.session().karts.size(), store.size() - static_cast<std::size_t>(round) - 1);
            QCOMPARE(TreeOutline(tree), StoreOutline(fixture.session().karts, 0));
            QVERIFY(SelectedNodes(tree).isEmpty());
        }

        const QString before = TreeOutline(tree);
        const tkarts kept = fixture.session().karts;
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), kept);
        Restart(fixture);
        QCOMPARE(TreeOutline(TreeOf(fixture)), before);
    }
};

TARNWICK_UI_TEST_MAIN(TreeRebuildTest)
#include "test_tree_rebuild.moc"
