/*
 * Searches a small store of four sections, both through SectionFinder directly and through the
 * find bar of a running window. Results reach the bar through the event loop, so the helpers start
 * listening for resultsShown, act, and then wait; after that a test reads the count label, the
 * note and the section selected in the tree. Other tests press Enter or type on before the results
 * arrive, or change the store between two searches, to check that what is shown fits the current
 * text and the current sections.
 */
#include "test_card_support.h"
#include "test_tree_outline.h"
#include "ui/find_bar.h"
#include "ui/messages.h"
#include "ui/section_tree_model.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {
// Section 3 is a subsection of the collapsed section 2, so reaching it opens the way.
tkarts FindKarts()
{
    // The second argument is the parent's id, 0 for the top level. Ids count from 1 in store
    // order, so karts[0] is section 1 and karts[2] is the subsection of section 2.
    tkarts karts;
    AddSection(karts, 0);
    AddSection(karts, 0);
    AddSection(karts, 2);
    AddSection(karts, 0);
    karts[0].name = "Почта";
    karts[0].fields = {Field("логин", "ivan", 0), Field("пароль", "S3cret", 1),
                       Field("сайт", "https://mail.example", 2)};
    karts[0].notes = "резервный адрес\r\n";
    karts[1].name = "Банк";
    karts[1].fields = {Field("номер", "42", 0), Field("пин", "ЁЛКА", 1)};
    karts[2].name = "Ёлка";
    karts[2].fields = {Field("вход", "ёж", 0)};
    karts[3].name = "Работа";
    karts[3].fields = {Field("почта", "boss", 0)};
    // With every section collapsed, a match in section 3 can be shown only by opening section 2
    // first.
    for (tkart& section : karts)
        section.expanded = 0;
    return karts;
}

// Borrowed pointers into the fixture's window, usable no longer than that window lives.
struct FindPanel
{
    FindBar* bar;
    QLineEdit* edit;
    QLabel* count;
    QLabel* note;
    QCheckBox* hidden;
};

FindPanel OpenFindBar(FormFixture& fixture)
{
    QTest::keyClick(&fixture.form(), Qt::Key_F, Qt::ControlModifier);
    FindPanel panel{fixture.find<FindBar>("FindBar1"), fixture.find<QLineEdit>("FindEdit"),
                    fixture.find<QLabel>("CountLabel"), fixture.find<QLabel>("NoteLabel"),
                    fixture.find<QCheckBox>("HiddenCheck")};
    // Ends the whole run, because QVERIFY returns without a value and cannot be used in a function
    // that must return one.
    if (!panel.bar || !panel.edit || !panel.count || !panel.note || !panel.hidden)
        qFatal("a control of the find bar is missing");
    return panel;
}

// Gives 0 when nothing is selected, which no section has as its id.
std::int32_t SelectedId(const CardPanel& panel)
{
    const QModelIndexList selected = SelectedNodes(panel.tree);
    return selected.isEmpty() ? 0 : selected.first().data(Qt::UserRole).toInt();
}

// The window on FindKarts with the find bar open, its text box focused.
struct WindowWithFindBar
{
    // The order of the three members matters twice: the tests unpack them by position with a
    // structured binding, and the fixture, declared first, is destroyed last, after the pointers
    // into its window.
    FormFixture fixture;
    CardPanel card{};
    FindPanel bar{};

    WindowWithFindBar()
    {
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        card = FindCardPanel(fixture);
        bar = OpenFindBar(fixture);
    }
};

// Does what `act` does to the bar and waits for the results of the text in the box, as the user does.
template <typename Act> bool AndWaitForResults(const FindPanel& panel, Act act)
{
    // The spy exists before the act so that it misses nothing. Its wait() counts just the signals
    // that come after it starts, so this fits acts whose results arrive later through the event
    // loop; a signal sent during the act itself would not end the wait.
    QSignalSpy shown(panel.bar, &FindBar::resultsShown);
    act();
    return shown.wait();
}

// Sets the text in one change, unlike typing, which makes one change per letter. Setting the text
// already in the box changes nothing, so no search would start and the wait would fail.
bool Search(const FindPanel& panel, const QString& text)
{
    return AndWaitForResults(panel, [&] { panel.edit->setText(text); });
}

