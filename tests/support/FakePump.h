#pragma once

#include "EventPump.h"

#include <QString>
#include <QStringList>
#include <functional>

// An event pump for tests without an event loop: hooks stand for the events that would come,
// so a test can click buttons "during" a run, and a log keeps the order of what was asked.
class FakePump : public EventPump
{
public:
    QStringList log; // "events", "wait:<seconds>"
    int intProcessEventsCount = 0;
    int intWakes = 0;
    bool blnQuitting = false; // WaitEvents answers that the application is quitting

    // Called on every ProcessEvents and on every wake-up of WaitEvents.
    std::function<void()> onEvents;
    // Called by WaitEvents with the seconds asked for; by default it runs onEvents once and
    // returns as if the time had passed. A test with a fake clock advances it here.
    std::function<void(double)> onWait;

    void ProcessEvents() override
    {
        ++intProcessEventsCount;
        log << QStringLiteral("events");
        if (onEvents)
            onEvents();
    }
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        log << QStringLiteral("wait:%1").arg(dblSeconds);
        if (blnQuitting)
            return false;
        if (blnStop())
            return true;
        if (onWait)
            onWait(dblSeconds);
        else if (onEvents)
            onEvents();
        return true;
    }
    void WakeWaits() override { ++intWakes; }
};
