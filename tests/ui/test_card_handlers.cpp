/*
 * Runs the card commands (mode switch, copy, add, delete, typing) against a fresh form and
 * compares the stored fields, the grid's names and the modified marker with the expected ones. The
 * table in commandEffects_data pairs an action with its outcome, and commandEffects plays it on
 * the chosen section, then checks that the other sections are unchanged. A separate test covers an
 * editor left open while another section is selected. Several rows pin down that the marker is not
 * a plain comparison of old and new fields.
 */
#include "test_card_support.h"
#include "ui/card_cell_look.h"

using CardAction = std::function<void(FormFixture&, const CardPanel&)>;
// QTest moves table columns through QVariant, so the std::function type needs a metatype. The rows
// wrap their lambdas in CardAction because the streamed type must match the column's.
Q_DECLARE_METATYPE(CardAction)

namespace {
void EditMode(const CardPanel& panel)
{
    // The button toggles, so this helper expects the panel to be in view mode. A failed check
    // returns from the helper alone, not from the test.
    panel.edit->click();
    QVERIFY(panel.edit->isChecked());
}

// Gives a braced list the exact type of the "fields" column; a bare list cannot be streamed into a
// test row.
std::vector<tzapkart> Fields(std::initializer_list<tzapkart> fields)
{
    return fields;
}
} // namespace

// What each card command does to the selected section's fields and to the modified marker.
class CardHandlersTest : public QObject
{
    Q_OBJECT

private slots:
    void commandEffects_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<CardAction>("action");
        QTest::addColumn<std::vector<tzapkart>>("fields");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("marked");

        // Attributes 0 to 3 cover the combinations of the two lowest bits, so a row that loses or
        // swaps an attribute shows up in the comparison.
        const tzapkart login = Field("логин", "ivan", 0), password = Field("пароль", "s3cr3t", 1),
                       site = Field("сайт", "https://x.example", 2), pin = Field("пин", "1234", 3);
        const auto all = Fields({login, password, site, pin});
        const QStringList allNames{"логин", "пароль", "сайт", "пин"};

