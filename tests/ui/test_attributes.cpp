/*
 * Opens the attributes dialog by clicking a card's attribute cell and checks the dialog, the
 * stored field, the cell and the modified mark. The table-driven test queues its answer first,
 * since the click opens a modal dialog; the answer records what the dialog shows, clicks the boxes
 * and presses the button. The comparisons run once the dialog is gone. A second test uses a timer
 * that counts and closes modal dialogs, to show which clicks open none.
 */
#include "test_card_support.h"
#include "ui/card_cell_look.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

namespace {
// Copies of what the dialog showed, because the dialog is closed by the time the values are
// compared. The last two fields start with the values the test rejects, so a dialog that was never
// answered cannot pass.
struct DialogSeen
{
    QString title;
    QString groupCaption;
    QList<bool> ticks;
    QSize size;
    bool fixed = false;
    bool closeButton = true;
};

// Answers the attributes dialog: clicks the named boxes in order, then the named button.
void AnswerAttributes(QStringList clicks, QString button, DialogSeen& seen)
{
    // The record is captured by reference and must outlive the dialog; the clicks and the button
    // name are copied, as the caller's arguments are gone when the timer fires.
    AnswerNextModal([clicks, button, &seen](QWidget* dialog) {
        auto* group = dialog->findChild<QGroupBox*>(QStringLiteral("CheckGroup1"));
        auto* hidden = dialog->findChild<QCheckBox*>(QStringLiteral("CheckGroup1Item0"));
        auto* link = dialog->findChild<QCheckBox*>(QStringLiteral("CheckGroup1Item1"));
        auto* press = dialog->findChild<QPushButton*>(button);
        QVERIFY2(group && hidden && link && press, "not the attributes dialog");
        // Taken before any click, so the ticks are those the dialog opened with.
        seen = {dialog->windowTitle(),
                group->title(),
                {hidden->isChecked(), link->isChecked()},
                dialog->size(),
                dialog->minimumSize() == dialog->maximumSize(),
                dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint)};
        for (const QString& name : clicks)
        {
            auto* box = dialog->findChild<QCheckBox*>(name);
            // On the tick mark: the box reacts to clicks on its mark and caption only.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        }
        QTest::mouseClick(press, Qt::LeftButton);
    });
}
} // namespace

// The attributes dialog: what it shows, what OK and Cancel store, and when the database counts as modified.
class AttributesTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogResult_data()
    {
        // Section and row choose the field; the remaining columns are the clicks, the closing
        // button, the ticks at opening, and the attribute and modified mark expected afterwards.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<bool>>("ticksShown");
        QTest::addColumn<int>("attr");
        QTest::addColumn<bool>("marked");
        const QString ok = QStringLiteral("BitBtn1"), cancel = QStringLiteral("BitBtn2");
        const QString hidden = QStringLiteral("CheckGroup1Item0"), link = QStringLiteral("CheckGroup1Item1");

        // Hidden counts 1 and link counts 2 in the attribute. This field starts at 2, shown as
        // unticked and ticked, and ticking hidden makes it 3.
        QTest::newRow("tick hidden, OK") << 1 << 2 << QStringList{hidden} << ok << QList<bool>{false, true} << 3
                                         << true;
        // Cancel leaves the attribute at 2, yet the database counts as modified because a box was
        // clicked.
        QTest::newRow("tick hidden, Cancel")
            << 1 << 2 << QStringList{hidden} << cancel << QList<bool>{false, true} << 2 << true;
        QTest::newRow("untick both, OK") << 1 << 3 << QStringList{hidden, link} << ok << QList<bool>{true, true} << 0
                                         << true;
        // Clicking the same box twice restores its state but still sets the mark, with Cancel here
        // and with OK below.
        QTest::newRow("tick and untick, Cancel")
            << 1 << 0 << QStringList{link, link} << cancel << QList<bool>{false, false} << 0 << true;
        QTest::newRow("tick and untick, OK")
            << 1 << 1 << QStringList{link, link} << ok << QList<bool>{true, false} << 1 << true;
        QTest::newRow("no touch, OK") << 1 << 2 << QStringList{} << ok << QList<bool>{false, true} << 2 << false;
        QTest::newRow("no touch, Cancel")
            << 1 << 1 << QStringList{} << cancel << QList<bool>{true, false} << 1 << false;
        // 255 shows both boxes ticked. OK stores just the two ticks, 1 + 2 = 3, without setting
        // the mark, while Cancel in the next row keeps 255.
        QTest::newRow("255, no touch, OK") << 4 << 0 << QStringList{} << ok << QList<bool>{true, true} << 3 << false;
        QTest::newRow("255, no touch, Cancel")
            << 4 << 0 << QStringList{} << cancel << QList<bool>{true, true} << 255 << false;
    }

    void dialogResult()
    {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QStringList, clicks);
        QFETCH(QString, button);
        QFETCH(QList<bool>, ticksShown);
        QFETCH(int, attr);
        QFETCH(bool, marked);

        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, section);
        // The click into the grid is itself no change; keep it apart from the dialog's effect.
        ClickCell(panel, row, 0);
        panel.marker->clear();

        DialogSeen seen;
        AnswerAttributes(clicks, button, seen);
        // Column 2 is the attribute cell; the answer queued above is already polling when this
        // click opens the dialog.
        ClickCell(panel, row, 2);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);

        // Read from the store only after the dialog has closed, so it holds the result of OK or
        // Cancel.
        const tzapkart field = FieldsOf(fixture, section)[static_cast<std::size_t>(row)];
        QCOMPARE(seen.title, QStringLiteral("Атрибуты"));
        QCOMPARE(seen.groupCaption, QString::fromStdString(field.name));
        QCOMPARE(seen.ticks, ticksShown);
        QCOMPARE(seen.size, QSize(209, 140));
        QVERIFY(seen.fixed);
        QVERIFY(!seen.closeButton);

        QCOMPARE(static_cast<int>(field.attr), attr);
        // The attribute cell shows what the store holds.
        QCOMPARE(panel.grid->CellText(row, 2), AttrCellText(field.attr));
        // The session's flag and the marker the user sees are checked separately, as either could
        // change without the other.
        QCOMPARE(fixture.session().modified(), marked);
        QCOMPARE(Marked(panel), marked);
    }

    // Only a click on a data row's attribute cell in view mode opens the dialog.
    void otherClicksOpenNothing()
    {
        FormFixture fixture;
        const CardPanel panel = OpenCard(fixture, 1);

        int opened = 0;
        QTimer watch;
        // Closing each dialog it counts lets the click that opened it return, so the test cannot
        // hang on an unexpected one.
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget())
            {
                ++opened;
                modal->close();
            }
        });
        watch.start(10);

        ClickCell(panel, 1, 0);
        ClickCell(panel, 1, 1);
        // The header is a widget of its own, so the click goes to its viewport, five pixels inside
        // the attribute column.
        const QHeaderView* header = panel.grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        panel.edit->click();
        ClickCell(panel, 1, 1);
        // Leaves the 10 ms timer time for several rounds, so a dialog that opens late is counted
        // too.
        QTest::qWait(100);
        QCOMPARE(opened, 0);

        // Back in view mode the attribute column opens it again.
        panel.edit->click();
        ClickCell(panel, 1, 2);
        QTRY_COMPARE(opened, 1);
    }
};

TARNWICK_UI_TEST_MAIN(AttributesTest)
#include "test_attributes.moc"
