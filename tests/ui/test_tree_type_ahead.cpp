#include "section_tree_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {
// Alpha, beta (open, with Bravo under it), Charlie, Delta (closed, with Echo under it), Альфа, альт.
void Fill(SectionTreeView& tree)
{
    std::int32_t id = 0;
    const auto add = [&id](const char* name) { return NewSectionNode(name, ++id); };
    QTreeWidgetItem* beta = add("beta");
    beta->addChild(add("Bravo"));
    QTreeWidgetItem* delta = add("Delta");
    delta->addChild(add("Echo"));
    tree.addTopLevelItems({add("Alpha"), beta, add("Charlie"), delta, add("Альфа"), add("альт")});
    beta->setExpanded(true);
}

// Key presses carrying the letters (QTest's own typing knows only ASCII).
void Type(QWidget* widget, const QString& letters)
{
    for (const QChar letter : letters)
    {
        QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, QString(letter));
        QApplication::sendEvent(widget, &press);
    }
}

QTreeWidgetItem* Named(SectionTreeView& tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.constFirst();
}
} // namespace

class TreeTypeAheadTest : public QObject
{
    Q_OBJECT

private slots:
    void typedLettersSelectTheNextShownRowStartingWithThem_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("bursts"); // each typed quickly, with a pause before the next
        QTest::addColumn<QString>("selected");

        QTest::newRow("first letter, any case") << "Alpha" << QStringList{"B"} << "beta";
        QTest::newRow("letters typed quickly add up") << "Alpha" << QStringList{"br"} << "Bravo";
        QTest::newRow("the same letter again steps on") << "Alpha" << QStringList{"bb"} << "Bravo";
        QTest::newRow("after a pause a new search starts") << "Alpha" << QStringList{"c", "h"} << "Charlie";
        QTest::newRow("a new search looks past the current row") << "beta" << QStringList{"b"} << "Bravo";
        QTest::newRow("past the end it wraps round") << "Charlie" << QStringList{"a"} << "Alpha";
        QTest::newRow("a row under a closed section is not shown") << "Alpha" << QStringList{"e"} << "Alpha";
        QTest::newRow("Cyrillic, any case") << "Alpha" << QStringList{"АЛЬТ"} << "альт";
        QTest::newRow("no match keeps the selection") << "Charlie" << QStringList{"zz"} << "Charlie";
    }

    void typedLettersSelectTheNextShownRowStartingWithThem()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, bursts);
        QFETCH(QString, selected);
        SectionTreeView tree;
        Fill(tree);
        tree.show();
        tree.setCurrentItem(Named(tree, current));
        for (const QString& burst : bursts)
        {
            QApplication::setKeyboardInputInterval(60'000);
            Type(&tree, burst);
            // A pause longer than the interval ends the burst.
            QApplication::setKeyboardInputInterval(0);
            QTest::qWait(5);
        }
        QVERIFY(tree.currentItem());
        QCOMPARE(tree.currentItem()->text(0), selected);
        QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem*>{tree.currentItem()});
    }
};

QTEST_MAIN(TreeTypeAheadTest)
#include "test_tree_type_ahead.moc"
