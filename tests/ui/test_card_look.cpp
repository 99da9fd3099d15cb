/*
 * Checks how a cell's look follows from its column, text and attribute, first on the pure
 * functions and then on the real grid. AttrText turns an attribute cell's character into letters,
 * ValueConcealed decides whether a value is covered, and DecideCellLook combines such decisions
 * into a CellLook that can be compared as a whole. The last group deletes the section shown in the
 * grid and confirms from the model and from painted pixels that a hidden value stays covered. Bit
 * 1 means hidden and bit 2 hyperlink, with hyperlink winning when both are set.
 */
#include "test_card_support.h"
#include "ui/card_cell_look.h"

#include <QCheckBox>
#include <QPushButton>

// Both types travel as QTest columns, where an empty optional stands for a row that has no field
// behind it.
Q_DECLARE_METATYPE(CellLook)
Q_DECLARE_METATYPE(std::optional<std::uint8_t>)

using CardSteps = std::function<void(FormFixture&, const CardPanel&)>;
Q_DECLARE_METATYPE(CardSteps)

namespace {
// The value-initialized look, expected wherever a cell gets no special painting.
CellLook Default()
{
    return {};
}

// Expected look for a cell painted specially. With the text left out it describes a bare fill, as
// used for hidden values.
CellLook Filled(QColor fill, QString text = {}, std::optional<QColor> textColor = std::nullopt, bool underline = false)
{
    return CellLook{false, fill, std::move(text), textColor, underline};
}

void DeleteSelectedSection(FormFixture& fixture)
{
    // The answer is arranged before the click, because the click opens the confirmation box and
    // someone has to press Yes while it is up.
    AnswerNextModal([](QWidget* box) { PressMessageBoxButton(box, QMessageBox::Yes); });
    fixture.find<QToolButton>("ToolButton8")->click();
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
}

// Ticks "hidden" for the field of `row` in the attributes dialog.
void HideWithTheDialog(FormFixture& fixture, const CardPanel& panel, int row)
{
    AnswerNextModal([](QWidget* dialog) {
        auto* hidden = dialog->findChild<QCheckBox*>(QStringLiteral("CheckGroup1Item0"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        // Returns from the handler alone, before either pointer is used, if the dialog lacks the
        // expected controls.
        QVERIFY2(hidden && ok, "not the attributes dialog");
        // Sets the state instead of toggling it, so the result does not depend on the field's
        // earlier attribute.
        hidden->setChecked(true);
        ok->click();
    });
    // Clicking the attribute column opens the dialog, so the panel has to be in view mode, where
    // that column exists.
    ClickCell(panel, row, 2);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    ActivateAgain(fixture);
}

// Every pixel inside the cell (its grid lines aside) is the colour of a covered value.
bool PaintedCovered(const CardGrid* grid, int row)
{
    const QImage shot = grid->viewport()->grab().toImage();
    // Trims two pixels from each side to keep grid lines out: a cell 150 by 30 is checked over 146
    // by 26.
    const QRect inside = grid->visualRect(grid->model()->index(row, 1)).adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (shot.pixelColor(x, y) != kHiddenValueFill)
                return false;
    // A cell too small to have an inside would pass the loops without testing a pixel, so an empty
    // rectangle counts as not covered.
    return !inside.isEmpty();
}
} // namespace

// What view mode paints over each cell, decided from the column, the cell text and the field's attribute.
class CardLookTest : public QObject
{
    Q_OBJECT

private slots:
    // Bit 1 gives the first letter and bit 2 the second, so 3 gives both in that order, 4 gives
    // none and 255 gives the same as 3.
    void attributeLetters_data()
    {
        QTest::addColumn<QString>("cellText");
        QTest::addColumn<QString>("letters");
        QTest::newRow("empty text") << QString() << QString();
        QTest::newRow("0") << AttrCellText(0) << QString();
        QTest::newRow("1 hidden") << AttrCellText(1) << QStringLiteral("с");
        QTest::newRow("2 hyperlink") << AttrCellText(2) << QStringLiteral("г");
        QTest::newRow("3 both, hidden first") << AttrCellText(3) << QStringLiteral("сг");
        QTest::newRow("4 meaningless bit") << AttrCellText(4) << QString();
        QTest::newRow("255") << AttrCellText(255) << QStringLiteral("сг");
        QTest::newRow("only the first character counts")
            << QString(AttrCellText(2) + AttrCellText(1)) << QStringLiteral("г");
    }
    void attributeLetters()
    {
        QFETCH(QString, cellText);
        QFETCH(QString, letters);
        QCOMPARE(AttrText(cellText), letters);
    }

    void attributeCellTextIsOneCharacterPerByte()
    {
        // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
        // Attribute 0 also yields one character, U+0000, which keeps it distinct from an empty
        // text.
        for (int attr = 0; attr < 256; ++attr)
        {
            const QString text = AttrCellText(static_cast<std::uint8_t>(attr));
            QCOMPARE(text.size(), 1);
            QCOMPARE(static_cast<int>(text.front().unicode()), attr);
        }
    }

    void cellLook_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<std::optional<std::uint8_t>>("fieldAttr");
        QTest::addColumn<CellLook>("look");
        const QString value = QStringLiteral("значение");
        const QColor blue(0, 0, 255);
        QTest::newRow("name column, hidden field") << 0 << std::optional<std::uint8_t>(1) << Default();
        QTest::newRow("value, plain") << 1 << std::optional<std::uint8_t>(0) << Default();
        // The expected text is empty: a covered value is left out of the look itself, not drawn in
        // a faint colour.
        QTest::newRow("value, hidden") << 1 << std::optional<std::uint8_t>(1) << Filled(QColor(255, 255, 187));
        QTest::newRow("value, hyperlink")
            << 1 << std::optional<std::uint8_t>(2) << Filled(QColor(255, 255, 255), value, blue, true);
        QTest::newRow("value, hidden hyperlink shows as hyperlink")
            << 1 << std::optional<std::uint8_t>(3) << Filled(QColor(255, 255, 255), value, blue, true);
        QTest::newRow("value, 255") << 1 << std::optional<std::uint8_t>(255)
                                    << Filled(QColor(255, 255, 255), value, blue, true);
        QTest::newRow("value, only meaningless bits") << 1 << std::optional<std::uint8_t>(4) << Default();
        QTest::newRow("value without a field behind it") << 1 << std::optional<std::uint8_t>() << Default();
    }
    void cellLook()
    {
        QFETCH(int, column);
        QFETCH(std::optional<std::uint8_t>, fieldAttr);
        QFETCH(CellLook, look);
        QCOMPARE(DecideCellLook(column, QStringLiteral("значение"), fieldAttr), look);
    }

    // The attribute column is painted from its own text, not from the store.
    void attributeColumnLook_data()
    {
        QTest::addColumn<QString>("cellText");
        QTest::addColumn<std::optional<std::uint8_t>>("fieldAttr");
        QTest::addColumn<QString>("letters");
        // Cell and field disagree on purpose: the cell says 1, the field says 2, and the letter
        // for 1 must win.
        QTest::newRow("letters from the cell")
            << AttrCellText(1) << std::optional<std::uint8_t>(2) << QStringLiteral("с");
        QTest::newRow("no field behind it") << AttrCellText(3) << std::optional<std::uint8_t>() << QStringLiteral("сг");
        QTest::newRow("empty grey cell") << AttrCellText(0) << std::optional<std::uint8_t>(0) << QString();
    }
    void attributeColumnLook()
    {
        QFETCH(QString, cellText);
        QFETCH(std::optional<std::uint8_t>, fieldAttr);
        QFETCH(QString, letters);
        // Grey fill and black text hold for all rows, including the one without letters and the
        // one without a field.
        QCOMPARE(DecideCellLook(2, cellText, fieldAttr), Filled(QColor(204, 204, 204), letters, QColor(0, 0, 0)));
    }

    // The grid keeps the deleted section's rows; a value it showed hidden stays covered, in view mode
    // and whenever view mode returns, while the other rows keep the default look.
    void hiddenValuesStayCoveredAfterTheirSectionIsDeleted_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<CardSteps>("steps");
        QTest::addColumn<int>("hiddenRow");
        QTest::addColumn<QString>("hiddenValue");
        QTest::addColumn<int>("plainRow");
        // Toggles the mode. The steps capture it by value because they run after this function has
        // returned.
        const auto edit = [](const CardPanel& panel) { panel.edit->click(); };
        QTest::newRow("deleted in view mode")
            << 1 << CardSteps([](FormFixture& f, const CardPanel&) { DeleteSelectedSection(f); }) << 1
            << QStringLiteral("s3cr3t") << 0;
        QTest::newRow("deleted in edit mode, then back to view mode")
            << 1 << CardSteps([edit](FormFixture& f, const CardPanel& p) {
                   edit(p);
                   DeleteSelectedSection(f);
                   edit(p);
               })
            << 1 << QStringLiteral("s3cr3t") << 0;
        QTest::newRow("deleted in view mode, through edit mode and back")
            << 1 << CardSteps([edit](FormFixture& f, const CardPanel& p) {
                   DeleteSelectedSection(f);
                   edit(p);
                   edit(p);
               })
            << 1 << QStringLiteral("s3cr3t") << 0;
        // Row 1 of section 2 starts out plain, so its cover can come only from the attribute set
        // in the dialog just before the deletion.
        QTest::newRow("hidden with the dialog just before") << 2 << CardSteps([](FormFixture& f, const CardPanel& p) {
            HideWithTheDialog(f, p, 1);
            DeleteSelectedSection(f);
        }) << 1 << QStringLiteral("7") << 0;
    }
    void hiddenValuesStayCoveredAfterTheirSectionIsDeleted()
    {
        QFETCH(int, section);
        QFETCH(CardSteps, steps);
        QFETCH(int, hiddenRow);
        QFETCH(QString, hiddenValue);
        QFETCH(int, plainRow);
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, section);

