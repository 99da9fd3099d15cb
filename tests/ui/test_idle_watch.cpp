#include "form_fixture.h"
#include "ui/idle_watch.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
using Clock = std::chrono::steady_clock;

// The timeouts are short so the tests run fast; every check on time is a lower bound (the watch never
// fires before the quiet spell is over), which a loaded machine cannot break.
constexpr auto kTimeout = 150ms;
constexpr int kPatience = 10000; // milliseconds to wait for a signal that must come

using Input = std::function<void(QWidget* target, int step)>;

// Notes when the watch fired, to compare with when the last input was sent.
struct Firings
{
    explicit Firings(IdleWatch& watch)
    {
        QObject::connect(&watch, &IdleWatch::idle, [this] { times.push_back(Clock::now()); });
    }
    std::vector<Clock::time_point> times;
};
} // namespace

Q_DECLARE_METATYPE(Input)

// Telling when the user has left the window alone.
class IdleWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        target_ = std::make_unique<QLineEdit>();
        target_->resize(200, 40);
        target_->show();
        QVERIFY(QTest::qWaitForWindowExposed(target_.get()));
    }

    void cleanup() { target_.reset(); }

    void firesOnceAfterTheTimeout()
    {
        IdleWatch watch(nullptr);
        Firings firings(watch);
        const Clock::time_point started = Clock::now();
        watch.SetTimeout(kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(1), kPatience);
        QVERIFY(firings.times[0] - started >= kTimeout);
        // Without input it stays quiet, however long the user is away.
        QTest::qWait(4 * kTimeout.count());
        QCOMPARE(firings.times.size(), std::size_t(1));
    }

    void inputPostponesIt_data()
    {
        QTest::addColumn<Input>("input");
        QTest::newRow("key press") << Input([](QWidget* target, int) { QTest::keyClick(target, Qt::Key_X); });
        QTest::newRow("mouse move") << Input(
            [](QWidget* target, int step) { QTest::mouseMove(target, QPoint(10 + step % 2 * 20, 10)); });
        QTest::newRow("mouse click") << Input([](QWidget* target, int) { QTest::mouseClick(target, Qt::LeftButton); });
        QTest::newRow("wheel") << Input([](QWidget* target, int) {
            QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        });
    }

    // Input keeps coming for several timeouts: whenever the watch fires, the spell before it was quiet.
    void inputPostponesIt()
    {
        QFETCH(Input, input);
        IdleWatch watch(nullptr);
        Firings firings(watch);
        watch.SetTimeout(kTimeout);
        Clock::time_point lastInput;
        const Clock::time_point end = Clock::now() + 6 * kTimeout;
        for (int step = 0; Clock::now() < end; ++step)
        {
            lastInput = Clock::now(); // taken before the event, so the watch's own note is no earlier
            input(target_.get(), step);
            QTest::qWait(20);
            // Only a machine too busy to send the next input in time may see the watch fire here.
            for (const Clock::time_point fired : firings.times)
                QVERIFY(fired - lastInput >= kTimeout);
            firings.times.clear();
        }
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(1), kPatience);
        QVERIFY(firings.times[0] - lastInput >= kTimeout);
    }

    void inputAfterFiringStartsAnotherSpell()
    {
        IdleWatch watch(nullptr);
        Firings firings(watch);
        watch.SetTimeout(kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(1), kPatience);
        const Clock::time_point input = Clock::now();
        QTest::keyClick(target_.get(), Qt::Key_X);
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(2), kPatience);
        QVERIFY(firings.times[1] - input >= kTimeout);
    }

    void settingTheTimeoutAgainStartsAnotherSpell()
    {
        IdleWatch watch(nullptr);
        Firings firings(watch);
        watch.SetTimeout(kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(1), kPatience);
        const Clock::time_point set = Clock::now();
        watch.SetTimeout(2 * kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(firings.times.size(), std::size_t(2), kPatience);
        QVERIFY(firings.times[1] - set >= 2 * kTimeout);
    }

    void zeroNeverFires_data()
    {
        QTest::addColumn<bool>("wasRunning");
        QTest::newRow("never set") << false;
        QTest::newRow("paused while waiting") << true;
    }

    void zeroNeverFires()
    {
        QFETCH(bool, wasRunning);
        IdleWatch watch(nullptr);
        QSignalSpy fired(&watch, &IdleWatch::idle);
        if (wasRunning)
            watch.SetTimeout(kTimeout);
        watch.SetTimeout(0ms);
        QTest::keyClick(target_.get(), Qt::Key_X);
        QTest::mouseMove(target_.get(), QPoint(30, 20));
        QTest::qWait(5 * kTimeout.count());
        QCOMPARE(fired.count(), 0);
    }

private:
    std::unique_ptr<QLineEdit> target_;
};

TARNWICK_UI_TEST_MAIN(IdleWatchTest)
#include "test_idle_watch.moc"
