/*
 * Exercises SecretClipboard on the application's real clipboard. Before each test the clipboard is
 * set to "before", so a clipboard that was emptied can be told from one that was never written.
 * The tests of the delay shorten it to 50 ms, while those of the owner going keep the default and
 * let the end of an inner scope do the work.
 */
#include "form_fixture.h"
#include "ui/secret_clipboard.h"

#include <QClipboard>
#include <QMimeData>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

bool HoldsMarked(const QString& value)
{
    // Missing clipboard data counts as not holding the value. The hint must match too, so the same
    // text put there by a plain setText() is not taken for the secret.
    const QMimeData* mime = Clipboard()->mimeData();
    return mime && mime->text() == value &&
           mime->data(QString::fromLatin1(kPasswordManagerHintType)) == QByteArrayLiteral("secret");
}

// Waits until the copy's delay has run out and its timer has done its work.
void WaitForTheDelay(const SecretClipboard& secret)
{
    // Found through the object tree, so the timer has to stay a child of SecretClipboard. A
    // stopped timer says nothing about the clipboard; callers check its text afterwards.
    const auto* timer = secret.findChild<QTimer*>();
    QVERIFY(timer);
    QTRY_VERIFY(!timer->isActive());
}
} // namespace

// A copied secret leaves the clipboard after a delay or when its owner goes, unless something
// else was copied since.
class SecretClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clipboard()->setText(QStringLiteral("before")); }

    void aCopyIsMarkedAndForgottenAfterTheDelay()
    {
        SecretClipboard secret;
        secret.SetForgetDelay(50ms);
        secret.Copy(QStringLiteral("s3cr3t"));
        QVERIFY(HoldsMarked(QStringLiteral("s3cr3t")));
        QVERIFY(secret.HoldsItsCopy());
        QTRY_COMPARE(Clipboard()->text(), QString());
        QVERIFY(!secret.HoldsItsCopy());
    }

    void aLaterCopyReplacesTheOneToForget()
    {
        SecretClipboard secret;
        secret.SetForgetDelay(50ms);
        secret.Copy(QStringLiteral("first"));
        secret.Copy(QStringLiteral("second"));
        QVERIFY(HoldsMarked(QStringLiteral("second")));
        WaitForTheDelay(secret);
        QCOMPARE(Clipboard()->text(), QString());
    }

    void whatWasCopiedSinceIsLeftAlone_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("other text") << QStringLiteral("mine");
        // Recognised by the copy itself, not by its text.
        QTest::newRow("the same text, copied elsewhere") << QStringLiteral("s3cr3t");
    }
    void whatWasCopiedSinceIsLeftAlone()
    {
        QFETCH(QString, since);
        SecretClipboard secret;
        secret.SetForgetDelay(50ms);
        secret.Copy(QStringLiteral("s3cr3t"));
        Clipboard()->setText(since);
        // Holds for the second row as well, where the text on the clipboard equals the secret.
        QVERIFY(!secret.HoldsItsCopy());
        WaitForTheDelay(secret);
        QCOMPARE(Clipboard()->text(), since);
    }

    void itsOwnerGoingForgetsTheCopy()
    {
        {
            // Nothing waits on the event loop before the scope ends, so it is the destructor and
            // not the timer that clears the text.
            SecretClipboard secret;
            secret.Copy(QStringLiteral("s3cr3t"));
            QVERIFY(HoldsMarked(QStringLiteral("s3cr3t")));
        }
        QCOMPARE(Clipboard()->text(), QString());
    }

    void itsOwnerGoingLeavesALaterCopyAlone()
    {
        {
            SecretClipboard secret;
            secret.Copy(QStringLiteral("s3cr3t"));
            Clipboard()->setText(QStringLiteral("mine"));
        }
        QCOMPARE(Clipboard()->text(), QStringLiteral("mine"));
    }
};

TARNWICK_UI_TEST_MAIN(SecretClipboardTest)
#include "test_secret_clipboard.moc"