// The sections the bar steps through with Enter from the first, up to the last the count names.
QList<int> MatchesStepped(const FindPanel& panel, const CardPanel& card)
{
    // Call it with the bar on its first match. For two matches in sections 1 and 4 the count reads
    // 1 of 2 while the list has one id, so Enter is pressed and 4 is added; now the count equals 2
    // of 2 and the loop ends. The bar is left on the last match.
    QList<int> ids;
    if (panel.count->text() == Messages::FindNothing())
        return ids;
    constexpr int kMostSteps = 10; // a count that never reaches "n of n" is wrong, not endless
    for (ids << SelectedId(card);
         panel.count->text() != Messages::FindPosition(ids.size(), ids.size()) && ids.size() < kMostSteps;
         ids << SelectedId(card))
        QTest::keyClick(panel.edit, Qt::Key_Return);
    return ids;
}

using Matches = QList<QPair<int, int>>; // section id, field row (-1: name or notes)

// How a user changes the store between two searches.
enum class StoreEdit
{
    RenameThenClickAway, // the label is stored once another section is already selected
    DeleteLast,
    DeleteFirst, // every later section's id moves down by one
    AddSection,
};
} // namespace

Q_DECLARE_METATYPE(StoreEdit)

class FindBarTest : public QObject
{
    Q_OBJECT

private slots:
    void findsSectionsByTheirVisibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inHidden");
        QTest::addColumn<Matches>("matches");

