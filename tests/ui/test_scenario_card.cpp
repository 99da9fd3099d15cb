#include "test_card_support.h"
#include "ui/card_cell_look.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>

// One session across the card, the attributes dialog and the notes, saved at exit and opened again.
class CardScenarioTest : public QObject
{
    Q_OBJECT

private slots:
    void changesSurviveCloseAndReopen()
    {
        FormFixture fixture;
        fixture.WriteDatabase(SampleKarts());
        QFile original(QString::fromStdString(fixture.databasePath()));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray previousFile = original.readAll();
        original.close();

        fixture.Start();
        CardPanel panel = FindCardPanel(fixture);
        ClickSection(panel, 2);

        // A new value, typed in edit mode.
        panel.edit->click();
        ClickCell(panel, 1, 1);
        TypeIntoFocus(QStringLiteral("тайна"));
        PressKey(Qt::Key_Return);
        QTRY_COMPARE(panel.grid->CellText(1, 1), QStringLiteral("тайна"));
        panel.edit->click();

        // The value becomes hidden.
        AnswerNextModal([](QWidget* dialog) {
            auto* hidden = dialog->findChild<QCheckBox*>(QStringLiteral("CheckGroup1Item0"));
            QVERIFY(hidden);
            QTest::mouseClick(hidden, Qt::LeftButton, Qt::NoModifier, QPoint(6, hidden->height() / 2));
            dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        ClickCell(panel, 1, 2);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
        ActivateAgain(fixture);
        QCOMPARE(panel.grid->CellText(1, 2), AttrCellText(1));

        // Notes, the last line still being typed when the window closes.
        fixture.find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        QTest::mouseClick(panel.memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        TypeIntoFocus(QStringLiteral("счёт открыт"));
        PressKey(Qt::Key_Return);
        TypeIntoFocus(QStringLiteral("в 2020"));
        QVERIFY(Marked(panel));
        fixture.Close();

        tkarts expected = SampleKarts();
        expected[1].fields[1] = Field("код", "тайна", 1);
        expected[1].notes = "счёт открыт\r\nв 2020\r\n";
        QCOMPARE(fixture.ReadBack(), expected);

        // The file before this session went into the first backup slot.
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), QString::fromStdString(fixture.exeDir() + "wb1.zip")});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
        QCOMPARE(unzip.readAllStandardOutput(), previousFile);

        // Opened again by a new run (fresh program data), the card shows it all.
        fixture.Abandon();
        fixture.Start();
        panel = FindCardPanel(fixture);
        ClickSection(panel, 2);
        QCOMPARE(GridColumn(panel.grid, 1), QStringList({"42", "тайна"}));
        QCOMPARE(GridColumn(panel.grid, 2), QStringList({AttrCellText(0), AttrCellText(1)}));
        QVERIFY(panel.grid->CellConcealed(1, 1));
        QCOMPARE(panel.memo->toPlainText(), QStringLiteral("счёт открыт\nв 2020\n"));
        QVERIFY(!Marked(panel));
    }
};

TARNWICK_UI_TEST_MAIN(CardScenarioTest)
#include "test_scenario_card.moc"
