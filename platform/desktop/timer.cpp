// The registry of timers and their firing; there are no timer threads, the message loop asks
// when the next one is due and fires those whose time has come.
#include "platform/desktop/timer.h"
#include <algorithm>
#include <exception>
#include <vector>
#include "platform/ticks.h"

namespace platform {
namespace {

std::vector<Timer*>& timers() {
    static std::vector<Timer*> all;
    return all;
}

std::function<uint32_t()>& clock() {
    static std::function<uint32_t()> current = tickCount;
    return current;
}

// Signed distance between two ticks, correct across the 32-bit wrap.
int32_t ticksFrom(uint32_t from, uint32_t to) { return int32_t(to - from); }

}  // namespace

Timer::Timer() {
    timers().push_back(this);
    restart();
}

Timer::~Timer() {
    auto& all = timers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Timer::restart() { due = clock()() + interval; }

void Timer::setInterval(unsigned milliseconds) {
    if (milliseconds == interval) return;
    interval = milliseconds;
    if (enabled) restart();
}

void Timer::setEnabled(bool value) {
    if (value == enabled) return;
    enabled = value;
    if (enabled) restart();
}

void Timer::fireDueTimers(uint32_t now, const std::function<void(std::exception_ptr)>& onError) {
    // A handler may enable, disable, create or destroy timers: work on a copy and check that
    // each timer still exists before touching it.
    std::vector<Timer*> snapshot = timers();
    for (Timer* timer : snapshot) {
        auto& all = timers();
        if (std::find(all.begin(), all.end(), timer) == all.end()) continue;
        if (!timer->running() || ticksFrom(timer->due, now) < 0) continue;
        timer->due = now + timer->interval;
        if (!timer->OnTimer) continue;
        try {
            timer->OnTimer();
        } catch (...) {
            onError(std::current_exception());
        }
    }
}

int Timer::millisecondsUntilNextDue(uint32_t now) {
    int soonest = -1;
    for (Timer* timer : timers()) {
        if (!timer->running()) continue;
        int wait = std::max(0, int(ticksFrom(now, timer->due)));
        if (soonest < 0 || wait < soonest) soonest = wait;
    }
    return soonest;
}

int Timer::eventWaitMilliseconds(uint32_t now) {
    int wait = millisecondsUntilNextDue(now);
    return wait > 0 ? wait + 1 : wait;
}

uint32_t Timer::now() { return clock()(); }

void Timer::setClock(std::function<uint32_t()> newClock) { clock() = newClock ? std::move(newClock) : tickCount; }

}  // namespace platform
