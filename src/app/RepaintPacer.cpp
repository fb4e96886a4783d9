#include "RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>

RepaintPacer::RepaintPacer(QWidget* window, const Clock& clock) : window(window), clock(clock)
{
    if (const QScreen* scr = window->screen()) {
        const double dblRate = scr->refreshRate();
        if (dblRate > 0)
            dblFrame = 1.0 / std::clamp(dblRate, 24.0, 240.0);
    }
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (Held())
            return; // the release starts the timer again
        Paint();
    });
    window->installEventFilter(this);
}

RepaintPacer::~RepaintPacer()
{
    window->removeEventFilter(this);
}

bool RepaintPacer::Due() const
{
    constexpr double Slack = 0.0005; // s: a painting a little early still fits its frame
    return clock.Now() - dblLastPaint >= dblFrame - Slack;
}

bool RepaintPacer::Held() const
{
    // A loop started inside the held part (a modal box) paints as usual.
    return blnHeld && QThread::currentThread()->loopLevel() <= intHeldLevel;
}

double RepaintPacer::SecondsToFrame() const
{
    if (!blnWaiting || Held())
        return -1.0;
    return std::max(0.0, dblLastPaint + dblFrame - clock.Now());
}

void RepaintPacer::Repaint(QWidget* control)
{
    control->update();
    blnWaiting = true;
    PaintIfDue();
}

void RepaintPacer::PaintIfDue()
{
    if (blnWaiting && !Held() && Due())
        Paint();
    else if (blnWaiting)
        StartTimer();
}

void RepaintPacer::Hold(bool blnHold)
{
    blnHeld = blnHold;
    intHeldLevel = QThread::currentThread()->loopLevel();
    if (!blnHold && blnWaiting)
        StartTimer();
}

void RepaintPacer::StartTimer()
{
    if (timer.isActive())
        return;
    const double dblLeft = dblLastPaint + dblFrame - clock.Now();
    timer.start(std::clamp(static_cast<int>(std::ceil(dblLeft * 1000.0)), 0, 1000));
}

void RepaintPacer::MarkPainted()
{
    timer.stop();
    blnWaiting = false;
    dblLastPaint = clock.Now();
    ++intPaintings;
}

void RepaintPacer::Paint()
{
    MarkPainted();
    // The window paints everything marked in one go and hands it to the display as one region.
    blnPainting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
    blnPainting = false;
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window || event->type() != QEvent::UpdateRequest || blnPainting)
        return false;
    blnWaiting = true;
    if (!Held() && Due()) {
        MarkPainted(); // painted now by the window itself
        return false;
    }
    StartTimer();
    return true;
}
