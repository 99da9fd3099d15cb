/*
 * Tests CardModel without a form: sections are shown from a small store, edited through the model
 * and compared with the store afterwards. ShowSection picks the section whose fields become rows,
 * setData, insertRows, removeRows and DeleteField write through to it, and ShowAttrColumn switches
 * between view and edit mode. After Detach the model lives on rows of its own and no longer
 * touches the store. In these tests a QAbstractItemModelTester is attached before the first
 * section is shown, so it also observes the row and column changes that follow.
 */
#include "ui/card_cell_look.h"
#include "ui/card_model.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <functional>

Q_DECLARE_METATYPE(tkarts)

using ModelEdit = std::function<bool(CardModel&)>;
// Needed to pass an edit as a test column; the bool it returns is the model's own verdict on
// whether the change was accepted.
Q_DECLARE_METATYPE(ModelEdit)
Q_DECLARE_METATYPE(std::vector<tzapkart>)

namespace {
// Section 1: four fields, one of each attribute kind. Section 2: two plain fields. Section 3: none.
// Section 4: one field with every attribute bit set.
tkarts Store()
{
    tkarts karts;
    // Sections are added in order and addressed by ids 1 to 4, so id k is found at index k - 1.
    for (int k = 0; k < 4; ++k)
        AddSection(karts, 0);
    karts[0].fields = {
        {"логин", "ivan", 0}, {"пароль", "s3cr3t", 1}, {"сайт", "https://x.example", 2}, {"пин", "1234", 3}};
    karts[1].fields = {{"номер", "42", 0}, {"код", "7", 0}};
    // The other sections have their fields replaced outright; this one is emptied explicitly, so
    // the result does not depend on what AddSection puts in a new section.
    karts[2].fields.clear();
    karts[3].fields = {{"ключ", "abc", 255}};
    return karts;
}

QStringList Column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Goes through setData with its default edit role, the same call an item delegate makes, and
// passes on whether the model took the text.
bool Set(CardModel& model, int row, int column, const QString& text)
{
    return model.setData(model.index(row, column), text);
}
} // namespace

