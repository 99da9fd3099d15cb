/*
 * Takes a one-section store through disk, start-up and exit, expecting an enabled form, an empty
 * first status panel and an equal store in the file afterwards.
 */
#include "form_fixture.h"

#include <QLabel>

// Opens a saved database through the real start-up and closes it again.
class SmokeTest : public QObject
{
    Q_OBJECT

private slots:
    void opensAndClosesWithoutChanges()
    {
        FormFixture fixture;
        tkarts karts;
        AddSection(karts, 0);
        fixture.WriteDatabase(karts);
        TForm1& form = fixture.Start();
        QVERIFY(form.isEnabled());
        QCOMPARE(fixture.session().karts, karts);
        QCOMPARE(fixture.find<QLabel>("StatusPanel0")->text(), QString());
        fixture.Close();
        QCOMPARE(fixture.ReadBack(), karts);
    }
};

TARNWICK_UI_TEST_MAIN(SmokeTest)
#include "test_smoke.moc"
