/*
 * Checks the tree's search by typed letters against a small fixed store of Latin and Cyrillic
 * names. The one test runs once for each data row: it shows the store, makes a row current, sends
 * bursts of key presses with a pause after each, and then compares the current row and the
 * selection with the expected name. The keyboard input interval, which belongs to the whole
 * application, is set around each burst to hold its letters together.
 */
#include "tree_nodes.h"
#include "ui/section_tree_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {
// Alpha, beta (open, with Bravo under it), Charlie, Delta (closed, with Echo under it), Альфа, альт.
tkarts TypeAheadStore()
{
    tkarts karts;
    // Names the section that AddSection has just put last in the store and returns its id, so a
    // call can serve as the parent of another: the inner call for "beta" runs before "Bravo" is
    // added.
    const auto add = [&karts](const char* name, std::int32_t parent, bool open = false) {
        const std::int32_t id = AddSection(karts, parent);
        karts.back().name = name;
        karts.back().expanded = open ? 1 : 0;
        return id;
    };
    add("Alpha", 0);
    add("Bravo", add("beta", 0, true));
    add("Charlie", 0);
    add("Echo", add("Delta", 0));
    add("Альфа", 0);
    add("альт", 0);
    return karts;
}

// Key presses carrying the letters (QTest's own typing knows only ASCII).
void Type(QWidget* widget, const QString& letters)
{
    for (const QChar letter : letters)
    {
        // Qt's key codes for letters are the code points of the capitals, hence toUpper, while the
        // text keeps the case that was typed.
        QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, QString(letter));
        QApplication::sendEvent(widget, &press);
    }
}

QModelIndex Named(const SectionTreeView& tree, const QString& name)
{
    return FirstNodeWith(&tree, name);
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
        // The first "b" goes from Alpha to beta and the second from beta to Bravo, although no
        // name starts with "bb".
        QTest::newRow("the same letter again steps on") << "Alpha" << QStringList{"bb"} << "Bravo";
        QTest::newRow("after a pause a new search starts") << "Alpha" << QStringList{"c", "h"} << "Charlie";
        QTest::newRow("a new search looks past the current row") << "beta" << QStringList{"b"} << "Bravo";
        // After Charlie come Delta, Альфа and альт. The last two start with a Cyrillic letter, so
        // the Latin "a" has to go round to Alpha.
        QTest::newRow("past the end it wraps round") << "Charlie" << QStringList{"a"} << "Alpha";
        QTest::newRow("a row under a closed section is not shown") << "Alpha" << QStringList{"e"} << "Alpha";
        // Альфа shares the first three letters, so only the fourth one singles out альт.
        QTest::newRow("Cyrillic, any case") << "Alpha" << QStringList{"АЛЬТ"} << "альт";
        QTest::newRow("no match keeps the selection") << "Charlie" << QStringList{"zz"} << "Charlie";
    }

    void typedLettersSelectTheNextShownRowStartingWithThem()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, bursts);
        QFETCH(QString, selected);
        // Declared before the tree and so destroyed after it, whatever the tree keeps of it.
        tkarts store = TypeAheadStore();
        SectionTreeView tree;
        tree.ShowStore(store);
        // Only top-level rows are counted: six of the eight sections, as Bravo and Echo lie under
        // others.
        QCOMPARE(tree.model()->rowCount(), 6);
        tree.show();
        tree.setCurrentIndex(Named(tree, current));
        for (const QString& burst : bursts)
        {
            // A minute is long enough that a slow run does not split one burst into two searches.
            QApplication::setKeyboardInputInterval(60'000);
            Type(&tree, burst);
            // A pause longer than the interval ends the burst.
            QApplication::setKeyboardInputInterval(0);
            QTest::qWait(5);
        }
        QVERIFY(tree.currentIndex().isValid());
        QCOMPARE(tree.currentIndex().data().toString(), selected);
        // The row left by the search must be the only selected one, not just the current one.
        QCOMPARE(SelectedNodes(&tree), QModelIndexList{tree.currentIndex()});
    }
};

QTEST_MAIN(TreeTypeAheadTest)
#include "test_tree_type_ahead.moc"
