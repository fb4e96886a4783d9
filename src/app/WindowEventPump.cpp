#include "WindowEventPump.h"

#include "RepaintPacer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

void WindowEventPump::ProcessEvents()
{
    for (RepaintPacer* p : {pacer, toolPacer})
        if (p)
            p->Hold(true);
    QCoreApplication::processEvents();
    for (RepaintPacer* p : {pacer, toolPacer})
        if (p)
            p->Hold(false);
}

// The stop condition is tested after every wake-up: the deadline, WakeWaits, or any event
// that ended the local loop.
bool WindowEventPump::WaitEvents(double dblSeconds, const std::function<bool()>& blnStop)
{
    const qint64 intMs = dblSeconds > 0 ? static_cast<qint64>(std::ceil(dblSeconds * 1000.0)) : 0;
    const QDeadlineTimer deadline(intMs, Qt::PreciseTimer);
    while (!blnStop() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
        waitLoops.push_back(&loop);
        const int intExit = loop.exec();
        waitLoops.erase(std::find(waitLoops.begin(), waitLoops.end(), &loop));
        if (intExit == -1)
            return false; // the application is quitting: no loop runs any more
    }
    return true;
}

void WindowEventPump::WakeWaits()
{
    for (QEventLoop* loop : waitLoops)
        loop->quit();
}
