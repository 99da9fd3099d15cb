/*
 * Works the notes page with simulated clicks and keys, then checks what reached the session and
 * the file. Each test gets a fresh FormFixture, and StartWith must run before anything touches the
 * panel, because it writes the sections, starts the form and looks up the controls. Typed text
 * stays in the memo until Return is pressed or the memo loses focus, and only then goes to the
 * selected section and marks the window as modified.
 */
#include "test_card_support.h"

// The notes page: loading with the selection, storing on Return and on leaving the memo.
class NotesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormFixture> fixture;
    CardPanel panel{};

    // The order matters: the form can load only a database that is already written, and the
    // controls can be found only once the form has started.
    void StartWith(const tkarts& karts)
    {
        fixture->WriteDatabase(karts);
        fixture->Start();
        panel = FindCardPanel(*fixture);
    }

    // The second tab must be in front before the memo can be clicked. The click goes to the
    // viewport, which is the widget that takes mouse events in a scrolling editor, and the cursor
    // moves to the end so that typing adds to the loaded notes.
    void ClickMemo()
    {
        fixture->find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        QTest::mouseClick(panel.memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(panel.memo->hasFocus());
        panel.memo->moveCursor(QTextCursor::End);
    }

    // Section ids count from 1 and the container from 0, so id 2 reads element 1; the id must lie
    // between 1 and the number of sections.
    std::string NotesOf(int id) { return fixture->session().karts[static_cast<std::size_t>(id) - 1].notes; }

private slots:
    void init() { fixture = std::make_unique<FormFixture>(); }
    void cleanup() { fixture.reset(); }

    void selectingLoadsTheSectionsNotes()
    {
        StartWith(SampleKarts());
        ClickSection(panel, 1);
        QCOMPARE(panel.memo->toPlainText(), QStringLiteral("первая строка\nвторая\n"));
        ClickSection(panel, 2);
        QVERIFY(panel.memo->toPlainText().isEmpty());
        QVERIFY(!panel.memo->document()->isModified());
        QVERIFY(!Marked(panel));
    }

    void returnStoresAtOnce()
    {
        StartWith(SampleKarts());
        ClickSection(panel, 2);
        ClickMemo();
        TypeIntoFocus(QStringLiteral("пароль от Wi-Fi"));
        // Typing alone leaves the session and the mark untouched.
        QCOMPARE(NotesOf(2), std::string());
        QVERIFY(!Marked(panel));
        PressKey(Qt::Key_Return);
        // The line break that Return itself adds is stored too, as a carriage return and line
        // feed.
        QCOMPARE(NotesOf(2), std::string("пароль от Wi-Fi\r\n"));
        QVERIFY(Marked(panel));
        QVERIFY(!panel.memo->document()->isModified());
    }

    // Notes read from the file come back unchanged through the memo, line breaks included.
    void storingLoadedNotesBackKeepsThem()
    {
        tkarts karts = SampleKarts();
        // QTextEdit's plain text turns a no-break space into an ordinary one, so this character
        // would be lost if the notes were stored straight from it. The empty line checks that
        // consecutive breaks are kept.
        karts[1].notes = "a\u00a0b\r\n\r\nc\r\n";
        StartWith(karts);
        ClickSection(panel, 2);
        ClickMemo();
        // Clicking an empty spot in the tree takes the focus from the memo, which triggers the
        // store.
        ClickTreeBlank(panel);
        QVERIFY(Marked(panel));
        QCOMPARE(NotesOf(2), karts[1].notes);
        fixture->Close();
        QCOMPARE(fixture->ReadBack(), karts);
    }

    // Leaving the memo counts as a store even when nothing was typed, so the mark appears although
    // the sections still equal the sample.
    void leavingTheMemoWithoutTypingMarksModified()
    {
        StartWith(SampleKarts());
        ClickSection(panel, 1);
        ClickMemo();
        ClickTreeBlank(panel);
        QVERIFY(Marked(panel));
        QCOMPARE(fixture->session().karts, SampleKarts());
    }

    // Typed text goes to the section it was typed in, before the other section is loaded.
    void clickingAnotherSectionStoresIntoThePreviousOne()
    {
        StartWith(SampleKarts());
        ClickSection(panel, 2);
        ClickMemo();
        TypeIntoFocus(QStringLiteral("ключ"));
        ClickSection(panel, 4);
        QCOMPARE(NotesOf(2), std::string("ключ"));
        QCOMPARE(NotesOf(4), std::string());
        QVERIFY(panel.memo->toPlainText().isEmpty());
    }

    // Both triggers, Return and leaving the memo, are tried with no section selected. The text has
    // nowhere to go, and loading section 1 afterwards replaces it in the memo.
    void nothingIsStoredWithoutASelection()
    {
        StartWith(SampleKarts());
        ClickMemo();
        TypeIntoFocus(QStringLiteral("ничья"));
        PressKey(Qt::Key_Return);
        ClickTreeBlank(panel);
        QVERIFY(!Marked(panel));
        QCOMPARE(fixture->session().karts, SampleKarts());
        ClickSection(panel, 1);
        QCOMPARE(panel.memo->toPlainText(), QStringLiteral("первая строка\nвторая\n"));
    }
};

TARNWICK_UI_TEST_MAIN(NotesTest)
#include "test_notes.moc"