        steps(fixture, panel);
        QCOMPARE(fixture.session().karts.size(), std::size_t{3});
        QVERIFY(SelectedNodes(panel.tree).isEmpty());
        // All step lists end in view mode, which the checks below need: edit mode has two columns
        // and covers nothing.
        QCOMPARE(panel.grid->model()->columnCount(), 3);
        // The text itself is still in the cell; what hides it is the covering, so both have to be
        // checked.
        QCOMPARE(panel.grid->CellText(hiddenRow, 1), hiddenValue);
        QVERIFY(panel.grid->CellConcealed(hiddenRow, 1));
        QVERIFY(PaintedCovered(panel.grid, hiddenRow));
        // A neighbouring plain row guards against the cheap way to pass, which would be covering
        // the whole column.
        QVERIFY(!panel.grid->CellConcealed(plainRow, 1));
        QVERIFY(!PaintedCovered(panel.grid, plainRow));
        QCOMPARE(DecideCellLook(1, panel.grid->CellText(plainRow, 1), panel.grid->FieldAttr(plainRow)), Default());
    }

    // Attribute 5 is 4 + 1, so the hidden bit counts and the other is ignored. Attribute 3 is 1 +
    // 2, and the hyperlink bit lifts the cover.
    void concealment_data()
    {
        QTest::addColumn<std::optional<std::uint8_t>>("fieldAttr");
        QTest::addColumn<bool>("concealed");
        QTest::newRow("no field") << std::optional<std::uint8_t>() << false;
        QTest::newRow("0") << std::optional<std::uint8_t>(0) << false;
        QTest::newRow("1") << std::optional<std::uint8_t>(1) << true;
        QTest::newRow("2") << std::optional<std::uint8_t>(2) << false;
        QTest::newRow("3") << std::optional<std::uint8_t>(3) << false;
        QTest::newRow("5") << std::optional<std::uint8_t>(5) << true;
    }
    void concealment()
    {
        QFETCH(std::optional<std::uint8_t>, fieldAttr);
        QFETCH(bool, concealed);
        QCOMPARE(ValueConcealed(fieldAttr), concealed);
    }
};

TARNWICK_UI_TEST_MAIN(CardLookTest)
#include "test_card_look.moc"
