// Timers: Interval and Enabled take effect only when they change the timer; firing from the
// loop, counted on a clock the test controls.
#include <gtest/gtest.h>
#include <stdexcept>
#include "platform/desktop/timer.h"

namespace {

// Tests platform::Timer against a clock held in one variable, so that due ticks are exact numbers
// and no test has to sleep. A typical test creates timers, moves fakeNow forward by hand and calls
// fire(), which hands that time to fireDueTimers. The timers read the same variable through the
// clock installed in SetUp. The static calls find the timers without being given them, so a timer
// left alive by one test would show up in the next.
uint32_t fakeNow = 0;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before a test creates a timer, because the first due tick is counted from
        // it: 1000 + 1000 gives 2000.
        fakeNow = 1000;
        platform::Timer::setClock([] { return fakeNow; });
    }
    void TearDown() override { platform::Timer::setClock(nullptr); }

    // By default an exception from a handler fails the test; a test that expects one passes its
    // own callback.
    static void fire(const std::function<void(std::exception_ptr)>& onError = [](std::exception_ptr) {
        FAIL() << "unexpected handler error";
    }) {
        platform::Timer::fireDueTimers(fakeNow, onError);
    }
};

}  // namespace

TEST_F(TimerTest, ANewTimerRunsEverySecondWithTagZero) {
    platform::Timer timer;
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Tag, 0);
    EXPECT_EQ(timer.dueTick(), 2000u);
}

TEST_F(TimerTest, SettingTheSameValuesNeitherRestartsNorProlongs) {
    platform::Timer timer;
    // Stopped first, so that enabling it below is a real change and starts the count.
    timer.setEnabled(false);
    timer.Tag = 100;
    // The first size change: interval from the tag, then enabled; due 100 ms from now.
    timer.setInterval(unsigned(timer.Tag));
    timer.setEnabled(true);
    EXPECT_EQ(timer.dueTick(), 1100u);
    // Further size changes 50 ms later set the same values: the pause is not prolonged.
    fakeNow = 1050;
    timer.setInterval(unsigned(timer.Tag));
    timer.setEnabled(true);
    // Had either call restarted the count at 1050, this would be 1150.
    EXPECT_EQ(timer.dueTick(), 1100u);
    // A different interval restarts the count from now; so does enabling a stopped timer.
    timer.setInterval(30);
    EXPECT_EQ(timer.dueTick(), 1080u);
    timer.setEnabled(false);
    fakeNow = 1200;
    timer.setEnabled(true);
    // Counted from the moment of enabling, 1200 + 30; the old due tick of 1080 is forgotten.
    EXPECT_EQ(timer.dueTick(), 1230u);
    // A new interval on a stopped timer does not start it.
    timer.setEnabled(false);
    timer.setInterval(70);
    EXPECT_FALSE(timer.running());
}

TEST_F(TimerTest, FiresWhenDueAndCountsTheNextIntervalFromThen) {
    platform::Timer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.setInterval(12);  // due at 1012
    fakeNow = 1011;
    fire();
    EXPECT_EQ(fired, 0) << "not yet due";
    fakeNow = 1040;  // late: fires once, not once per missed interval
    fire();
    EXPECT_EQ(fired, 1);
    // The next interval starts at the late firing, 1040 + 12. Counted from the missed tick 1012 it
    // would give 1024, which is already past.
    EXPECT_EQ(timer.dueTick(), 1052u);
    timer.setEnabled(false);
    fakeNow = 5000;
    fire();
    EXPECT_EQ(fired, 1) << "a disabled timer does not fire";
}

TEST_F(TimerTest, AOneShotHandlerDisablesItself) {
    platform::Timer timer;
    int fired = 0;
    timer.setInterval(100);
    timer.OnTimer = [&] {
        ++fired;
        timer.setEnabled(false);
    };
    fakeNow = 1100;
    fire();
    // If the timer were still running, it would have been due again at 1200.
    fakeNow = 1300;
    fire();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(TimerTest, WaitUntilTheNextDueTimer) {
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow), -1) << "no timer at all";
    platform::Timer slow, fast, stopped;
    slow.setInterval(500);
    fast.setInterval(12);
    // The shortest interval of the three: if stopped timers counted, the wait below would be 1 and
    // not 12.
    stopped.setInterval(1);
    stopped.setEnabled(false);
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow), 12);
    // Asked at 1020 for a timer due at 1012: the result stops at 0 and does not become -8, since
    // -1 already means that no timer is running.
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow + 20), 0) << "overdue";
    fast.setInterval(0);  // an interval of 0 never fires
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow), 500);
}

TEST_F(TimerTest, AnEventWaitEndsAfterTheDueTickOnAnyMillisecondClock) {
    platform::Timer timer;
    timer.setInterval(12);
    // One is added only to a wait that is still positive: 12 left gives 13 and 1 left gives 2,
    // while 0 left and 18 late both give 0.
    struct Case {
        uint32_t now;
        int expected;
        const char* what;
    } cases[] = {
        {fakeNow, 13, "due in 12: one more, for a clock whose milliseconds begin elsewhere"},
        {fakeNow + 11, 2, "due in 1"},
        {fakeNow + 12, 0, "due now: no wait"},
        {fakeNow + 30, 0, "overdue: no wait"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Timer::eventWaitMilliseconds(c.now), c.expected) << c.what;
    timer.setEnabled(false);
    EXPECT_EQ(platform::Timer::eventWaitMilliseconds(fakeNow), -1) << "no running timer: wait for events only";
}

TEST_F(TimerTest, DueTimesWorkAcrossTheTickWrap) {
    fakeNow = 0xFFFFFFF0u;
    platform::Timer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.setInterval(32);  // due at 0x10 after the wrap
    // The due tick 0x10 is numerically below the current tick, so only the wrapped 32-bit
    // difference, 0x10 - 0xFFFFFFF0 = 0x20, gives 32.
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow), 32);
    // The last tick before the wrap, still 17 ms early.
    fakeNow = 0xFFFFFFFFu;
    fire();
    EXPECT_EQ(fired, 0);
    fakeNow = 0x10;
    fire();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, AHandlerErrorIsReportedAndTheOtherTimersStillFire) {
    // Both are due at 1010, so a single fire() has to deal with the error and still reach the
    // other timer.
    platform::Timer failing, working;
    failing.setInterval(10);
    working.setInterval(10);
    failing.OnTimer = [] { throw std::runtime_error("decoder failed"); };
    int fired = 0;
    working.OnTimer = [&] { ++fired; };
    std::string reported;
    fakeNow = 1010;
    fire([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported = e.what();
        }
    });
    EXPECT_EQ(reported, "decoder failed");
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, AHandlerMayDestroyAnotherTimer) {
    // Allocated on the heap so that the other handler can delete it while the due timers are being
    // fired.
    auto* victim = new platform::Timer();
    platform::Timer killer;
    killer.setInterval(10);
    victim->setInterval(10);
    int victimFired = 0;
    victim->OnTimer = [&] { ++victimFired; };
    killer.OnTimer = [&] {
        delete victim;
        victim = nullptr;
    };
    fakeNow = 1010;
    fire();
    EXPECT_EQ(victim, nullptr);
    // The order of two timers due at the same tick is left open: the victim fires once if it comes
    // first, and not at all if it is deleted before its turn.
    EXPECT_LE(victimFired, 1);
    EXPECT_EQ(platform::Timer::millisecondsUntilNextDue(fakeNow), 10) << "only the killer is left";
}
