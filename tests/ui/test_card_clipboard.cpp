/*
 * Copies card values by button, key and double click, then follows them on the system clipboard:
 * the real text, the mark that tells clipboard managers it is secret, and its removal after a
 * delay or when the window closes. Each test opens a card in a fresh fixture, but the clipboard is
 * shared by the whole process, so tests that depend on its earlier content put a known text there
 * first. The last test looks for a hidden value in tool tips, accessible names, dragging and
 * column widths, and then switches to edit mode, where it may be read.
 */
#include "test_card_support.h"
#include "ui/secret_clipboard.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>

using CopyAction = std::function<void(const CardPanel&)>;
// Lets QTest store the function in a data column and fetch it back, so each row can bring its own
// way of copying.
Q_DECLARE_METATYPE(CopyAction)

// Copying a value, and a hidden value staying out of sight everywhere else.
class CardClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void copiesTheRealValueMarkedAsSecret_data()
    {
        QTest::addColumn<CopyAction>("copy");
        QTest::addColumn<QString>("value");
        // No cell is clicked here, so the button has to work on the row that is current once the
        // card is open.
        QTest::newRow("button right after selecting: the first field")
            << CopyAction([](const CardPanel& p) { p.copy->click(); }) << QStringLiteral("ivan");
        QTest::newRow("button, hidden value in view mode") << CopyAction([](const CardPanel& p) {
            ClickCell(p, 1, 0);
            p.copy->click();
        }) << QStringLiteral("s3cr3t");
        QTest::newRow("double click on a hidden value")
            << CopyAction([](const CardPanel& p) { DoubleClickCell(p, 1, 1); }) << QStringLiteral("s3cr3t");
        // Column 0 holds the name, but the row's value is what must be copied.
        QTest::newRow("double click on the name copies the value")
            << CopyAction([](const CardPanel& p) { DoubleClickCell(p, 2, 0); }) << QStringLiteral("https://x.example");
        QTest::newRow("copy key in the grid") << CopyAction([](const CardPanel& p) {
            ClickCell(p, 1, 0);
            QTest::keyClick(p.grid, Qt::Key_C, Qt::ControlModifier);
        }) << QStringLiteral("s3cr3t");
        // The first click on the edit button switches the mode, so the cell is chosen and copied
        // in edit mode.
        QTest::newRow("button in edit mode") << CopyAction([](const CardPanel& p) {
            p.edit->click();
            ClickCell(p, 3, 0);
            p.copy->click();
        }) << QStringLiteral("1234");
    }

    void copiesTheRealValueMarkedAsSecret()
    {
        QFETCH(CopyAction, copy);
        QFETCH(QString, value);
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        // A known text that no row expects, so a copy that did nothing cannot pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        copy(panel);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->text(), value);
        // The hint travels as a second format beside the text; a copy made with setText alone
        // would lack it.
        QCOMPARE(mime->data(QString::fromLatin1(kPasswordManagerHintType)), QByteArray("secret"));
        // Copying must not count as a change to the database.
        QVERIFY(!Marked(panel));
    }

    // A copied value leaves the clipboard after fifteen seconds (shortened here) and when the window
    // closes, unless something else was copied since.
    void aCopiedValueIsForgottenAfterTheDelay()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        // The clipboard helper is a child of the grid and its timer a child of the helper, so both
        // can be found without an accessor.
        auto* secret = panel.grid->findChild<SecretClipboard*>();
        QVERIFY(secret);
        const auto* delay = secret->findChild<QTimer*>();
        QVERIFY(delay);

        ClickCell(panel, 1, 0);
        panel.copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("s3cr3t"));
        QVERIFY(delay->isActive());
        // The real delay is checked before it is shortened, otherwise the fifteen seconds would go
        // untested.
        QCOMPARE(delay->intervalAsDuration(), std::chrono::milliseconds(15000));
        // The countdown is already running and QTRY_COMPARE gives up after five seconds by
        // default, so the new delay must apply to the running countdown too.
        secret->SetForgetDelay(std::chrono::milliseconds(50));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
        QVERIFY(!Marked(panel));
    }

    void closingTheWindowForgetsTheCopy_data()
    {
        QTest::addColumn<QString>("copiedSince");
        QTest::addColumn<QString>("left");
        QTest::newRow("nothing copied since") << QString() << QString();
        // Text the user copied later is not the program's to clear, so it must survive the
        // closing.
        QTest::newRow("the user copied since") << QStringLiteral("mine") << QStringLiteral("mine");
    }
    void closingTheWindowForgetsTheCopy()
    {
        QFETCH(QString, copiedSince);
        QFETCH(QString, left);
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        DoubleClickCell(panel, 1, 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("s3cr3t"));
        // An empty column means that nothing was copied in between.
        if (!copiedSince.isEmpty())
            QGuiApplication::clipboard()->setText(copiedSince);
        fixture.Close();
        QCOMPARE(QGuiApplication::clipboard()->text(), left);
    }

    void nothingIsCopiedWithoutARow()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 3);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // With no row to take a value from, the button must leave the earlier text alone and not
        // empty the clipboard.
        panel.copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Tool tips, screen readers and dragging never give away a hidden value in view mode.
    void hiddenValuesStayOutOfSight()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);

        const QString hint = QStringLiteral("Двойной клик - копировать в буфер обмена");
        // Row 0 has a visible value and row 1 a hidden one; both must give the same hint and not
        // the value.
        for (const int row : {0, 1})
        {
            const QPoint at = CellCenter(panel.grid, row, 1);
            // Sent straight to the viewport, so the test need not hover and wait. The event takes
            // the position twice, in viewport and in screen coordinates.
            QHelpEvent help(QEvent::ToolTip, at, panel.grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(panel.grid->viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), hint);
            QToolTip::hideText();
        }

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(panel.grid);
        QVERIFY(table && table->tableInterface());
        const auto cellName = [&](int row, int column) {
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
            return cell ? cell->text(QAccessible::Name) : QString();
        };
        // The visible values in rows 0 and 2 show that names really are read from the cells, which
        // gives the check on the hidden row between them its meaning.
        QCOMPARE(cellName(0, 1), QStringLiteral("ivan"));
        QVERIFY(!cellName(1, 1).contains(QStringLiteral("s3cr3t")));
        QCOMPARE(cellName(2, 1), QStringLiteral("https://x.example"));

        QVERIFY(!panel.grid->dragEnabled());
        QCOMPARE(panel.grid->dragDropMode(), QAbstractItemView::NoDragDrop);

        // Fitting the value column to its contents (a double click on its border) ignores a hidden value.
        panel.grid->resizeColumnToContents(1);
        const int fitted = panel.grid->columnWidth(1);
        QAbstractItemModel* card = panel.grid->model();
        // Two hundred letters would widen the column if the hidden text were measured, so an equal
        // width shows that it is not.
        card->setData(card->index(1, 1), QString(200, QLatin1Char('x')));
        panel.grid->resizeColumnToContents(1);
        QCOMPARE(panel.grid->columnWidth(1), fitted);
        // Put back because the check in edit mode below expects the original value.
        card->setData(card->index(1, 1), QStringLiteral("s3cr3t"));

        // Edit mode shows every value as plain text, to screen readers too.
        panel.edit->click();
        QCOMPARE(cellName(1, 1), QStringLiteral("s3cr3t"));
    }
};

TARNWICK_UI_TEST_MAIN(CardClipboardTest)
#include "test_card_clipboard.moc"
