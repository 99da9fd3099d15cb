/*
 * Opens a node by keyboard, closes the window and checks whether the expanded flag reached the
 * database file. One test compares the file byte for byte and the other first presses a button
 * that marks the database modified; both end with Restart, so the final outline comes from the
 * file.
 */
#include "test_tree_outline.h"

#include <QFile>

namespace {
const tkarts kCollapsed = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}});

QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // Ends the run at once: QVERIFY leaves its function with a bare return, which a function
    // returning QByteArray cannot have.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path.c_str());
    return file.readAll();
}

void ExpandByKeyboard(FormFixture& fixture, const QString& name)
{
    SectionTreeView* tree = TreeOf(fixture);
    tree->setFocus();
    tree->setCurrentIndex(NodeNamed(tree, name));
    QTest::keyClick(tree, Qt::Key_Right);
}
} // namespace

// Expanded states live in the store at once but reach the file only with a save the user asked for.
class TreeExitTest : public QObject
{
    Q_OBJECT

private slots:
    void expandingAloneDoesNotRewriteTheDatabase()
    {
        FormFixture fixture;
        fixture.WriteDatabase(kCollapsed);
        // Read before the start, so a write during start-up would show as well.
        const QByteArray before = FileBytes(fixture.databasePath());
        fixture.Start();
        ExpandByKeyboard(fixture, QStringLiteral("A"));
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("A:1+(B:2) C:3"));
        // The store already holds 1 here, while the file must keep 0.
        QCOMPARE(fixture.session().karts[0].expanded, 1);

        fixture.Close();
        QCOMPARE(FileBytes(fixture.databasePath()), before);
        Restart(fixture);
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("A:1(B:2) C:3"));
    }

    void expandedStatesAreSavedWithAChange_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outline");
        QTest::newRow("save states button") << "ToolButton9"
                                            << "A:1+(B:2) C:3";
        QTest::newRow("an added section") << "ToolButton1"
                                          << "A:1+(B:2) C:3 Новый:4";
    }

    void expandedStatesAreSavedWithAChange()
    {
        QFETCH(QString, button);
        QFETCH(QString, outline);
        FormFixture fixture;
        fixture.WriteDatabase(kCollapsed);
        fixture.Start();
        ExpandByKeyboard(fixture, QStringLiteral("A"));
        // With nothing selected ToolButton1 appends at the top level, giving Новый:4 after C.
        TreeOf(fixture)->clearSelection();
        fixture.find<QToolButton>(button.toLatin1().constData())->click();
        QVERIFY(ShowsModified(fixture));

        fixture.Close();
        // A is element 0; the same key press left the file untouched when nothing marked the
        // database modified.
        QCOMPARE(fixture.ReadBack()[0].expanded, 1);
        Restart(fixture);
        QCOMPARE(TreeOutline(TreeOf(fixture)), outline);
    }
};

TARNWICK_UI_TEST_MAIN(TreeExitTest)
#include "test_tree_exit.moc"
