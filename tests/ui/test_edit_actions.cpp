/*
 * Checks the six edit actions against a line edit and a plain text edit placed in the status bar
 * of one window that the whole class shares. One table compares the actions' enabled states after
 * the focus, text, selection and clipboard are set up; other tests trigger the actions and read
 * back the text. The last two send real key presses, to show that the actions' shortcuts do not
 * take them from the control or the tree.
 */
#include "form_fixture.h"
#include "ui/section_tree_view.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace {
// Enabled state of cut, copy, paste, select all, undo, delete, in this order.
using Enabled = QList<bool>;

// Counts the key presses a widget really receives (none when a shortcut took the key).
class KeyCounter : public QObject
{
public:
    int count = 0;
    int key;
    explicit KeyCounter(int key) : key(key) {}

protected:
    // Returning false passes the event on, so the watched widget behaves as it would without the
    // counter.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt first offers a key as a ShortcutOverride event; testing for KeyPress leaves that one
        // out of the count.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key)
            ++count;
        return false;
    }
};
} // namespace

// The six edit actions follow the focused text control and act on it; they never take keys from it
// or from the tree and the grid.
class EditActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The window stays open until cleanupTestCase, so whatever a test
    // changes in it is still there for the next one.
    void initTestCase()
    {
        fixture_.WriteSettingsOnly();
        TForm1& form = fixture_.Start();
        // Stand-ins for the in-place editors and the notes: the same widget classes, in the same window.
        line_ = new QLineEdit;
        memo_ = new QPlainTextEdit;
        // addWidget makes the status bar the parent and owner of the control, so the test does not
        // delete it.
        form.findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->addWidget(line_);
        form.findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->addWidget(memo_);
        // The names stand in the order of the Enabled list; changing one order without the other
        // would compare the wrong actions.
        for (const char* name : {"EditCut1", "EditCopy1", "EditPaste1", "EditSelectAll1", "EditUndo1", "EditDelete1"})
            actions_ << form.findChild<QAction*>(QString::fromLatin1(name));
    }

    void cleanupTestCase() { fixture_.Close(); }

    // Runs before every test and every data row. Read-only and the echo mode are reset along with
    // the text, because the table's rows leave them set on the shared controls.
    void init()
    {
        QApplication::clipboard()->clear();
        line_->setReadOnly(false);
        line_->setEchoMode(QLineEdit::Normal);
        line_->clear();
        memo_->setReadOnly(false);
        memo_->clear();
    }

    void enabling_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<Enabled>("enabled");
        // clang-format off
        //                                                    cut    copy   paste  all    undo   delete
        QTest::newRow("empty line") << "line" << "" << false << "" << "" << Enabled{0, 0, 0, 0, 0, 0};
        // Differs from the row above in the clipboard alone, so paste is the one action that may
        // change.
        QTest::newRow("empty line, clipboard text") << "line" << "" << false << "" << "x" << Enabled{0, 0, 1, 0, 0, 0};
        QTest::newRow("typed, no selection") << "line" << "abc" << false << "" << "" << Enabled{0, 0, 0, 1, 1, 0};
        QTest::newRow("typed and selected") << "line" << "abc" << true << "" << "x" << Enabled{1, 1, 1, 1, 1, 1};
        // Copy and select all remain because they leave the text as it is; paste stays off
        // although the clipboard holds text.
        QTest::newRow("read-only, selected") << "line" << "abc" << true << "readonly" << "x"
                                             << Enabled{0, 1, 0, 1, 0, 0};
        // Cut and copy are off despite the selection, as either would put the password on the
        // clipboard. Delete and undo still work.
        QTest::newRow("password box, selected") << "line" << "abc" << true << "password" << ""
                                                << Enabled{0, 0, 0, 1, 1, 1};
        QTest::newRow("notes typed, no selection") << "memo" << "abc" << false << "" << "" << Enabled{0, 0, 0, 1, 1, 0};
        QTest::newRow("notes selected") << "memo" << "abc" << true << "" << "x" << Enabled{1, 1, 1, 1, 1, 1};
        QTest::newRow("notes read-only") << "memo" << "abc" << true << "readonly" << "x" << Enabled{0, 1, 0, 1, 0, 0};
        // The clipboard holds text here too, yet paste is off, because the tree is not a text
        // control.
        QTest::newRow("tree has the focus") << "tree" << "" << false << "" << "x" << Enabled{0, 0, 0, 0, 0, 0};
        // clang-format on
    }

    void enabling()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(bool, selectAll);
        QFETCH(QString, state);
        QFETCH(QString, clipboard);
        QFETCH(Enabled, enabled);
        QWidget* target = control == "line"   ? static_cast<QWidget*>(line_)
                          : control == "memo" ? static_cast<QWidget*>(memo_)
                                              : fixture_.find<SectionTreeView>("TreeView1");
        // The focus comes first, since the actions follow the focused control. Typing comes before
        // read-only is set, as a read-only control would refuse the keys.
        Focus(target);
        TypeText(target, typed);
        if (selectAll)
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        if (state == "password")
            line_->setEchoMode(QLineEdit::Password);
        if (state == "readonly")
        {
            // Both controls can be switched, because just the focused one decides the state of the
            // actions.
            line_->setReadOnly(true);
            memo_->setReadOnly(true);
        }
        // Set last, so paste has to follow a clipboard change that comes while the control already
        // has the focus.
        QApplication::clipboard()->setText(clipboard);
        Enabled actual;
        for (QAction* action : std::as_const(actions_))
            actual << action->isEnabled();
        QCOMPARE(actual, enabled);
    }

    void actionsActOnTheFocusedLine()
    {
        Focus(line_);
        TypeText(line_, QStringLiteral("абвгд"));
        // Start 1, length 2 selects "бв", so deleting it leaves "агд" and undo brings the two
        // letters back.
        line_->setSelection(1, 2);
        Trigger("EditDelete1");
        QCOMPARE(line_->text(), QStringLiteral("агд"));
        Trigger("EditUndo1");
        QCOMPARE(line_->text(), QStringLiteral("абвгд"));
        Trigger("EditSelectAll1");
        QCOMPARE(line_->selectedText(), QStringLiteral("абвгд"));
        Trigger("EditCut1");
        QCOMPARE(line_->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("абвгд"));
        // The cut emptied the line, so pasting twice gives the text two times over, the second
        // copy at the cursor behind the first.
        Trigger("EditPaste1");
        Trigger("EditPaste1");
        QCOMPARE(line_->text(), QStringLiteral("абвгдабвгд"));
        line_->setSelection(0, 2);
        Trigger("EditCopy1");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("аб"));
    }

    void actionsActOnTheFocusedNotes()
    {
        Focus(memo_);
        TypeText(memo_, QStringLiteral("one"));
        Trigger("EditSelectAll1");
        Trigger("EditCopy1");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        // Copying left the whole text selected, so this empties the notes.
        Trigger("EditDelete1");
        QCOMPARE(memo_->toPlainText(), QString());
        Trigger("EditUndo1");
        QCOMPARE(memo_->toPlainText(), QStringLiteral("one"));
    }

    // The controls keep their own keys: each press acts once, through the control.
    void keysActOnceInTextControls()
    {
        Focus(line_);
        TypeText(line_, QStringLiteral("abc"));
        line_->setCursorPosition(0);
        // Had a shortcut acted as well, two letters would be gone and "c" left; a double paste
        // below would give "xxbc" instead of "xbc".
        QTest::keyClick(line_, Qt::Key_Delete);
        QCOMPARE(line_->text(), QStringLiteral("bc"));
        QApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(line_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line_->text(), QStringLiteral("xbc"));

        Focus(memo_);
        TypeText(memo_, QStringLiteral("abc"));
        memo_->moveCursor(QTextCursor::Start);
        QTest::keyClick(memo_, Qt::Key_Delete);
        QCOMPARE(memo_->toPlainText(), QStringLiteral("bc"));
    }

    // Del and Ctrl+C reach the tree (its own handling), since no text control has the focus.
    void keysReachTheTree_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Del") << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
    }

    void keysReachTheTree()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto* tree = fixture_.find<SectionTreeView>("TreeView1");
        QApplication::clipboard()->setText(QStringLiteral("x"));
        Focus(tree);
        KeyCounter counter(key);
        tree->installEventFilter(&counter);
        QTest::keyClick(tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        tree->removeEventFilter(&counter);
        // Zero would mean that a shortcut took the key before the tree saw it.
        QCOMPARE(counter.count, 1);
    }

private:
    void Focus(QWidget* widget)
    {
        widget->setFocus();
        // The focus moves only once the window is active, which can take some turns of the event
        // loop, so it is polled.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

    void Trigger(const char* name)
    {
        QAction* action = fixture_.form().findChild<QAction*>(QString::fromLatin1(name));
        // Checked before triggering, so that a disabled action is reported by its name and not
        // later as an unexpected text.
        QVERIFY2(action->isEnabled(), name);
        action->trigger();
    }

    // One window for all the tests; the pointers below lead into it and are filled by
    // initTestCase.
    FormFixture fixture_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QList<QAction*> actions_;
};

TARNWICK_UI_TEST_MAIN(EditActionsTest)
#include "test_edit_actions.moc"
