#include "form_fixture.h"
#include "ui/close_for_termination.h"
#include "ui/section_tree_view.h"

#include <QToolButton>

namespace {
// A database of one section, opened, with a second section added and not yet saved.
TForm1& StartWithAnUnsavedSection(FormFixture& fixture)
{
    TForm1& form = fixture.StartWithOneSection();
    fixture.find<QToolButton>("ToolButton1")->click();
    return form;
}
} // namespace

// A termination request while a dialog is open still ends the program through its exit work.
class TerminationTest : public QObject
{
    Q_OBJECT

private slots:
    void openQuestionIsAnsweredNoThenTheWindowClosesAndSaves()
    {
        FormFixture fixture;
        TForm1& form = StartWithAnUnsavedSection(fixture);
        QCOMPARE(fixture.session().karts.size(), std::size_t{2});
        auto* tree = fixture.find<SectionTreeView>("TreeView1");
        tree->setCurrentIndex(tree->model()->index(0, 0));

        bool questionWasOpen = false;
        AnswerNextModal([&](QWidget*) {
            questionWasOpen = true;
            CloseForTermination(&form);
        });
        fixture.find<QToolButton>("ToolButton8")->click();

        QVERIFY(questionWasOpen);
        QTRY_VERIFY(!form.isVisible());
        // The deletion was refused (the question counts as No) and the added section was saved.
        QCOMPARE(fixture.ReadBack().size(), std::size_t{2});
    }

    void withoutDialogTheWindowClosesLikeAUsersClose()
    {
        FormFixture fixture;
        TForm1& form = StartWithAnUnsavedSection(fixture);

        CloseForTermination(&form);

        QVERIFY(!form.isVisible());
        QCOMPARE(fixture.ReadBack().size(), std::size_t{2});
    }
};

TARNWICK_UI_TEST_MAIN(TerminationTest)
#include "test_termination.moc"
