// Timers fired from the message loop on the GUI thread. Setting `Interval` or `Enabled` takes
// effect only when it changes the timer: enabling a running timer neither restarts nor
// prolongs it, and only a new interval restarts the count.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>

namespace platform {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    unsigned Interval() const { return interval; }
    void setInterval(unsigned milliseconds);
    bool Enabled() const { return enabled; }
    void setEnabled(bool value);

    // A number for the owner's use.
    int Tag = 0;
    std::function<void()> OnTimer;

    // The tick at which the timer fires next; meaningful while it runs.
    uint32_t dueTick() const { return due; }
    // Enabled with a non-zero interval.
    bool running() const { return enabled && interval > 0; }

    // Fires every running timer whose time has come at `now`, each at most once, and counts
    // its next interval from `now`. A handler's exception goes to `onError`, and the other
    // timers still fire.
    static void fireDueTimers(uint32_t now, const std::function<void(std::exception_ptr)>& onError);
    // Milliseconds from `now` until the next running timer is due (0 when one is overdue),
    // or -1 when no timer runs.
    static int millisecondsUntilNextDue(uint32_t now);
    // The timeout for a wait for events that the next due timer must end: one millisecond
    // more than millisecondsUntilNextDue when that is not 0. The wait is timed on another
    // millisecond clock, whose milliseconds begin at another instant than ours, so a wait of
    // exactly the remaining milliseconds can end before our clock reaches the due tick and
    // the loop would have to wait again for the rest of that millisecond.
    static int eventWaitMilliseconds(uint32_t now);
    // The clock the timers count with: the platform's tick count, or another for tests.
    static void setClock(std::function<uint32_t()> clock);
    static uint32_t now();

private:
    void restart();

    unsigned interval = 1000;
    bool enabled = true;
    uint32_t due = 0;
};

}  // namespace platform
