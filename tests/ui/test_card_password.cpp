/*
 * Drives the card panel's password generator by its tool button and by Ctrl+G, then reads the
 * result back from the session and the grid. The data-driven tests carry the user's steps as a
 * CardAction lambda, so one body opens section 1, runs the steps and checks the outcome. The
 * button opens a modal recipe dialog, so its answer must be arranged before the click; Ctrl+G is
 * given no dialog to answer. The last test links the two: the recipe accepted in the dialog is the
 * one Ctrl+G uses next.
 */
#include "test_card_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>

using CardAction = std::function<void(FormFixture&, const CardPanel&)>;
// Lets a test table hold the action, since QTest::addColumn and QFETCH handle cells by their Qt
// metatype.
Q_DECLARE_METATYPE(CardAction)

namespace {
QToolButton* GeneratorButton(FormFixture& fixture)
{
    return fixture.find<QToolButton>("ToolButton11");
}

// The button is a toggle, so call this from view mode: a second call would switch editing off and
// fail the check.
void EditMode(const CardPanel& panel)
{
    panel.edit->click();
    QVERIFY(panel.edit->isChecked());
}

void PressCtrlG()
{
    // The key goes to whatever has the focus, the grid or an open cell editor, so the caller must
    // place the focus first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
}

// Answers the recipe dialog: `length` characters of the ticked boxes only, then OK (or Cancel).
void AnswerRecipe(int length, const QStringList& ticked, bool accept = true)
{
    // Captured by value, because the handler runs after this function has returned and its
    // arguments are gone.
    AnswerNextModal([=](QWidget* dialog) {
        dialog->findChild<QSpinBox*>(QStringLiteral("LengthSpin"))->setValue(length);
        // Sets every box, ticked or not, so nothing from a remembered recipe stays on.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(ticked.contains(box->objectName()));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

void ClickGenerator(FormFixture& fixture, int length, const QStringList& ticked, bool accept = true)
{
    // Must come before the click, which does not return until the modal dialog is closed.
    AnswerRecipe(length, ticked, accept);
    GeneratorButton(fixture)->click();
    ActivateAgain(fixture);
}

const QRegularExpression kTwelveDigits(QStringLiteral("^[0-9]{12}$"));
// The range from ! to ~ is printable ASCII without the space. The anchors make the length part of
// the check: 19 or 21 characters do not match.
const QRegularExpression kDefaultRecipe(QStringLiteral("^[!-~]{20}$"));
} // namespace

// The generator button and Ctrl+G put a new password into the current field's value and nowhere else.
class CardPasswordTest : public QObject
{
    Q_OBJECT

private slots:
    void theFifthCardButtonWorksInEditModeOnly()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 0);
        QToolButton* generator = GeneratorButton(fixture);
        QVERIFY(generator);
        QStringList order;
        for (QAction* action : fixture.find<QToolBar>("ToolBar2")->actions())
            if (QWidget* widget = fixture.find<QToolBar>("ToolBar2")->widgetForAction(action))
                order << widget->objectName();
        // The list is cut from ToolButton6 to its end, so this also proves that ToolButton11 is
        // the last widget on the bar.
        QCOMPARE(order.mid(order.indexOf(QStringLiteral("ToolButton6"))), QStringList({"ToolButton6", "ToolButton11"}));
        QVERIFY(!generator->icon().isNull());
        ClickSection(panel, 1);
        QVERIFY(!generator->isEnabled());
        EditMode(panel);
        QVERIFY(generator->isEnabled());
        // The second click leaves edit mode, and the generator must go back to disabled with it.
        panel.edit->click();
        QVERIFY(!generator->isEnabled());
    }

    void fillsTheCurrentValue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<CardAction>("action");
        QTest::addColumn<QRegularExpression>("expected");

        // The click lands on the name in column 0, yet the button has to fill the value beside it.
        // Ctrl+G differs here: in a name cell it changes nothing, as leavesTheCardAlone checks.
        QTest::newRow("button on a plain field") << 0 << CardAction([](FormFixture& f, const CardPanel& p) {
            ClickCell(p, 0, 0);
            ClickGenerator(f, 12, {"DigitsCheck"});
        }) << kTwelveDigits;
        QTest::newRow("button on a hidden field") << 1 << CardAction([](FormFixture& f, const CardPanel& p) {
            ClickCell(p, 1, 1);
            ClickGenerator(f, 12, {"DigitsCheck"});
        }) << kTwelveDigits;
        QTest::newRow("Ctrl+G in the value cell") << 1 << CardAction([](FormFixture&, const CardPanel& p) {
            // Setting the current cell by program is not a click, so the grid is given the focus
            // explicitly for the key to reach it.
            p.grid->setFocus();
            SetCurrentCell(p, 1, 1);
            PressCtrlG();
        }) << kDefaultRecipe;
        QTest::newRow("Ctrl+G while typing a value") << 3 << CardAction([](FormFixture&, const CardPanel& p) {
            ClickCell(p, 3, 1);
            // Typing opens the cell editor, which then receives Ctrl+G. The typed letters are not
            // ASCII, so if one of them survived next to the new password, kDefaultRecipe would not
            // match.
            TypeIntoFocus(QStringLiteral("набрано"));
            PressCtrlG();
        }) << kDefaultRecipe;
    }

