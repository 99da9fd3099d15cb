/*
 * Drives the card panel through a real form and checks what the grid holds, which mode it is in
 * and what it paints. A test builds its own FormFixture, opens the panel with OpenCard (section 0
 * meaning none selected), clicks as a user would, then reads back the grid, the session or the
 * modified marker. Section numbers start at 1, so section 1 is SampleKarts()[0]. Painting is
 * judged from a grabbed image of the viewport, so the form is sized and laid out before cells are
 * measured.
 */
#include "test_card_support.h"
#include "ui/card_cell_look.h"

#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>

// Loading cards into the grid, the two modes, and what view mode paints.
class CardGridTest : public QObject
{
    Q_OBJECT

private slots:
    void selectingASectionLoadsItsCard()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 0);
        auto* toolBar = fixture.find<QToolBar>("ToolBar2");
        QVERIFY(!toolBar->isEnabled());
        // Even with no section selected the grid has one row and its attribute column, while the
        // toolbar stays disabled until a section is clicked.
        QCOMPARE(panel.grid->model()->rowCount(), 1);
        QCOMPARE(panel.grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Атрибуты"));
        QCOMPARE(panel.grid->columnWidth(2), 40);

        ClickSection(panel, 1);
        QVERIFY(toolBar->isEnabled());
        QCOMPARE(GridColumn(panel.grid, 0), QStringList({"логин", "пароль", "сайт", "пин"}));
        QCOMPARE(GridColumn(panel.grid, 1), QStringList({"ivan", "s3cr3t", "https://x.example", "1234"}));
        // The attribute cells hold the byte itself as one character, not the letters painted for
        // it, so the comparison goes through AttrCellText.
        QCOMPARE(GridColumn(panel.grid, 2),
                 QStringList({AttrCellText(0), AttrCellText(1), AttrCellText(2), AttrCellText(3)}));
        QCOMPARE(panel.memo->toPlainText(), QStringLiteral("первая строка\nвторая\n"));

        // A shorter card leaves nothing of the longer one behind; a card without fields has no rows.
        ClickSection(panel, 2);
        QCOMPARE(GridColumn(panel.grid, 0), QStringList({"номер", "код"}));
        QCOMPARE(GridColumn(panel.grid, 1), QStringList({"42", "7"}));
        ClickSection(panel, 3);
        QCOMPARE(panel.grid->model()->rowCount(), 0);
        QVERIFY(panel.memo->toPlainText().isEmpty());

        // Browsing sections must be read-only: the whole store is compared, not just the sections
        // visited.
        QCOMPARE(fixture.session().karts, SampleKarts());
        QVERIFY(!Marked(panel));
    }

    void editModeShowsEveryValueAndViewModeBringsTheAttributesBack()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        // A width other than the initial 40, so the check after returning to view mode shows that
        // the width is set again and not remembered.
        panel.grid->setColumnWidth(2, 90);

        panel.edit->click();
        QVERIFY(panel.edit->isChecked());
        QCOMPARE(panel.grid->model()->columnCount(), 2);
        QVERIFY(panel.add->isEnabled());
        QCOMPARE(panel.grid->selectionBehavior(), QAbstractItemView::SelectItems);
        QVERIFY(panel.grid->editTriggers() & QAbstractItemView::AnyKeyPressed);
        // With no delegate of its own, column 1 falls back to the view's default painting, which
        // is how hidden values become readable here.
        QCOMPARE(panel.grid->itemDelegateForColumn(1), nullptr);
        QVERIFY(!panel.grid->CellConcealed(1, 1));

        // In edit mode a newly selected card is shown in edit mode too.
        ClickSection(panel, 2);
        QCOMPARE(panel.grid->model()->columnCount(), 2);
        ClickSection(panel, 1);

        panel.edit->click();
        QVERIFY(!panel.edit->isChecked());
        QCOMPARE(panel.grid->model()->columnCount(), 3);
        QCOMPARE(panel.grid->columnWidth(2), 40);
        QCOMPARE(panel.grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Атрибуты"));
        QCOMPARE(GridColumn(panel.grid, 2),
                 QStringList({AttrCellText(0), AttrCellText(1), AttrCellText(2), AttrCellText(3)}));
        QVERIFY(!panel.add->isEnabled());
        QCOMPARE(panel.grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(panel.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(panel.grid->itemDelegateForColumn(1) != nullptr);

        // Two mode switches and two section changes without typing leave the fields and the marker
        // as they were.
        QCOMPARE(FieldsOf(fixture, 1), SampleKarts()[0].fields);
        QVERIFY(!Marked(panel));
    }

    // The rendered look of each kind of value, and of the attribute column.
    void viewModePaintsHiddenAndHyperlinkValues()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 0);
        fixture.form().resize(600, 600);
        fixture.find<QSplitter>("Splitter1")->setSizes({100, 450});
        // Lets pending layout work finish; otherwise the cell rectangles could be measured at the
        // old sizes.
        QCoreApplication::processEvents();
        ClickSection(panel, 1);
        panel.grid->setColumnWidth(1, 150);
        QVERIFY(panel.grid->model()->rowCount() == 4);
        // The last cell lying fully inside the viewport means the cells before it are visible too,
        // so no pixel is read outside the image.
        QVERIFY(panel.grid->viewport()->rect().contains(panel.grid->visualRect(panel.grid->model()->index(3, 2))));

        // Viewport coordinates serve directly as pixel coordinates in this image, so one logical
        // pixel has to be one image pixel.
        const QImage shot = panel.grid->viewport()->grab().toImage();
        const auto cell = [&](int row, int column) {
            return panel.grid->visualRect(panel.grid->model()->index(row, column));
        };
        // Samples the background one pixel in from the bottom right, where text is not expected to
        // reach.
        const auto corner = [&](int row, int column) {
            return shot.pixelColor(cell(row, column).bottomRight() - QPoint(1, 1));
        };
        // Counts exact colour matches. Smoothed glyph edges blend with the background and do not
        // count, hence a low threshold for blue text instead of a precise number.
        const auto countColor = [&](int row, int column, QColor color) {
            int count = 0;
            const QRect r = cell(row, column);
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    count += shot.pixelColor(x, y) == color;
            return count;
        };
        const QColor grey(204, 204, 204), yellow(255, 255, 187), white(255, 255, 255), blue(0, 0, 255);
        const int area = cell(1, 1).width() * cell(1, 1).height();

        // Hidden: the whole cell light yellow, no trace of the text.
        QCOMPARE(countColor(1, 1, yellow), area);
        // Hyperlink, and hidden hyperlink: blue text on white.
        for (const int row : {2, 3})
        {
            QCOMPARE(corner(row, 1), white);
            QVERIFY2(countColor(row, 1, blue) > 10, "no blue text");
        }
        // Plain value: default look, no blue, no yellow.
        QCOMPARE(countColor(0, 1, blue), 0);
        QCOMPARE(countColor(0, 1, yellow), 0);
        // Attribute cells grey; letters only where bits are set.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(corner(row, 2), grey);
        // Attribute 0 has no letters, so grey fills the cell completely; attribute 1 in the next
        // row paints a letter, which must take some grey away.
        QCOMPARE(countColor(0, 2, grey), cell(0, 2).width() * cell(0, 2).height());
        QVERIFY(countColor(1, 2, grey) < cell(1, 2).width() * cell(1, 2).height());

        // Edit mode paints every value plainly.
        panel.edit->click();
        const QImage editShot = panel.grid->viewport()->grab().toImage();
        // Measured again after the switch, because dropping the attribute column may have moved or
        // resized the cells.
        const QRect hidden = cell(1, 1);
        int yellowInEdit = 0;
        for (int y = hidden.top(); y <= hidden.bottom(); ++y)
            for (int x = hidden.left(); x <= hidden.right(); ++x)
                yellowInEdit += editShot.pixelColor(x, y) == yellow;
        QCOMPARE(yellowInEdit, 0);
    }

    void enteringTheGridWithoutASelectionIsRefused()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 0);
        // Filled in by the handler and compared outside it, since a failing check inside the
        // lambda leaves just the lambda. If no box appears, the empty texts and NoIcon make the
        // comparisons fail.
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        AnswerNextModal([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            PressMessageBoxButton(dialog, QMessageBox::Ok);
        });
        ClickCell(panel, 0, 0);
        QCOMPARE(caption, QStringLiteral("Не активно"));
        QCOMPARE(text, QStringLiteral("Сначала выберите раздел"));
        QCOMPARE(icon, QMessageBox::Information);
        // A widget has keyboard focus only while its window is active, so the form is activated
        // again after the message box closes.
        ActivateAgain(fixture);
        QVERIFY(panel.tree->hasFocus());
        QVERIFY(!Marked(panel));

        // With a section selected the grid takes the focus without a word.
        ClickSection(panel, 2);
        ClickCell(panel, 0, 0);
        QVERIFY(panel.grid->hasFocus());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

TARNWICK_UI_TEST_MAIN(CardGridTest)
#include "test_card_grid.moc"
