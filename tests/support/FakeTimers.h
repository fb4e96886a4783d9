#pragma once

#include "FakeClock.h"
#include "SessionTimer.h"

#include <QtGlobal>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The event loop of a test on the fake clock: calls posted to it (a fake port's notifications)
// and the session's timers. Each step runs the posted calls first, in their order; when none is
// left it moves the clock to the earliest timer and fires it. Nothing waits in real time.
class FakeTimers final : public TimerFacility
{
public:
    explicit FakeTimers(FakeClock& clock) : clock(clock) {}

    FakeClock& clock;
    int intFired = 0; // timers fired so far

    std::unique_ptr<SessionTimer> NewTimer(std::function<void()> onTimeout) override
    {
        auto timer = std::make_unique<Timer>(*this, std::move(onTimeout));
        timers.push_back(timer.get());
        return timer;
    }
    void Post(std::function<void()> fn) { posted.push_back(std::move(fn)); }

    // One posted call or one timer; false when nothing is pending.
    bool Step()
    {
        if (!posted.empty()) {
            const std::function<void()> fn = std::move(posted.front());
            posted.pop_front();
            fn();
            return true;
        }
        Timer* next = nullptr;
        for (Timer* t : timers)
            if (t->blnActive && (next == nullptr || t->dblDue < next->dblDue ||
                                 (t->dblDue == next->dblDue && t->intSeq < next->intSeq)))
                next = t;
        if (next == nullptr)
            return false;
        if (next->dblDue > clock.dblNow)
            clock.dblNow = next->dblDue;
        next->blnActive = false;
        ++intFired;
        next->onTimeout();
        return true;
    }
    // Until nothing is pending or blnStop holds (tested before each step); false when the
    // step limit was reached, as by a session that never comes to rest.
    bool Run(const std::function<bool()>& blnStop = {}, int intLimit = 1000000)
    {
        for (int n = 0; n < intLimit; ++n) {
            if (blnStop && blnStop())
                return true;
            if (!Step())
                return true;
        }
        return false;
    }
    // Until the clock would pass dblUntil: what is due by then runs, the rest waits; the clock
    // ends at dblUntil.
    void RunUntil(double dblUntil)
    {
        for (;;) {
            if (posted.empty()) {
                double dblNext = std::numeric_limits<double>::infinity();
                for (Timer* t : timers)
                    if (t->blnActive)
                        dblNext = std::min(dblNext, t->dblDue);
                if (dblNext > dblUntil)
                    break;
            }
            Step();
        }
        if (clock.dblNow < dblUntil)
            clock.dblNow = dblUntil;
    }
    // A timer is waiting or a call is posted.
    bool Pending() const
    {
        if (!posted.empty())
            return true;
        for (const Timer* t : timers)
            if (t->blnActive)
                return true;
        return false;
    }

private:
    struct Timer final : SessionTimer {
        Timer(FakeTimers& owner, std::function<void()> fn) : owner(owner), onTimeout(std::move(fn))
        {
        }
        ~Timer() override { std::erase(owner.timers, this); }
        void Start(double dblSeconds) override
        {
            blnActive = true;
            dblDue = owner.clock.dblNow + (dblSeconds > 0 ? dblSeconds : 0.0);
            intSeq = ++owner.intSeq;
        }
        void Stop() override { blnActive = false; }
        FakeTimers& owner;
        std::function<void()> onTimeout;
        bool blnActive = false;
        double dblDue = 0;
        long long intSeq = 0;
    };

    std::vector<Timer*> timers;
    std::deque<std::function<void()>> posted;
    long long intSeq = 0;
};