    void fillsTheCurrentValue()
    {
        QFETCH(int, row);
        QFETCH(CardAction, action);
        QFETCH(QRegularExpression, expected);

        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        EditMode(panel);
        action(fixture, panel);
        // A failed QVERIFY inside a helper or the action returns from that function only, so the
        // test has to stop itself here.
        if (QTest::currentTestFailed())
            return;

        const std::vector<tzapkart> fields = FieldsOf(fixture, 1);
        const QString value = QString::fromStdString(fields[static_cast<std::size_t>(row)].value);
        QVERIFY2(expected.match(value).hasMatch(), qPrintable(value));
        QCOMPARE(panel.grid->CellText(row, 1), value);
        QVERIFY(Marked(panel));
        QVERIFY(fixture.session().modified());
        // Only that value changed: the name and the attributes (the hidden bit) stay.
        std::vector<tzapkart> expectedFields = SampleKarts()[0].fields;
        // Starts from the sample and replaces just the generated value. For row 1 the expected
        // field is the old name, the new value and attribute 1, so a lost hidden bit fails the
        // comparison.
        expectedFields[static_cast<std::size_t>(row)].value = value.toStdString();
        QCOMPARE(fields, expectedFields);
    }

    void leavesTheCardAlone_data()
    {
        QTest::addColumn<CardAction>("action");

        QTest::newRow("Ctrl+G in view mode") << CardAction([](FormFixture&, const CardPanel& p) {
            ClickCell(p, 1, 1);
            PressCtrlG();
        });
        QTest::newRow("Ctrl+G in the name cell") << CardAction([](FormFixture&, const CardPanel& p) {
            EditMode(p);
            p.grid->setFocus();
            SetCurrentCell(p, 1, 0);
            PressCtrlG();
        });
        QTest::newRow("the dialog cancelled") << CardAction([](FormFixture& f, const CardPanel& p) {
            EditMode(p);
            SetCurrentCell(p, 1, 1);
            // The recipe is filled in before Cancel is pressed, so a dialog that applied its
            // answer anyway would be caught.
            ClickGenerator(f, 12, {"DigitsCheck"}, false);
        });
    }

    void leavesTheCardAlone()
    {
        QFETCH(CardAction, action);

        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        action(fixture, panel);
        if (QTest::currentTestFailed())
            return;
        // Compares the whole database, not just section 1, so a password written to another
        // section is noticed too.
        QCOMPARE(fixture.session().karts, SampleKarts());
        QVERIFY(!Marked(panel));
    }

    // The dialog opens with the last answer, which Ctrl+G then uses too; it shows the strength.
    void theLastAnswerIsRemembered()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 2);
        EditMode(panel);
        SetCurrentCell(panel, 0, 1);
        ClickGenerator(fixture, 12, {"DigitsCheck"});

        // The button click moved through a dialog, so the focus is put back on the grid before the
        // key is pressed.
        panel.grid->setFocus();
        SetCurrentCell(panel, 1, 1);
        PressCtrlG();
        // Twelve digits instead of twenty mixed characters show that the key took the recipe from
        // the dialog.
        QVERIFY(kTwelveDigits.match(QString::fromStdString(FieldsOf(fixture, 2)[1].value)).hasMatch());

        QStringList ticked;
        int length = 0;
        QString strength;
        // Starts as true, and the length as 0, so the checks below fail if the dialog never opens.
        bool okWithoutClasses = true;
        // Capturing by reference is fine here: the click below runs the dialog to its end while
        // these locals still exist.
        AnswerNextModal([&](QWidget* dialog) {
            length = dialog->findChild<QSpinBox*>(QStringLiteral("LengthSpin"))->value();
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->isChecked())
                    ticked << box->objectName();
            // Read before DigitsCheck is cleared, while the dialog still shows the remembered
            // recipe.
            strength = dialog->findChild<QLabel*>(QStringLiteral("EntropyLabel"))->text();
            dialog->findChild<QCheckBox*>(QStringLiteral("DigitsCheck"))->setChecked(false);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
            okWithoutClasses = buttons->button(QDialogButtonBox::Ok)->isEnabled();
            buttons->button(QDialogButtonBox::Cancel)->click();
        });
        GeneratorButton(fixture)->click();
        QCOMPARE(length, 12);
        QCOMPARE(ticked, QStringList({"DigitsCheck"}));
        // The fraction is dropped rather than rounded, so 39.9 is shown as 39 and not 40.
        QCOMPARE(strength, QStringLiteral("Стойкость: 39 бит")); // 12 * log2(10) = 39.9
        QVERIFY(!okWithoutClasses);
    }
};

TARNWICK_UI_TEST_MAIN(CardPasswordTest)
#include "test_card_password.moc"
