/*
 * Renames sections through the tree's in-place editor and follows the text into the store, the
 * outline and the saved file. OpenLabelEditor hands back the focused line edit; a test then types
 * and ends the edit with Return, with Escape or by closing the window. The editor pointer serves
 * just until the edit ends, after which results are read from the session or with ReadBack.
 */
#include "test_tree_outline.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace {
const tkarts kTwoSections = StoreFromRows({{1, 0, "Почта", 1}, {2, 1, "Банк"}});

// Opens the label editor of the named node the way a user does: select it and press F2.
QLineEdit* OpenLabelEditor(FormFixture& fixture, const QString& name)
{
    SectionTreeView* tree = TreeOf(fixture);
    tree->setFocus();
    tree->setCurrentIndex(NodeNamed(tree, name));
    QTest::keyClick(tree, Qt::Key_F2);
    // The new editor takes the keyboard focus. If F2 opened none, the cast gives null, hence the
    // check after each call.
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// Ids count from 1 by store position, so id 2 reads element 1; the id must lie between 1 and the
// section count.
const std::string& StoredName(FormFixture& fixture, std::int32_t id)
{
    return fixture.session().karts[static_cast<std::size_t>(id) - 1].name;
}
} // namespace

class TreeEditTest : public QObject
{
    Q_OBJECT

private slots:
    void renameInPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("Cyrillic with spaces") << QStringLiteral("Почта банка, вход");
        QTest::newRow("empty") << QString();
    }

    void renameInPlace()
    {
        QFETCH(QString, typed);
        FormFixture fixture;
        fixture.WriteDatabase(kTwoSections);
        fixture.Start();
        QLineEdit* editor = OpenLabelEditor(fixture, QStringLiteral("Банк"));
        QVERIFY(editor);
        editor->selectAll();
        // Clearing first matters for the empty row: typing nothing would otherwise commit the old
        // "Банк".
        QTest::keyClick(editor, Qt::Key_Backspace);
        TypeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);

        // The commit may arrive after keyClick has returned, so the store is polled.
        QTRY_COMPARE(QString::fromStdString(StoredName(fixture, 2)), typed);
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("Почта:1+(%1:2)").arg(typed));
        QCOMPARE(StoredName(fixture, 1), std::string("Почта"));
        QVERIFY(ShowsModified(fixture));

        fixture.Close();
        QCOMPARE(QString::fromStdString(fixture.ReadBack()[1].name), typed);
    }

    void cancelledEditKeepsTheNameButMarksModified()
    {
        FormFixture fixture;
        fixture.WriteDatabase(kTwoSections);
        fixture.Start();
        QLineEdit* editor = OpenLabelEditor(fixture, QStringLiteral("Почта"));
        QVERIFY(editor);
        TypeText(editor, QStringLiteral("другое"));
        QTest::keyClick(editor, Qt::Key_Escape);

        QCOMPARE(fixture.session().karts, kTwoSections);
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("Почта:1+(Банк:2)"));
        // The mark does not depend on a changed name: the store still equals kTwoSections here.
        QVERIFY(fixture.session().modified());
        QVERIFY(ShowsModified(fixture));
    }

    void lineBreaksInALabelNeverReachTheStore_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("pasted from the clipboard") << true;
        QTest::newRow("put into the editor") << false;
    }

    void lineBreaksInALabelNeverReachTheStore()
    {
        QFETCH(bool, pasted);
        // Three kinds of break, CR LF, LF and CR, split the text into four parts.
        const QString withBreaks = QStringLiteral("Банк\r\nкарта\nвторая\rтретья");
        FormFixture fixture;
        fixture.WriteDatabase(kTwoSections);
        fixture.Start();
        QLineEdit* editor = OpenLabelEditor(fixture, QStringLiteral("Банк"));
        QVERIFY(editor);
        if (pasted)
        {
            QGuiApplication::clipboard()->setText(withBreaks);
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        }
        else
        {
            editor->setText(withBreaks);
        }
        QTest::keyClick(editor, Qt::Key_Return);

        // Had the label been cut at the first break, "Банк" would remain and this wait would time
        // out.
        QTRY_VERIFY(StoredName(fixture, 2) != "Банк");
        const QString stored = QString::fromStdString(StoredName(fixture, 2));
        QVERIFY2(!stored.contains(QLatin1Char('\r')) && !stored.contains(QLatin1Char('\n')), qPrintable(stored));
        // The parts after the breaks must survive; what replaces a break is left open.
        QVERIFY2(stored.contains(QStringLiteral("карта")) && stored.contains(QStringLiteral("третья")),
                 qPrintable(stored));
        QCOMPARE(TreeOutline(TreeOf(fixture)), QStringLiteral("Почта:1+(%1:2)").arg(stored));

        fixture.Close();
        QCOMPARE(QString::fromStdString(fixture.ReadBack()[1].name), stored);
    }

    // Closing the window with a label editor open keeps what was typed.
    void anEditStillOpenAtExitIsSaved()
    {
        FormFixture fixture;
        fixture.WriteDatabase(kTwoSections);
        fixture.Start();
        QLineEdit* editor = OpenLabelEditor(fixture, QStringLiteral("Почта"));
        QVERIFY(editor);
        editor->selectAll();
        TypeText(editor, QStringLiteral("Незакрытая"));

        // No Return is sent, so the text can reach the file only if closing takes it from the
        // editor.
        fixture.Close();
        QCOMPARE(fixture.ReadBack()[0].name, std::string("Незакрытая"));
    }
};

TARNWICK_UI_TEST_MAIN(TreeEditTest)
#include "test_tree_edit.moc"
