/*
 * Opens the in-cell editor on a value, takes its text out by key, menu or mouse, and inspects what
 * reached the clipboard. The tests use section 1 of the sample, where rows 1 and 3 are hidden and
 * row 0 is plain, so the same steps can be compared for both kinds. The clipboard is shared by the
 * whole application, so the table-driven tests first put a known text into it. OpenValueEditor
 * must run before any copying, and it returns null if the editor did not open as expected.
 */
#include "test_card_support.h"
#include "ui/secret_clipboard.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

using EditorCopy = std::function<void(FormFixture&, QLineEdit*)>;
Q_DECLARE_METATYPE(EditorCopy)

namespace {
QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

// Edit mode, the cell editor open on the value of `row` with its whole text selected.
QLineEdit* OpenValueEditor(const CardPanel& panel, int row)
{
    panel.edit->click();
    ClickCell(panel, row, 1);
    QTest::keyClick(panel.grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // An item view places its editors in its viewport, so the parent check rejects a line edit
    // elsewhere in the window. The result is null rather than a QVERIFY, which cannot be used in a
    // function that returns a value.
    if (editor && editor->parentWidget() == panel.grid->viewport() && editor->hasSelectedText())
        return editor;
    return nullptr;
}

// Selects the editor's text with the mouse, as a user drags across it.
void DragAcross(QLineEdit* editor)
{
    const int middle = editor->height() / 2;
    // The editor opens with its text already selected; clearing that makes the drag the sole
    // source of the selection checked later.
    editor->deselect();
    QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, QPoint(2, middle));
    QTest::mouseMove(editor, QPoint(editor->width() - 2, middle));
    // QLineEdit hands a mouse selection to the primary selection on release, so the drag has to be
    // completed.
    QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, QPoint(editor->width() - 2, middle));
}
} // namespace

// A hidden value's text leaves its cell editor only as a marked secret, and not through the X11
// primary selection; a plain value's editor behaves as any text box.
class CardSecretEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void copiedFromTheEditor_data()
    {
        QTest::addColumn<EditorCopy>("copy");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("marked");
        const EditorCopy copyKey = [](FormFixture&, QLineEdit* editor) {
            QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        };
        const EditorCopy cutKey = [](FormFixture&, QLineEdit* editor) {
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
        };
        const EditorCopy copyMenu = [](FormFixture& fixture, QLineEdit*) {
            QAction* action = fixture.form().findChild<QAction*>(QStringLiteral("EditCopy1"));
            // Triggering a disabled action does nothing, so this tells a disabled menu item apart
            // from a copy that went wrong.
            QVERIFY(action && action->isEnabled());
            action->trigger();
        };
        QTest::newRow("hidden, copy key") << copyKey << 1 << true;
        QTest::newRow("hidden, cut key") << cutKey << 1 << true;
        QTest::newRow("hidden, edit menu") << copyMenu << 1 << true;
        // Row 3 has attribute 3, the hidden bit 1 plus the hyperlink bit 2, so the mark must not
        // depend on the hidden bit standing alone.
        QTest::newRow("hidden hyperlink, copy key") << copyKey << 3 << true;
        QTest::newRow("plain, copy key") << copyKey << 0 << false;
        QTest::newRow("plain, edit menu") << copyMenu << 0 << false;
    }

    void copiedFromTheEditor()
    {
        QFETCH(EditorCopy, copy);
        QFETCH(int, row);
        QFETCH(bool, marked);
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        // Read before the editor opens, because the cut key takes the text away.
        const QString value = QString::fromStdString(FieldsOf(fixture, 1)[static_cast<std::size_t>(row)].value);
        // A copy that did nothing would leave this text behind and fail the comparison below.
        Clipboard()->setText(QStringLiteral("before"));
        QLineEdit* editor = OpenValueEditor(panel, row);
        QVERIFY(editor);

        copy(fixture, editor);
        const QMimeData* mime = Clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->text(), value);
        // Checked in both directions: a hidden value must carry the hint, and a plain one must
        // not.
        QCOMPARE(mime->hasFormat(QString::fromLatin1(kPasswordManagerHintType)), marked);
    }

    // The hidden value is marked and forgotten like a value copied with the button.
    void aCopyFromTheEditorIsForgotten()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        auto* secret = panel.grid->findChild<SecretClipboard*>();
        QVERIFY(secret);
        // Set before the copy, so that the test waits about 50 ms instead of the normal delay.
        secret->SetForgetDelay(std::chrono::milliseconds(50));
        QLineEdit* editor = OpenValueEditor(panel, 1);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard()->text(), QStringLiteral("s3cr3t"));
        // Retries while events are processed, so the clipboard can be cleared in the meantime; the
        // check just above proves that the value was there first.
        QTRY_COMPARE(Clipboard()->text(), QString());
    }

    void primarySelection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("kept");
        QTest::newRow("hidden value: not kept") << 1 << false;
        QTest::newRow("plain value: kept as by any text box") << 0 << true;
    }

    void primarySelection()
    {
        QFETCH(int, row);
        QFETCH(bool, kept);
        // Without a primary selection neither row could prove anything, so the test is skipped
        // rather than passed.
        if (!Clipboard()->supportsSelection())
            QSKIP("this platform has no primary selection (the test runs again on an X11 display)");
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);
        const QString value = QString::fromStdString(FieldsOf(fixture, 1)[static_cast<std::size_t>(row)].value);
        Clipboard()->setText(QStringLiteral("before"), QClipboard::Selection);
        QLineEdit* editor = OpenValueEditor(panel, row);
        QVERIFY(editor);

        DragAcross(editor);
        QCOMPARE(editor->selectedText(), value);
        // For a hidden value the selection must end up empty, so the earlier text has to be gone
        // as well as the secret kept out.
        QCOMPARE(Clipboard()->text(QClipboard::Selection), kept ? value : QString());
    }
};

TARNWICK_UI_TEST_MAIN(CardSecretEditorTest)
#include "test_card_secret_editor.moc"
