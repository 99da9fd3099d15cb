/*
 * Shows small stores, mostly built from {id, parent id, name} rows, in a SectionTreeModel and
 * checks the resulting tree through the generic item model interface. The model reads the store it
 * was given in ShowStore() live: the tests go on to add to, rename in or shorten that same store
 * and look at what the nodes then report. A section added to the store becomes a node only through
 * AppendLastSection(), which has to follow each AddSection().
 */
#include "test_tree_outline.h"
#include "ui/section_tree_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

// Lets a whole store travel as a QVariant, which addColumn() and QFETCH need for the "store"
// columns.
Q_DECLARE_METATYPE(tkarts)

namespace {
// Names top to bottom through the model's generic interface, children in parentheses.
QString Outline(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList nodes;
    for (int row = 0; row < model.rowCount(parent); ++row)
    {
        const QModelIndex node = model.index(row, 0, parent);
        QString text = node.data().toString();
        // A leaf gets no parentheses: A holding B, next to a top-level C, reads "A(B) C".
        if (model.rowCount(node) > 0)
            text += QLatin1Char('(') + Outline(model, node) + QLatin1Char(')');
        nodes << text;
    }
    return nodes.join(QLatin1Char(' '));
}
} // namespace

class SectionTreeModelTest : public QObject
{
    Q_OBJECT

private slots:
    void sectionsAddedKeepTheModelSound_data()
    {
        QTest::addColumn<tkarts>("store");
        QTest::addColumn<QList<int>>("addUnder"); // ids whose first node gets the new section; 0: top level
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QList<int>>("idsInTreeOrder");

        const tkarts family = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}});
        // The first section gets id 1 at the top level, which makes 1 a valid parent for the
        // second: N2 lands inside N1.
        QTest::newRow("empty store") << tkarts{} << QList<int>{0, 1} << "N1(N2)" << QList<int>{1, 2};
        QTest::newRow("under a child, then at the top level")
            << family << QList<int>{2, 0} << "A(B(N4)) C N5" << QList<int>{1, 2, 4, 3, 5};
        QTest::newRow("twice under the same node keeps their order")
            << family << QList<int>{1, 1} << "A(B N4 N5) C" << QList<int>{1, 2, 4, 5, 3};
        // C comes after B in the store but before it in the tree, being a child of A, so D and the
        // new section go under C and not under B. The new id is 5 although the largest in use is
        // 3: four rows are already stored.
        QTest::newRow("repeated ids: under the first node whose data it is")
            << StoreFromRows({{1, 0, "A"}, {2, 0, "B"}, {2, 1, "C"}, {3, 2, "D"}}) << QList<int>{2} << "A(C(D N5)) B"
            << QList<int>{1, 2, 3, 5, 2};
    }

    // The model tester checks every index, parent and row count at each signal of the model.
    void sectionsAddedKeepTheModelSound()
    {
        QFETCH(tkarts, store);
        QFETCH(QList<int>, addUnder);
        QFETCH(QString, outline);
        QFETCH(QList<int>, idsInTreeOrder);
        SectionTreeModel model;
        // Attached before ShowStore(), so that filling the model is checked as well as each later
        // insertion.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.ShowStore(store);
        for (const int parent : addUnder)
        {
            const std::int32_t id = AddSection(store, parent);
            // The name is set before the model announces the row, so a reader of the new node sees
            // the finished label at once.
            store.back().name = QStringLiteral("N%1").arg(id).toStdString();
            const QModelIndex parentNode = parent == 0 ? QModelIndex() : model.NodeOfId(parent);
            // An invalid index also stands for the top level. Without this check a parent that was
            // not found would silently turn the new section into a top-level one.
            QVERIFY(parent == 0 || parentNode.isValid());
            const QModelIndex added = model.AppendLastSection(parentNode);
            QCOMPARE(added.data(Qt::UserRole).toInt(), id);
            QCOMPARE(added.parent(), parentNode);
        }
        QCOMPARE(Outline(model), outline);
        const std::vector<std::int32_t> ids = model.IdsInTreeOrder();
        QCOMPARE(QList<int>(ids.begin(), ids.end()), idsInTreeOrder);
    }

    void aLabelEditIsStoredOnlyForASection_data()
    {
        QTest::addColumn<tkarts>("store");
        QTest::addColumn<QString>("shown"); // the second node's label afterwards
        QTest::addColumn<bool>("stored");

        QTest::newRow("a section: a line break becomes a space")
            << StoreFromRows({{1, 0, "A"}, {2, 0, "B"}}) << QStringLiteral("Новое имя") << true;
        // Id 9 in a store of two rows: the node is shown and flagged editable like any other, yet
        // setData() must return false and leave the label "B".
        QTest::newRow("data naming no section: nothing changes")
            << StoreFromRows({{1, 0, "A"}, {9, 0, "B"}}) << QStringLiteral("B") << false;
    }

    void aLabelEditIsStoredOnlyForASection()
    {
        QFETCH(tkarts, store);
        QFETCH(QString, shown);
        QFETCH(bool, stored);
        const tkarts before = store;
        SectionTreeModel model;
        model.ShowStore(store);
        const QModelIndex second = model.index(1, 0);
        QVERIFY(model.flags(second) & Qt::ItemIsEditable);

        QCOMPARE(model.setData(second, QStringLiteral("Новое\nимя")), stored);

        QCOMPARE(second.data().toString(), shown);
        QCOMPARE(QString::fromStdString(store[1].name), shown);
        // The edit goes to the second row; the first must not be touched in either case.
        QCOMPARE(store[0], before[0]);
    }

    // Type-ahead decodes only the start of each name; it must agree with comparing the whole label,
    // for letters of one to four bytes, case pairs outside the basic plane and a leading byte order mark.
    void labelStartsWithAgreesWithTheWholeLabel()
    {
        // The byte order mark is a literal of its own because the b of "bom" would otherwise be
        // read as another digit of the hex escape. The last name ends with the first byte of a
        // two-byte letter whose second byte is absent.
        const char* names[] = {"Alpha",
                               "альт",
                               "𐐀bc",
                               "𐐨bc",
                               "",
                               "a",
                               "日本語",
                               "ÄÖ",
                               "\xEF\xBB\xBF"
                               "bom",
                               "x\xD0"};
        // Some prefixes run past a name they otherwise match, such as "alphabet" against "Alpha"
        // and "日本語x" against "日本語": reaching the end of the name first must mean no match.
        const QStringList prefixes = {QStringLiteral("a"),       QStringLiteral("AL"),      QStringLiteral("АЛЬТ"),
                                      QStringLiteral("𐐨"),       QStringLiteral("𐐀B"),      QStringLiteral("日本"),
                                      QStringLiteral("日本語x"), QStringLiteral("äö"),      QStringLiteral("\uFEFFb"),
                                      QStringLiteral("x"),       QStringLiteral("alphabet")};
        tkarts store;
        for (const char* name : names)
        {
            AddSection(store, 0);
            store.back().name = name;
        }
        SectionTreeModel model;
        model.ShowStore(store);
        for (int row = 0; row < model.rowCount(); ++row)
        {
            // The expected answer comes from decoding the entire name, so the model must treat a
            // byte order mark or a cut-off letter just as the full conversion does.
            const QString label = QString::fromStdString(store[static_cast<std::size_t>(row)].name);
            for (const QString& prefix : prefixes)
                QVERIFY2(model.LabelStartsWith(model.index(row, 0), prefix) ==
                             label.startsWith(prefix, Qt::CaseInsensitive),
                         qPrintable(label + QStringLiteral(" / ") + prefix));
        }
    }

    // The store can lose sections before the tree is shown again; their nodes must not read past it.
    void aNodeWhoseSectionIsGoneShowsNothing()
    {
        tkarts store = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}});
        SectionTreeModel model;
        model.ShowStore(store);
        // Removes C without telling the model. B is a child of A, so C is the node at top-level
        // row 1; its index stays valid while its data is gone.
        store.pop_back();

        const QModelIndex gone = model.index(1, 0);
        QVERIFY(gone.isValid());
        QVERIFY(!gone.data().isValid());
        QVERIFY(!model.setData(gone, QStringLiteral("x")));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("A"));
        QVERIFY(!model.NodeOfId(3).isValid());
    }
};

QTEST_MAIN(SectionTreeModelTest)
#include "test_section_tree_model.moc"