// The card model under Qt's model tester: it reads the store, changes it only through the store's
// operations, and keeps its rows when no section stands behind it.
class CardModelTest : public QObject
{
    Q_OBJECT

private slots:
    void switchingSectionsShowsExactlyTheNewCard_data()
    {
        QTest::addColumn<QList<int>>("sections");
        QTest::addColumn<QStringList>("names");
        // Shrinking, growing, emptying and repeating are separate cases because rows left over
        // from the previous card would show up differently in each.
        QTest::newRow("longer to shorter") << QList<int>{1, 2} << QStringList{"номер", "код"};
        QTest::newRow("shorter to longer") << QList<int>{2, 1} << QStringList{"логин", "пароль", "сайт", "пин"};
        QTest::newRow("to a card without fields") << QList<int>{1, 3} << QStringList{};
        QTest::newRow("from a card without fields") << QList<int>{3, 4} << QStringList{"ключ"};
        QTest::newRow("the same card again") << QList<int>{2, 2} << QStringList{"номер", "код"};
    }
    void switchingSectionsShowsExactlyTheNewCard()
    {
        QFETCH(QList<int>, sections);
        QFETCH(QStringList, names);
        tkarts karts = Store();
        CardModel model(karts);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before any section: the one empty row of a new card.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.SectionId(), 0);
        QVERIFY(!model.HasField(0));
        for (const int id : sections)
            model.ShowSection(id);
        QCOMPARE(Column(model, 0), names);
        QCOMPARE(model.SectionId(), sections.back());
        // The fields compared are those of the last section visited: for sections 1, 2 that is
        // index 1.
        const auto& fields = karts[static_cast<std::size_t>(sections.back()) - 1].fields;
        for (std::size_t k = 0; k < fields.size(); ++k)
        {
            const int row = static_cast<int>(k);
            QCOMPARE(model.index(row, 1).data().toString(), QString::fromStdString(fields[k].value));
            QCOMPARE(model.index(row, 2).data().toString(), AttrCellText(fields[k].attr));
            QCOMPARE(model.FieldAttr(row), std::optional<std::uint8_t>(fields[k].attr));
        }
        // Showing sections must not write to the store.
        QCOMPARE(karts, Store());
    }

    void editsGoIntoTheStore_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<ModelEdit>("edit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<std::vector<tzapkart>>("fields");

        const tzapkart login{"логин", "ivan", 0}, password{"пароль", "s3cr3t", 1}, site{"сайт", "https://x.example", 2},
            pin{"пин", "1234", 3};
        QTest::newRow("a name, line break replaced")
            << 1 << ModelEdit([](CardModel& m) { return Set(m, 1, 0, QStringLiteral("па\nроль")); }) << true
            << std::vector<tzapkart>{login, {"па роль", "s3cr3t", 1}, site, pin};
        QTest::newRow("a value") << 1 << ModelEdit([](CardModel& m) { return Set(m, 3, 1, QStringLiteral("0000")); })
                                 << true << std::vector<tzapkart>{login, password, site, {"пин", "0000", 3}};
        // The new byte is stored as it is, not merged: 255 becomes 2, so the hidden bit is gone as
        // well.
        QTest::newRow("an attribute replaces the whole byte")
            << 4 << ModelEdit([](CardModel& m) { return Set(m, 0, 2, AttrCellText(kAttrHyperlink)); }) << true
            << std::vector<tzapkart>{{"ключ", "abc", 2}};
        // An empty text carries no attribute byte, unlike AttrCellText(0), which is one character
        // long. The stored 255 must survive.
        QTest::newRow("an empty attribute text is refused")
            << 4 << ModelEdit([](CardModel& m) { return Set(m, 0, 2, QString()); }) << false
            << std::vector<tzapkart>{{"ключ", "abc", 255}};
        // Row 2 equals the row count of this card, so the insertion is an append. The same call at
        // row 1 is refused in the next case.
        QTest::newRow("rows added at the end are empty fields")
            << 2 << ModelEdit([](CardModel& m) { return m.insertRows(2, 2); }) << true
            << std::vector<tzapkart>{{"номер", "42", 0}, {"код", "7", 0}, {}, {}};
        QTest::newRow("a row in the middle is refused")
            << 2 << ModelEdit([](CardModel& m) { return m.insertRows(1, 1); }) << false
            << std::vector<tzapkart>{{"номер", "42", 0}, {"код", "7", 0}};
        // On an empty card row 0 is the end, so this counts as an append too.
        QTest::newRow("a field of a card without fields")
            << 3 << ModelEdit([](CardModel& m) { return m.insertRows(0, 1); }) << true << std::vector<tzapkart>{{}};
        QTest::newRow("rows removed from the middle") << 1 << ModelEdit([](CardModel& m) { return m.removeRows(1, 2); })
                                                      << true << std::vector<tzapkart>{login, pin};
        // removeRows may leave a card with no fields at all, whereas DeleteField keeps a last,
        // cleared one.
        QTest::newRow("every row removed")
            << 1 << ModelEdit([](CardModel& m) { return m.removeRows(0, 4); }) << true << std::vector<tzapkart>{};
        // Rows 1 and 2 are asked for but the card has rows 0 and 1. The request is refused whole,
        // so row 1 is not removed either.
        QTest::newRow("removing past the end is refused")
            << 2 << ModelEdit([](CardModel& m) { return m.removeRows(1, 2); }) << false
            << std::vector<tzapkart>{{"номер", "42", 0}, {"код", "7", 0}};
        QTest::newRow("deleting a middle field") << 1 << ModelEdit([](CardModel& m) { return m.DeleteField(1); })
                                                 << true << std::vector<tzapkart>{login, site, pin};
        // Name and value are emptied while attribute 255 stays, and the call still reports
        // success.
        QTest::newRow("deleting the only field clears it, attribute kept")
            << 4 << ModelEdit([](CardModel& m) { return m.DeleteField(0); }) << true
            << std::vector<tzapkart>{{"", "", 255}};
        QTest::newRow("deleting without a field")
            << 3 << ModelEdit([](CardModel& m) { return m.DeleteField(0); }) << false << std::vector<tzapkart>{};
    }
    void editsGoIntoTheStore()
    {
        QFETCH(int, section);
        QFETCH(ModelEdit, edit);
        QFETCH(bool, accepted);
        QFETCH(std::vector<tzapkart>, fields);
        tkarts karts = Store();
        CardModel model(karts);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.ShowSection(section);

        QCOMPARE(edit(model), accepted);
        tkarts expected = Store();
        // Replacing one section in a fresh store and comparing the whole also catches an edit that
        // strayed into another section.
        expected[static_cast<std::size_t>(section) - 1].fields = fields;
        QCOMPARE(karts, expected);
        // The model shows what the store now holds.
        QCOMPARE(model.rowCount(), static_cast<int>(fields.size()));
        for (std::size_t k = 0; k < fields.size(); ++k)
        {
            const int row = static_cast<int>(k);
            QCOMPARE(model.index(row, 0).data().toString(), QString::fromStdString(fields[k].name));
            QCOMPARE(model.index(row, 1).data().toString(), QString::fromStdString(fields[k].value));
            QCOMPARE(model.index(row, 2).data().toString(), AttrCellText(fields[k].attr));
        }
    }

    // The shown section is deleted from the store: the card keeps what it showed, hidden values
    // stay covered, hyperlinks lose their look, and nothing done to it reaches the store.
    void aDetachedCardKeepsItsRows()
    {
        tkarts karts = Store();
        CardModel model(karts);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.ShowSection(1);
        // Detaching comes before the deletion, while the section's fields still exist for the
        // model to keep.
        model.Detach();
        DeleteSection(karts, 1);
        const tkarts afterDeletion = karts;

        QCOMPARE(model.SectionId(), 0);
        QCOMPARE(Column(model, 0), QStringList({"логин", "пароль", "сайт", "пин"}));
        QCOMPARE(Column(model, 1), QStringList({"ivan", "s3cr3t", "https://x.example", "1234"}));
        QCOMPARE(Column(model, 2), QStringList({AttrCellText(0), AttrCellText(1), AttrCellText(2), AttrCellText(3)}));
        // After detaching, only a value that was really covered keeps an attribute. Attributes 2
        // and 3 drop to none, so neither is drawn as a hyperlink any more.
        const QList<std::optional<std::uint8_t>> looks{std::nullopt, kAttrHidden, std::nullopt, std::nullopt};
        for (int row = 0; row < 4; ++row)
        {
            QVERIFY(!model.HasField(row));
            QCOMPARE(model.FieldAttr(row), looks[row]);
        }
        QVERIFY(model.CellConcealed(1, 1));
        // Row 3 had attribute 3. Its hidden bit is still reported here, although FieldAttr gives
        // nothing for the row.
        QVERIFY(model.ValueHidden(3));

        QVERIFY(Set(model, 0, 0, QStringLiteral("новое")));
        QVERIFY(model.insertRows(4, 1));
        QVERIFY(Set(model, 4, 1, QStringLiteral("добавлено")));
        // Texts and rows can still be changed on a detached card, but DeleteField needs a stored
        // field and refuses.
        QVERIFY(!model.DeleteField(0));
        QCOMPARE(Column(model, 0), QStringList({"новое", "пароль", "сайт", "пин", ""}));
        QCOMPARE(Column(model, 1), QStringList({"ivan", "s3cr3t", "https://x.example", "1234", "добавлено"}));
        // A row added after detaching has no hidden value behind it, so it starts uncovered.
        QVERIFY(!model.CellConcealed(4, 1));

        // Through edit mode and back the attribute column comes back empty; the value stays covered.
        model.ShowAttrColumn(false);
        QVERIFY(!model.CellConcealed(1, 1));
        model.ShowAttrColumn(true);
        // The column's texts are not restored for a detached card, as no field is left to read
        // them from. The cover on row 1 therefore has to come from elsewhere than the cell text.
        QCOMPARE(Column(model, 2), QStringList({"", "", "", "", ""}));
        QVERIFY(model.CellConcealed(1, 1));
        QVERIFY(model.removeRows(4, 1));
        // The snapshot was taken after the deletion, so equality means the edit, the two
        // insertions and the removal all stayed within the model.
        QCOMPARE(karts, afterDeletion);

        // Selecting a section again shows it, all kept rows gone.
        model.ShowSection(1);
        QCOMPARE(Column(model, 0), QStringList({"номер", "код"}));
        QVERIFY(model.HasField(1));
    }

    // Edit mode has no attribute column and shows every value; view mode covers hidden ones, for
    // screen readers too.
    void theModeDecidesTheColumnsAndWhatIsConcealed()
    {
        tkarts karts = Store();
        CardModel model(karts);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.ShowSection(1);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Поле"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Значение"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Атрибуты"));
        // An invalid result means the model supplies no replacement, and Qt's accessibility code
        // then falls back to the displayed text.
        const auto accessible = [&](int row) { return model.index(row, 1).data(Qt::AccessibleTextRole); };
        QCOMPARE(accessible(1).toString(), QStringLiteral("Скрытое"));
        QVERIFY(!accessible(0).isValid());
        QVERIFY(!accessible(3).isValid()); // a hidden hyperlink is shown
        // Users cannot open an editor on an attribute, yet setData still accepts one from code, as
        // the edit table above shows.
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

        model.ShowAttrColumn(false);
        QCOMPARE(model.columnCount(), 2);
        QVERIFY(!accessible(1).isValid());
        QVERIFY(!model.CellConcealed(1, 1));
        // ValueHidden describes the value and ignores the mode; CellConcealed is the one that
        // takes the mode into account.
        QVERIFY(model.ValueHidden(1));
        // A card shown in edit mode stays without the column.
        model.ShowSection(2);
        QCOMPARE(model.columnCount(), 2);
        model.ShowAttrColumn(true);
        // With a section behind the card the returning column is filled again, here for section 2,
        // unlike on a detached card.
        QCOMPARE(Column(model, 2), QStringList({AttrCellText(0), AttrCellText(0)}));
        QCOMPARE(karts, Store());
    }
};

// No widgets are involved, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(CardModelTest)
#include "test_card_model.moc"