        QTest::newRow("switching modes twice") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            p.edit->click();
            p.edit->click();
        }) << all << allNames << false;
        QTest::newRow("copying a value") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            SetCurrentCell(p, 1, 0);
            p.copy->click();
        }) << all << allNames << false;
        QTest::newRow("adding a row in edit mode") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            EditMode(p);
            p.add->click();
        }) << Fields({login, password, site, pin, tzapkart{}})
                                                   << QStringList{"логин", "пароль", "сайт", "пин", ""} << true;
        QTest::newRow("deleting a middle row in view mode") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            ClickCell(p, 1, 0);
            p.remove->click();
        }) << Fields({login, site, pin}) << QStringList{"логин", "сайт", "пин"}
                                                            << true;
        // The click is on column 1, the value, yet the whole field goes: deletion works on the
        // current row.
        QTest::newRow("deleting the last row in edit mode") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            EditMode(p);
            ClickCell(p, 3, 1);
            p.remove->click();
        }) << Fields({login, password, site}) << QStringList{"логин", "пароль", "сайт"}
                                                            << true;
        // A card with a single field is not emptied by the command: name and value become empty
        // while attribute 255 survives, in the store and in the grid.
        QTest::newRow("deleting the only row keeps it, cleared, with its attribute")
            << 4 << CardAction([](FormFixture&, const CardPanel& p) {
                   ClickCell(p, 0, 0);
                   p.remove->click();
                   QCOMPARE(p.grid->CellText(0, 2), AttrCellText(255));
               })
            << Fields({Field("", "", 255)}) << QStringList{""} << true;
        // With zero rows there is no current field, so delete and copy must do nothing and leave
        // the marker alone.
        QTest::newRow("commands on a card without fields") << 3 << CardAction([](FormFixture&, const CardPanel& p) {
            p.remove->click();
            p.copy->click();
            p.edit->click();
            p.edit->click();
        }) << std::vector<tzapkart>{} << QStringList{} << false;
        QTest::newRow("typing a value in edit mode") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            EditMode(p);
            ClickCell(p, 2, 1);
            TypeIntoFocus(QStringLiteral("новый"));
            PressKey(Qt::Key_Return);
            // Qt's delegate commits on Return through the event loop, so the new text is awaited
            // instead of read at once.
            QTRY_COMPARE(p.grid->CellText(2, 1), QStringLiteral("новый"));
        }) << Fields({login, password, Field("сайт", "новый", 2), pin})
                                                     << allNames << true;
        // Escape restores the old name and the fields stay equal, but the marker is still set: it
        // follows the end of editing, not a changed value.
        QTest::newRow("a cancelled edit still reports editing done")
            << 2 << CardAction([](FormFixture&, const CardPanel& p) {
                   EditMode(p);
                   ClickCell(p, 0, 0);
                   TypeIntoFocus(QStringLiteral("x"));
                   PressKey(Qt::Key_Escape);
               })
            << SampleKarts()[1].fields << QStringList{"номер", "код"} << true;
        QTest::newRow("an edit left open by clicking the tree is stored")
            << 2 << CardAction([](FormFixture&, const CardPanel& p) {
                   EditMode(p);
                   ClickCell(p, 1, 0);
                   TypeIntoFocus(QStringLiteral("имя"));
                   ClickTreeBlank(p);
               })
            << Fields({Field("номер", "42", 0), Field("имя", "7", 0)}) << QStringList{"номер", "имя"} << true;
        // No editor is opened and no field changes, yet entering and leaving the grid sets the
        // marker.
        QTest::newRow("entering the grid and leaving it for the tree")
            << 2 << CardAction([](FormFixture&, const CardPanel& p) {
                   ClickCell(p, 1, 1);
                   QVERIFY(p.grid->hasFocus());
                   ClickTreeBlank(p);
               })
            << SampleKarts()[1].fields << QStringList{"номер", "код"} << true;
    }

    void commandEffects()
    {
        QFETCH(int, section);
        QFETCH(CardAction, action);
        QFETCH(std::vector<tzapkart>, fields);
        QFETCH(QStringList, names);
        QFETCH(bool, marked);

        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, section);
        action(fixture, panel);
        // A failed check inside the action returns from its lambda only. Stopping here keeps the
        // later comparisons from reporting follow-on failures.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(FieldsOf(fixture, section), fields);
        QCOMPARE(GridColumn(panel.grid, 0), names);
        QCOMPARE(Marked(panel), marked);
        QCOMPARE(fixture.session().modified(), marked);
        // Nothing else in the store moved.
        tkarts expected = SampleKarts();
        // Section numbers start at 1 and the vector at 0: for section 2 the expected fields
        // replace those of element 1, and the rest stays as in the sample.
        expected[static_cast<std::size_t>(section) - 1].fields = fields;
        QCOMPARE(fixture.session().karts, expected);
    }

    // Switching sections while editing: the typed text goes to the section it was typed in.
    void anEditGoesToTheSectionItWasTypedIn()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 2);
        EditMode(panel);
        ClickCell(panel, 0, 1);
        // The editor is still open when the other section is clicked. Were the text committed
        // after the switch, "99" would land in section 1's first field.
        TypeIntoFocus(QStringLiteral("99"));
        ClickSection(panel, 1);
        QCOMPARE(FieldsOf(fixture, 2)[0], Field("номер", "99", 0));
        QCOMPARE(FieldsOf(fixture, 1), SampleKarts()[0].fields);
        QCOMPARE(GridColumn(panel.grid, 1), QStringList({"ivan", "s3cr3t", "https://x.example", "1234"}));
    }
};

TARNWICK_UI_TEST_MAIN(CardHandlersTest)
#include "test_card_handlers.moc"
