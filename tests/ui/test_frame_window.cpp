/*
 * Checks the running main window from outside: its layout, tool buttons, edit menu, stay-on-top
 * switch and the report for an escaped exception. Widgets are looked up by object name, so these
 * names are part of what the tests hold fixed. One window serves all the tests: it is started once
 * before the first and closed after the last. A test that changes its state must therefore put it
 * back, as the two that click ToolButton4 do by clicking it an even number of times.
 */
#include "form_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

// The main window as the user meets it: controls, hints, menu, stay-on-top and the error report.
class FrameWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The settings have to be written before the start, otherwise the first-run file dialog would
    // come up instead of the password dialog.
    void initTestCase()
    {
        fixture_.WriteSettingsOnly();
        fixture_.Start();
    }

    void cleanupTestCase() { fixture_.Close(); }

    void layout()
    {
        TForm1& form = fixture_.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarnwick"));
        auto* splitter = fixture_.find<QSplitter>("Splitter1");
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->handleWidth(), 10);
        auto* pages = fixture_.find<QTabWidget>("PageControl1");
        // In a vertical splitter index 1 is the lower pane, so the page control sits below the
        // handle.
        QCOMPARE(splitter->widget(1), pages);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(pages->tabText(0), QStringLiteral("Карточка"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Заметки"));
        auto* panel = fixture_.find<QLabel>("StatusPanel0");
        QCOMPARE(panel->parentWidget(), fixture_.find<QStatusBar>("StatusBar1"));
        QCOMPARE(panel->width(), 50);
    }

    // One row per button, named after the number in its object name. Only ToolButton4 and
    // ToolButton5 are checkable.
    void toolButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("themeIcon");
        // clang-format off
        QTest::newRow("1") << "ToolButton1" << "ToolBar1" << "Добавить раздел" << false << "document-new";
        QTest::newRow("2") << "ToolButton2" << "ToolBar1" << "Добавить подраздел" << false << "folder-new";
        QTest::newRow("8") << "ToolButton8" << "ToolBar1"
                           << "Удаление ветки\r\nнельзя удалить ветку, у которой есть зависимые ветки" << false << "edit-delete";
        QTest::newRow("9") << "ToolButton9" << "ToolBar1" << "Сохранить состояние развёрнутых/свёрнутых элементов"
                           << false << "document-save";
        QTest::newRow("4") << "ToolButton4" << "ToolBar1" << "Поверх всех окон" << true << "go-top";
        QTest::newRow("10") << "ToolButton10" << "ToolBar2" << "Копировать значение в буфер обмена" << false << "edit-copy";
        QTest::newRow("5") << "ToolButton5" << "ToolBar2" << "Редактировать" << true << "accessories-text-editor";
        QTest::newRow("7") << "ToolButton7" << "ToolBar2" << "Добавить" << false << "list-add";
        QTest::newRow("6") << "ToolButton6" << "ToolBar2" << "Удалить" << false << "list-remove";
        // clang-format on
    }

    void toolButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, bar);
        QFETCH(QString, hint);
        QFETCH(bool, checkable);
        QFETCH(QString, themeIcon);
        auto* button = fixture_.form().findChild<QToolButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->parentWidget()->objectName(), bar);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->isCheckable(), checkable);
        // The window is shared, so this also relies on other tests leaving ToolButton4 switched
        // off.
        QVERIFY(!button->isChecked());
        // A theme icon, not the style's stand-in, and one that really draws.
        QCOMPARE(button->icon().name(), themeIcon);
        QVERIFY(!button->icon().pixmap(24, 24).isNull());
    }

    // Turns the bar into a list of names in display order, with "|" for a separator. Anything that
    // is neither a separator nor a tool button gives an empty string, so an unexpected widget
    // breaks the comparison too.
    void toolBarOneOrder()
    {
        QStringList names;
        for (QAction* action : fixture_.find<QToolBar>("ToolBar1")->actions())
        {
            auto* button = qobject_cast<QToolButton*>(fixture_.find<QToolBar>("ToolBar1")->widgetForAction(action));
            names << (action->isSeparator() ? QStringLiteral("|") : button ? button->objectName() : QString());
        }
        QCOMPARE(names, QStringList({"ToolButton1", "ToolButton2", "ToolButton8", "ToolButton9", "|", "ToolButton4"}));
    }

    void editMenu()
    {
        auto* menu = fixture_.find<QMenu>("MenuItem1");
        QCOMPARE(menu->title(), QStringLiteral("Правка"));
        // "Правка" comes first; "База" follows it (test_change_password.cpp).
        QCOMPARE(fixture_.find<QMenuBar>("MainMenu1")->actions().value(0), menu->menuAction());
        // What is expected of one edit item. The "&" in a caption marks the mnemonic letter and is
        // compared as part of the text; the hint is the action's tooltip.
        struct Item
        {
            const char* name;
            const char* caption;
            const char* hint;
            QKeySequence shortcut;
        };
        const Item items[] = {
            {"EditCopy1", "Копиров&ать", "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C)},
            {"EditCut1", "Выре&зать", "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X)},
            {"EditPaste1", "&Вставить", "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V)},
            {"EditSelectAll1", "Вы&делить все...", "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A)},
            {"EditDelete1", "&Удалить", "Удалить", QKeySequence(Qt::Key_Delete)},
            {"EditUndo1", "Отменит&ь", "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        };
        // The six edit items as they always were, then a separator and the find bar's item.
        const QList<QAction*> actions = menu->actions().mid(0, qsizetype(std::size(items)));
        // mid() returns fewer actions when the menu is shorter, so the count has to be checked
        // before the loop pairs both lists by index.
        QCOMPARE(actions.size(), qsizetype(std::size(items)));
        // Everything after the six edit items. Checking for exactly two guards the indexing below
        // and also catches any further item added to the menu.
        const QList<QAction*> added = menu->actions().mid(actions.size());
        QCOMPARE(added.size(), 2);
        QVERIFY(added[0]->isSeparator());
        QCOMPARE(added[1]->objectName(), QStringLiteral("Find1"));
        // The standard Find key depends on the platform, so it is compared through
        // QKeySequence::Find and not as a fixed combination.
        QCOMPARE(added[1]->shortcut(), QKeySequence(QKeySequence::Find));
        for (qsizetype i = 0; i < actions.size(); ++i)
        {
            const Item& item = items[i];
            QCOMPARE(actions[i]->objectName(), QString::fromLatin1(item.name));
            QCOMPARE(actions[i]->text(), QString::fromUtf8(item.caption));
            QCOMPARE(actions[i]->toolTip(), QString::fromUtf8(item.hint));
            QCOMPARE(actions[i]->shortcut(), item.shortcut);
            QVERIFY(actions[i]->icon().isNull());
        }
    }

    // The flag change hides the window; it must come back at once, both ways.
    void stayOnTopToggles()
    {
        TForm1& form = fixture_.form();
        auto* button = fixture_.find<QToolButton>("ToolButton4");
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The first click switches the flag on and the second switches it off, which leaves the
        // shared window as it was found.
        for (const bool on : {true, false})
        {
            button->click();
            QCOMPARE(button->isChecked(), on);
            QCOMPARE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
            QVERIFY(form.isVisible());
        }
    }

    // An exception no handler caught is shown, and the program goes on.
    void escapingErrorIsReported()
    {
        QString reported;
        // Queued before the exception is raised, because the message box is modal and would
        // otherwise wait for an answer.
        AnswerNextModal([&](QWidget* box) {
            reported = qobject_cast<QMessageBox*>(box)->text();
            PressMessageBoxButton(box, QMessageBox::Ok);
        });
        // The zero timer makes the exception leave a handler run by the event loop, not the test
        // function itself. It fires while the polling check below processes events.
        QTimer::singleShot(0, &fixture_.form(), [] { throw std::runtime_error("нет доступа к файлу"); });
        // The report is a fixed prefix followed by the exception's what() text, read as UTF-8.
        QTRY_COMPARE(reported, QStringLiteral("Непредвиденная ошибка: нет доступа к файлу"));
        QVERIFY(fixture_.form().isVisible());
        // Still working: the window reacts to its buttons.
        fixture_.find<QToolButton>("ToolButton4")->click();
        QVERIFY(fixture_.form().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Switches stay-on-top off again for the tests that share the window.
        fixture_.find<QToolButton>("ToolButton4")->click();
    }

private:
    // Lives as long as the test object, so the window and its files last through all the tests.
    FormFixture fixture_;
};

TARNWICK_UI_TEST_MAIN(FrameWindowTest)
#include "test_frame_window.moc"
