#include "test_card_support.h"

// Edit mode appends a row when the user moves down from a last row holding text, and withdraws it
// when the user moves back up without typing; the card follows the grid both ways at once.
class CardAutoRowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormFixture> fixture;
    CardPanel panel_{};

    void StartInEditMode(int section)
    {
        panel_ = OpenCard(*fixture, section);
        panel_.edit->click();
        QVERIFY(panel_.edit->isChecked());
    }

private slots:
    void init() { fixture = std::make_unique<FormFixture>(); }

    void cleanup() { fixture.reset(); }

    void downFromTheLastRowAppendsAndUpWithdraws()
    {
        StartInEditMode(2);
        ClickCell(panel_, 1, 1);
        PressKey(Qt::Key_Down);
        QCOMPARE(panel_.grid->model()->rowCount(), 3);
        QCOMPARE(panel_.grid->CurrentRow(), 2);
        QCOMPARE(panel_.grid->CurrentColumn(), 1);
        QCOMPARE(FieldsOf(*fixture, 2).size(), std::size_t{3});
        QCOMPARE(FieldsOf(*fixture, 2).back(), tzapkart{});

        PressKey(Qt::Key_Up);
        QCOMPARE(panel_.grid->model()->rowCount(), 2);
        QCOMPARE(panel_.grid->CurrentRow(), 1);
        QCOMPARE(FieldsOf(*fixture, 2), SampleKarts()[1].fields);
        // Moving around the card changes nothing that needs saving, apart from the editing-done of the click.
        ClickTreeBlank(panel_);
        QCOMPARE(FieldsOf(*fixture, 2), SampleKarts()[1].fields);
    }

    void typingIntoTheAppendedRowKeepsIt()
    {
        StartInEditMode(2);
        ClickCell(panel_, 1, 0);
        PressKey(Qt::Key_Down);
        TypeIntoFocus(QStringLiteral("новое"));
        PressKey(Qt::Key_Up);
        QCOMPARE(panel_.grid->model()->rowCount(), 3);
        QCOMPARE(panel_.grid->CellText(2, 0), QStringLiteral("новое"));
        QCOMPARE(FieldsOf(*fixture, 2).back(), Field("новое", "", 0));
        QVERIFY(Marked(panel_));
    }

    void nothingIsAppendedBelowAnEmptyRowOrInViewMode()
    {
        StartInEditMode(2);
        ClickCell(panel_, 1, 0);
        PressKey(Qt::Key_Down);
        // The appended row is empty: moving down again appends nothing more.
        PressKey(Qt::Key_Down);
        QCOMPARE(panel_.grid->model()->rowCount(), 3);
        QCOMPARE(FieldsOf(*fixture, 2).size(), std::size_t{3});
        PressKey(Qt::Key_Up);

        panel_.edit->click();
        ClickCell(panel_, 1, 0);
        PressKey(Qt::Key_Down);
        QCOMPARE(panel_.grid->model()->rowCount(), 2);
        QCOMPARE(FieldsOf(*fixture, 2).size(), std::size_t{2});
    }

    // A row left by moving elsewhere is no longer withdrawn by Up.
    void onlyTheFreshlyAppendedRowIsWithdrawn()
    {
        StartInEditMode(2);
        ClickCell(panel_, 1, 0);
        PressKey(Qt::Key_Down);
        ClickCell(panel_, 0, 0);
        ClickCell(panel_, 2, 0);
        PressKey(Qt::Key_Up);
        QCOMPARE(panel_.grid->model()->rowCount(), 3);
        QCOMPARE(FieldsOf(*fixture, 2).size(), std::size_t{3});
    }
};

TARNWICK_UI_TEST_MAIN(CardAutoRowsTest)
#include "test_card_auto_rows.moc"