        // Section 1 matches by its name, so its row is -1; section 4 matches by the name of its
        // first field, so its row is 0.
        QTest::newRow("section name, any case") << "ПОЧТ" << false << Matches{{1, -1}, {4, 0}};
        QTest::newRow("field name") << "логин" << false << Matches{{1, 0}};
        QTest::newRow("visible value") << "MAIL.example" << false << Matches{{1, 2}};
        QTest::newRow("notes") << "Резервный" << false << Matches{{1, -1}};
        QTest::newRow("Cyrillic Ё folds with ё") << "ЁЖ" << false << Matches{{3, 0}};
        QTest::newRow("hidden value left out") << "s3cret" << false << Matches{};
        QTest::newRow("hidden value when ticked") << "s3cret" << true << Matches{{1, 1}};
        // The same text sits in a hidden value of section 2 and in the name of section 3, so the
        // tick alone decides whether there are two matches or one.
        QTest::newRow("hidden and visible, ticked") << "ёлка" << true << Matches{{2, 1}, {3, -1}};
        QTest::newRow("hidden and visible, not ticked") << "ёлка" << false << Matches{{3, -1}};
        QTest::newRow("nothing") << "zzz" << true << Matches{};
        // These are the end of one value and the start of the next; finding them would mean that
        // neighbouring lines were searched as a single text.
        QTest::newRow("no text across two lines") << "ivan\nS3" << true << Matches{};
    }

    void findsSectionsByTheirVisibleText()
    {
        QFETCH(QString, text);
        QFETCH(bool, inHidden);
        QFETCH(Matches, matches);

        FormFixture fixture;
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        // Asks the finder directly first, so a wrong match can be told apart from a bar that shows
        // a right one wrongly.
        SectionFinder finder(fixture.session().karts, TreeOf(fixture)->sections());
        Matches found;
        for (const std::int32_t id : finder.Find(text, inHidden, 0).result().matches)
            found.append({id, finder.MatchingRow(id, text, inHidden)});
        QCOMPARE(found, matches);

        // The bar shows the first of them, with its field as the card's current row.
        const CardPanel card = FindCardPanel(fixture);
        const FindPanel bar = OpenFindBar(fixture);
        // Ticked while the box is still empty, so the search waited for below already runs with
        // this setting.
        bar.hidden->setChecked(inHidden);
        QVERIFY(Search(bar, text));
        if (matches.isEmpty())
        {
            QCOMPARE(bar.count->text(), Messages::FindNothing());
            QCOMPARE(SelectedId(card), 0);
            return;
        }
        QCOMPARE(bar.count->text(), Messages::FindPosition(1, matches.size()));
        QCOMPARE(SelectedId(card), matches[0].first);
        // A match in the name or notes has no row in the grid to compare.
        if (matches[0].second >= 0)
            QCOMPARE(card.grid->CurrentRow(), matches[0].second);
        QVERIFY(bar.edit->hasFocus());
        QVERIFY(!fixture.session().modified());
    }

    void enterStepsAndWrapsAround()
    {
        WindowWithFindBar window;
        auto& [fixture, card, bar] = window;
        bar.hidden->setChecked(true);
        // Typed in mixed case into whatever has the focus, so this also shows that opening the bar
        // put the focus in its text box.
        QVERIFY(AndWaitForResults(bar, [] { TypeIntoFocus(QStringLiteral("ёлКА")); }));
        QCOMPARE(SelectedId(card), 2);
        QCOMPARE(card.grid->CurrentRow(), 1);

        // The search starts on section 2, the first of two matches. Enter goes to 3, and again
        // wraps to 2 with a note; Shift+Enter wraps back to 3 with the other note, and once more
        // goes to 2 with the note cleared, as that step passes no end.
        const struct
        {
            Qt::KeyboardModifiers modifiers;
            int id;
            QString count;
            QString note;
        } steps[] = {
            {Qt::NoModifier, 3, Messages::FindPosition(2, 2), ""},
            {Qt::NoModifier, 2, Messages::FindPosition(1, 2), Messages::FindWrappedToStart()},
            {Qt::ShiftModifier, 3, Messages::FindPosition(2, 2), Messages::FindWrappedToEnd()},
            {Qt::ShiftModifier, 2, Messages::FindPosition(1, 2), ""},
        };
        for (const auto& step : steps)
        {
            QTest::keyClick(bar.edit, Qt::Key_Return, step.modifiers);
            QCOMPARE(SelectedId(card), step.id);
            QCOMPARE(bar.count->text(), step.count);
            QCOMPARE(bar.note->text(), step.note);
        }
        // The subsection was reached by opening its parent, which marks nothing modified.
        QVERIFY(card.tree->isExpanded(FindSectionNode(card.tree, 2)));
        QVERIFY(!fixture.session().modified());

        // Escape hides the bar and hands the focus to the tree.
        QTest::keyClick(bar.edit, Qt::Key_Escape);
        QVERIFY(!bar.edit->isVisible());
        QVERIFY(card.tree->hasFocus());
    }

    // Enter typed before the results arrive steps from the first match, as if they had been there.
    void enterBeforeTheResultsGoesToTheNextMatch()
    {
        WindowWithFindBar window;
        auto& [fixture, card, bar] = window;
        TypeIntoFocus(QStringLiteral("почт"));
        // Pressed without waiting. The matches are sections 1 and 4, so stepping from the first
        // lands on 4.
        QTest::keyClick(bar.edit, Qt::Key_Return);
        QCOMPARE(SelectedId(card), 4);
        QCOMPARE(bar.count->text(), Messages::FindPosition(2, 2));
        // The search's own signal, still on its way, shows nothing again.
        QCoreApplication::processEvents();
        QCOMPARE(SelectedId(card), 4);
        QCOMPARE(bar.count->text(), Messages::FindPosition(2, 2));
    }

    // Typing on before a search ends: only the results of the text now in the box ever show.
    void resultsOfAnOlderKeystrokeNeverShow()
    {
        WindowWithFindBar window;
        auto& [fixture, card, bar] = window;
        // Watches across both changes, because the test needs the total number of signals and not
        // just the next one.
        QSignalSpy shown(bar.bar, &FindBar::resultsShown);
        bar.edit->setText(QStringLiteral("почт"));
        // Replaces the text before the event loop has run. The older text has two matches and this
        // one has one, so the count label tells which results were shown.
        bar.edit->setText(QStringLiteral("банк"));
        QVERIFY(shown.wait());
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(bar.count->text(), Messages::FindPosition(1, 1));
        QCOMPARE(SelectedId(card), 2);
    }

    void theStoreAsChangedIsFoundByTheNextSearch_data()
    {
        QTest::addColumn<StoreEdit>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");

        // The columns after the text list the matching section ids before and after the edit.
        QTest::newRow("renamed") << StoreEdit::RenameThenClickAway << "отдел" << QList<int>{} << QList<int>{4};
        QTest::newRow("deleted") << StoreEdit::DeleteLast << "ПОЧТ" << QList<int>{1, 4} << QList<int>{1};
        // The match itself is not edited: section 4 becomes section 3 when section 1 is deleted,
        // so ids kept from the earlier search would lead to the wrong place.
        QTest::newRow("after a deleted one") << StoreEdit::DeleteFirst << "работа" << QList<int>{4} << QList<int>{3};
        QTest::newRow("added") << StoreEdit::AddSection << "новый" << QList<int>{} << QList<int>{5};
    }

    void theStoreAsChangedIsFoundByTheNextSearch()
    {
        QFETCH(StoreEdit, edit);
        QFETCH(QString, text);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);

        WindowWithFindBar window;
        auto& [fixture, card, bar] = window;
        QVERIFY(Search(bar, text));
        QCOMPARE(MatchesStepped(bar, card), before);

        switch (edit)
        {
        case StoreEdit::RenameThenClickAway:
            ClickSection(card, 4);
            QTest::keyClick(card.tree, Qt::Key_F2);
            // The new name is typed into the open label and reaches the store with the click on
            // section 1, which the check of karts[3], that is section 4, confirms.
            TypeIntoFocus(QStringLiteral("Отдел"));
            ClickSection(card, 1);
            QCOMPARE(fixture.session().karts[3].name, "Отдел");
            break;
        case StoreEdit::DeleteLast:
        case StoreEdit::DeleteFirst:
            ClickSection(card, edit == StoreEdit::DeleteLast ? 4 : 1);
            QVERIFY(ClickAnswering(ButtonOf(fixture, "ToolButton8"), QMessageBox::Yes));
            QCOMPARE(fixture.session().karts.size(), 3u);
            break;
        case StoreEdit::AddSection:
            ClickSection(card, 4);
            ButtonOf(fixture, "ToolButton1")->click();
            break;
        }
        // Enter after a change searches again; so does every keystroke.
        QVERIFY(AndWaitForResults(bar, [&] { QTest::keyClick(bar.edit, Qt::Key_Return); }));
        QCOMPARE(MatchesStepped(bar, card), after);
        // The box is emptied first because setting the same text again would not count as a change
        // and would start no search.
        QVERIFY(Search(bar, QString()));
        QVERIFY(Search(bar, text));
        QCOMPARE(MatchesStepped(bar, card), after);
    }

    void theMenuItemOpensTheBarAndSearchesTheStoreAsItIsNow()
    {
        WindowWithFindBar window;
        auto& [fixture, card, bar] = window;
        QVERIFY(bar.edit->isVisible());
        QVERIFY(Search(bar, QStringLiteral("новое")));
        QCOMPARE(bar.count->text(), Messages::FindNothing());

        // A value typed into the card after a search is found by the next one.
        ClickSection(card, 4);
        card.edit->click();
        ClickCell(card, 0, 1);
        TypeIntoFocus(QStringLiteral("Новое"));
        PressKey(Qt::Key_Return);
        // The typed value reaches the store through the event loop, so the test waits for the mark
        // before going on.
        QTRY_VERIFY(fixture.session().modified());
        card.edit->click();
        // Selects another section, so that section 4 can become selected again only through the
        // search.
        ClickSection(card, 1);
        QVERIFY(AndWaitForResults(bar, [&] { QTest::keyClick(bar.edit, Qt::Key_Return); }));
        QCOMPARE(bar.count->text(), Messages::FindPosition(1, 1));
        QCOMPARE(SelectedId(card), 4);
        ClickSection(card, 1);
        // Differs from the text in the box by case alone: enough to count as a change and start a
        // search, while the match stays the same.
        QVERIFY(Search(bar, QStringLiteral("новОЕ")));
        QCOMPARE(bar.count->text(), Messages::FindPosition(1, 1));
        QCOMPARE(SelectedId(card), 4);

        fixture.find<QAction>("Find1")->trigger();
        QVERIFY(bar.edit->hasFocus());
        // Reopening selects the old text, so the next letter typed replaces it.
        QCOMPARE(bar.edit->selectedText(), QStringLiteral("новОЕ"));
    }

    // A picture of the bar at work, kept when TARNWICK_SCREENSHOTS names a folder.
    void screenshotOfTheFindBar()
    {
        // Removed at the end of the test, and the picture with it, unless the variable names
        // another folder.
        QTemporaryDir scratch;
        const QString folder = qEnvironmentVariableIsSet("TARNWICK_SCREENSHOTS")
                                   ? qEnvironmentVariable("TARNWICK_SCREENSHOTS")
                                   : scratch.path();
        FormFixture fixture;
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        fixture.form().resize(640, 400);
        const FindPanel bar = OpenFindBar(fixture);
        QVERIFY(AndWaitForResults(bar, [] { TypeIntoFocus(QStringLiteral("почта")); }));
        QCOMPARE(bar.count->text(), Messages::FindPosition(1, 2));
        // Lets pending repaints and layout finish, so the picture shows the results.
        QCoreApplication::processEvents();
        const QPixmap shot = fixture.form().grab();
        // A pixmap's size is in device pixels, so this equals the window's size at a display scale
        // of 1.
        QCOMPARE(shot.size(), QSize(640, 400));
        QVERIFY(shot.save(folder + QStringLiteral("/find-bar.png")));
    }
};

TARNWICK_UI_TEST_MAIN(FindBarTest)
#include "test_find_bar.moc"
