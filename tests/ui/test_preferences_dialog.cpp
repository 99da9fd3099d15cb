/*
 * Opens the preferences dialog on given values, works its controls with key and mouse events, and
 * compares the result with what chosen() returns. ControlsOf looks up the controls for each
 * dialog, and the tables cover the values shown and the values set. Zero idle minutes stands for
 * never and is shown as a word, while kMaxIdleMinutes, 1440, is the largest value accepted.
 */
#include "form_fixture.h"
#include "ui/messages.h"
#include "ui/preferences_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Allows Preferences values as cells of the test tables, which store them in QVariant.
Q_DECLARE_METATYPE(Preferences)

namespace {
// The pointers refer to children of the dialog and are valid only as long as that dialog lives.
struct DialogControls
{
    QSpinBox* minutes;
    QCheckBox* withScreen;
    QDialogButtonBox* buttons;
};

// Stops the whole program if a control is missing, so the tests can use the pointers unchecked.
// QVERIFY would not do here, since it returns without a value and this function must return one.
DialogControls ControlsOf(PreferencesDialog& dialog)
{
    const DialogControls controls{dialog.findChild<QSpinBox*>(QStringLiteral("IdleMinutesEdit")),
                                  dialog.findChild<QCheckBox*>(QStringLiteral("LockWithScreenBox")),
                                  dialog.findChild<QDialogButtonBox*>()};
    if (!controls.minutes || !controls.withScreen || !controls.buttons)
        qFatal("a control of the preferences dialog is missing");
    return controls;
}

// Selecting everything first makes the digits replace the old number; otherwise they would be
// typed into it. An empty string would only select the text, so the table test skips the call in
// that case.
void TypeMinutes(QSpinBox* minutes, const QString& digits)
{
    QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(minutes, digits);
}
} // namespace

// The dialog that sets when the window locks itself.
class PreferencesDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void speaksRussian()
    {
        PreferencesDialog dialog({}, nullptr);
        const DialogControls controls = ControlsOf(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры"));
        QCOMPARE(controls.withScreen->text(), QStringLiteral("Блокировать вместе с экраном"));
        // The label names the field for a screen reader and takes its mnemonic's focus.
        QStringList labelsOfMinutes;
        // A label's buddy is the control that receives the focus from the label's shortcut.
        // Collecting all matches means the comparison fails both when no label points at the
        // minutes and when two do.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == controls.minutes)
                labelsOfMinutes << label->text();
        QCOMPARE(labelsOfMinutes, QStringList{QStringLiteral("Блокировать после бездействия, минут:")});
        QCOMPARE(controls.buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QVERIFY(controls.buttons->button(QDialogButtonBox::Ok));
    }

    void showsTheGivenValues_data()
    {
        QTest::addColumn<Preferences>("given");
        QTest::addColumn<QString>("minutesText");
        QTest::newRow("defaults") << Preferences{} << QStringLiteral("10");
        // The lowest value appears as a word instead of the digit, while value() still gives 0.
        QTest::newRow("never, not with the screen") << Preferences{0, false} << QStringLiteral("никогда");
        QTest::newRow("a whole day") << Preferences{kMaxIdleMinutes, true} << QStringLiteral("1440");
        QTest::newRow("odd minutes") << Preferences{37, false} << QStringLiteral("37");
    }

    void showsTheGivenValues()
    {
        QFETCH(Preferences, given);
        QFETCH(QString, minutesText);
        PreferencesDialog dialog(given, nullptr);
        const DialogControls controls = ControlsOf(dialog);
        QCOMPARE(controls.minutes->value(), given.idleMinutes);
        QCOMPARE(controls.minutes->text(), minutesText);
        QCOMPARE(controls.withScreen->isChecked(), given.lockWithScreen);
        // Nothing was touched, so the dialog must hand back exactly what it was given, including
        // odd values such as 37.
        QVERIFY(dialog.chosen() == given);
    }

    // An empty typed text leaves the minutes alone, and toggle stands for one click on the screen
    // box. The first row turns the defaults, 10 minutes with the screen, into 45 without it.
    void returnsWhatTheUserSet_data()
    {
        QTest::addColumn<Preferences>("given");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<Preferences>("expected");
        QTest::newRow("other minutes, screen off")
            << Preferences{} << QStringLiteral("45") << true << Preferences{45, false};
        QTest::newRow("screen on") << Preferences{5, false} << QString() << true << Preferences{5, true};
        // Typing passes through 1, 14 and 144 before it reaches 1440, all within the range. In the
        // next row the final digit would make 1441, so it is dropped and 144 remains.
        QTest::newRow("a whole day") << Preferences{} << QStringLiteral("1440") << false
                                     << Preferences{kMaxIdleMinutes, true};
        // A digit that would pass a day is refused as it is typed.
        QTest::newRow("past a day") << Preferences{} << QStringLiteral("1441") << false << Preferences{144, true};
        QTest::newRow("zero is never") << Preferences{} << QStringLiteral("0") << false << Preferences{0, true};
    }

    void returnsWhatTheUserSet()
    {
        QFETCH(Preferences, given);
        QFETCH(QString, typed);
        QFETCH(bool, toggle);
        QFETCH(Preferences, expected);
        PreferencesDialog dialog(given, nullptr);
        const DialogControls controls = ControlsOf(dialog);
        dialog.show();
        // The mouse clicks need a window that is really on screen, so the test waits for that. The
        // dialog is shown without exec, which lets the steps run here in plain order.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (!typed.isEmpty())
            TypeMinutes(controls.minutes, typed);
        if (toggle)
            QTest::mouseClick(controls.withScreen, Qt::LeftButton);
        QTest::mouseClick(controls.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The values are read after OK has closed the dialog, so chosen() must still work then.
        // The message spells out both fields, as a bare failed comparison would not show them.
        QVERIFY2(dialog.chosen() == expected, qPrintable(QStringLiteral("%1 minutes, with the screen: %2")
                                                             .arg(dialog.chosen().idleMinutes)
                                                             .arg(dialog.chosen().lockWithScreen)));
    }

    // From 1, the first step down reaches 0 and shows the word. The second must stay there rather
    // than wrap round to the largest value.
    void stepsDownToNever()
    {
        PreferencesDialog dialog({1, true}, nullptr);
        const DialogControls controls = ControlsOf(dialog);
        QTest::keyClick(controls.minutes, Qt::Key_Down);
        QCOMPARE(controls.minutes->text(), QStringLiteral("никогда"));
        QCOMPARE(dialog.chosen().idleMinutes, 0);
        QTest::keyClick(controls.minutes, Qt::Key_Down);
        QCOMPARE(dialog.chosen().idleMinutes, 0);
    }

    void cancelRejects()
    {
        PreferencesDialog dialog({}, nullptr);
        const DialogControls controls = ControlsOf(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TypeMinutes(controls.minutes, QStringLiteral("3"));
        QTest::mouseClick(controls.buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rejected is also the result a QDialog starts with, so it is this check that shows Cancel
        // really closed the window.
        QVERIFY(!dialog.isVisible());
    }
};

TARNWICK_UI_TEST_MAIN(PreferencesDialogTest)
#include "test_preferences_dialog.moc"
