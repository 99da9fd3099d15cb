#include "find_bar.h"
#include "test_card_support.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

namespace {
// Section 3 is a subsection of the collapsed section 2, so reaching it opens the way.
tkarts FindKarts()
{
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
    for (tkart& section : karts)
        section.expanded = 0;
    return karts;
}

struct FindPanel
{
    QLineEdit* edit;
    QLabel* count;
    QLabel* note;
    QCheckBox* hidden;
};

FindPanel OpenFindBar(FormFixture& fixture)
{
    QTest::keyClick(&fixture.form(), Qt::Key_F, Qt::ControlModifier);
    FindPanel panel{fixture.find<QLineEdit>("FindEdit"), fixture.find<QLabel>("CountLabel"),
                    fixture.find<QLabel>("NoteLabel"), fixture.find<QCheckBox>("HiddenCheck")};
    if (!panel.edit || !panel.count || !panel.note || !panel.hidden)
        qFatal("a control of the find bar is missing");
    return panel;
}

std::int32_t SelectedId(const CardPanel& panel)
{
    const QList<QTreeWidgetItem*> selected = panel.tree->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, Qt::UserRole).toInt();
}

using Matches = QList<QPair<int, int>>; // section id, field row (-1: name or notes)
} // namespace

class FindBarTest : public QObject
{
    Q_OBJECT

private slots:
    void findsSectionsByTheirVisibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inHidden");
        QTest::addColumn<Matches>("matches");

        QTest::newRow("section name, any case") << "ПОЧТ" << false << Matches{{1, -1}, {4, 0}};
        QTest::newRow("field name") << "логин" << false << Matches{{1, 0}};
        QTest::newRow("visible value") << "MAIL.example" << false << Matches{{1, 2}};
        QTest::newRow("notes") << "Резервный" << false << Matches{{1, -1}};
        QTest::newRow("Cyrillic Ё folds with ё") << "ЁЖ" << false << Matches{{3, 0}};
        QTest::newRow("hidden value left out") << "s3cret" << false << Matches{};
        QTest::newRow("hidden value when ticked") << "s3cret" << true << Matches{{1, 1}};
        QTest::newRow("hidden and visible, ticked") << "ёлка" << true << Matches{{2, 1}, {3, -1}};
        QTest::newRow("hidden and visible, not ticked") << "ёлка" << false << Matches{{3, -1}};
        QTest::newRow("nothing") << "zzz" << true << Matches{};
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
        SectionFinder finder(fixture.data().karts, fixture.find<QTreeWidget>("TreeView1"));
        Matches found;
        for (const std::int32_t id : finder.Find(text, inHidden))
            found.append({id, finder.MatchingRow(id, text, inHidden)});
        QCOMPARE(found, matches);

        // The bar shows the first of them, with its field as the card's current row.
        const CardPanel card = FindCardPanel(fixture);
        const FindPanel bar = OpenFindBar(fixture);
        bar.hidden->setChecked(inHidden);
        bar.edit->setText(text);
        if (matches.isEmpty())
        {
            QCOMPARE(bar.count->text(), QStringLiteral("не найдено"));
            QCOMPARE(SelectedId(card), 0);
            return;
        }
        QCOMPARE(bar.count->text(), QStringLiteral("1 из %1").arg(matches.size()));
        QCOMPARE(SelectedId(card), matches[0].first);
        if (matches[0].second >= 0)
            QCOMPARE(card.grid->currentRow(), matches[0].second);
        QVERIFY(bar.edit->hasFocus());
        QVERIFY(!fixture.data().modified);
    }

    void enterStepsAndWrapsAround()
    {
        FormFixture fixture;
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        const CardPanel card = FindCardPanel(fixture);
        const FindPanel bar = OpenFindBar(fixture);
        bar.hidden->setChecked(true);
        TypeIntoFocus(QStringLiteral("ёлКА"));
        QCOMPARE(SelectedId(card), 2);
        QCOMPARE(card.grid->currentRow(), 1);

        const struct
        {
            Qt::KeyboardModifiers modifiers;
            int id;
            QString count;
            QString note;
        } steps[] = {
            {Qt::NoModifier, 3, "2 из 2", ""},
            {Qt::NoModifier, 2, "1 из 2", "продолжено с начала"},
            {Qt::ShiftModifier, 3, "2 из 2", "продолжено с конца"},
            {Qt::ShiftModifier, 2, "1 из 2", ""},
        };
        for (const auto& step : steps)
        {
            QTest::keyClick(bar.edit, Qt::Key_Return, step.modifiers);
            QCOMPARE(SelectedId(card), step.id);
            QCOMPARE(bar.count->text(), step.count);
            QCOMPARE(bar.note->text(), step.note);
        }
        // The subsection was reached by opening its parent, which marks nothing modified.
        QVERIFY(FindSectionNode(card.tree, 2)->isExpanded());
        QVERIFY(!fixture.data().modified);

        QTest::keyClick(bar.edit, Qt::Key_Escape);
        QVERIFY(!bar.edit->isVisible());
        QVERIFY(card.tree->hasFocus());
    }

    void theMenuItemOpensTheBarAndSearchesTheStoreAsItIsNow()
    {
        FormFixture fixture;
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        const CardPanel card = FindCardPanel(fixture);
        const FindPanel bar = OpenFindBar(fixture);
        QVERIFY(bar.edit->isVisible());
        bar.edit->setText(QStringLiteral("новое"));
        QCOMPARE(bar.count->text(), QStringLiteral("не найдено"));

        // A value typed into the card after a search is found by the next one.
        ClickSection(card, 4);
        card.edit->click();
        ClickCell(card, 0, 1);
        TypeIntoFocus(QStringLiteral("Новое"));
        PressKey(Qt::Key_Return);
        QTRY_VERIFY(fixture.data().modified);
        card.edit->click();
        ClickSection(card, 1);
        QTest::keyClick(bar.edit, Qt::Key_Return);
        QCOMPARE(bar.count->text(), QStringLiteral("1 из 1"));
        QCOMPARE(SelectedId(card), 4);
        ClickSection(card, 1);
        bar.edit->setText(QStringLiteral("новОЕ"));
        QCOMPARE(bar.count->text(), QStringLiteral("1 из 1"));
        QCOMPARE(SelectedId(card), 4);

        fixture.find<QAction>("Find1")->trigger();
        QVERIFY(bar.edit->hasFocus());
        QCOMPARE(bar.edit->selectedText(), QStringLiteral("новОЕ"));
    }

    // A picture of the bar at work, kept when TARNWICK_SCREENSHOTS names a folder.
    void screenshotOfTheFindBar()
    {
        QTemporaryDir scratch;
        const QString folder = qEnvironmentVariableIsSet("TARNWICK_SCREENSHOTS")
                                   ? qEnvironmentVariable("TARNWICK_SCREENSHOTS")
                                   : scratch.path();
        FormFixture fixture;
        fixture.WriteDatabase(FindKarts());
        fixture.Start();
        fixture.form().resize(640, 400);
        const FindPanel bar = OpenFindBar(fixture);
        TypeIntoFocus(QStringLiteral("почта"));
        QCOMPARE(bar.count->text(), QStringLiteral("1 из 2"));
        QCoreApplication::processEvents();
        const QPixmap shot = fixture.form().grab();
        QCOMPARE(shot.size(), QSize(640, 400));
        QVERIFY(shot.save(folder + QStringLiteral("/find-bar.png")));
    }
};

TARNWICK_UI_TEST_MAIN(FindBarTest)
#include "test_find_bar.moc"
