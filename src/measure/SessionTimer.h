#pragma once

#include <functional>
#include <memory>

class QTimer;

// The timers the run session waits with: single-shot, on the event loop, costing nothing while
// they run. The window and the measuring tool use QtTimerFacility; tests a fake on their fake
// clock that fires each timer when the clock reaches it.
class SessionTimer
{
public:
    virtual ~SessionTimer() = default;
    // Calls the timer's function once, dblSeconds from now (0 or less: as soon as the event
    // loop is back), replacing a start not yet fired. It may fire a little early or late: the
    // session measures the time left on its clock.
    virtual void Start(double dblSeconds) = 0;
    virtual void Stop() = 0;
};

class TimerFacility
{
public:
    virtual ~TimerFacility() = default;
    // A stopped timer that calls onTimeout when it fires.
    virtual std::unique_ptr<SessionTimer> NewTimer(std::function<void()> onTimeout) = 0;
};

// Timers over QTimer, precise to the millisecond, rounded up.
class QtTimerFacility final : public TimerFacility
{
public:
    std::unique_ptr<SessionTimer> NewTimer(std::function<void()> onTimeout) override;
};
