#pragma once

#include "Clock.h"

#include <QObject>
#include <QTimer>

class QWidget;

// Paces the painting of one window to the display's frame: whatever changes is painted at
// most once a frame, and always in its latest state.
//
// The window's own update requests (every update() of a control ends in one) are held until a
// frame is due. What is held is painted by Repaint or PaintIfDue once the frame is due, which
// the program calls where it has time (right after a character has gone out on the line, while
// a result comes in), or by the frame timer when the event loop runs. While held in (Hold), the
// window paints nothing: the program is about to send and its painting comes after the send.
// Event loops started inside (a warning box) paint as usual.
class RepaintPacer final : public QObject
{
public:
    RepaintPacer(QWidget* window, const Clock& clock);
    ~RepaintPacer() override;

    // Marks a control for repaint and paints everything marked if the frame is due.
    void Repaint(QWidget* control);
    // Paints what is waiting if the frame is due.
    void PaintIfDue();
    // Holds all painting back while blnHold; on release, what waits is painted with the next
    // frame.
    void Hold(bool blnHold);

    // Seconds until what waits can be painted (0 when due now); negative when nothing waits
    // or painting is held.
    double SecondsToFrame() const;
    // Seconds between two paintings: one frame of the window's screen.
    double FrameSeconds() const { return dblFrame; }
    // Paintings so far.
    long long Paintings() const { return intPaintings; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Due() const;
    bool Held() const;
    void Paint();
    void MarkPainted(); // a painting starts now: nothing waits, the next frame counts from here
    void StartTimer();  // the frame timer, for what waits

    QWidget* window;
    const Clock& clock;
    QTimer timer;
    double dblFrame = 1.0 / 60;
    double dblLastPaint = -1e9;
    bool blnWaiting = false;  // something is marked and not painted yet
    bool blnPainting = false; // Paint is delivering the update request itself
    bool blnHeld = false;
    int intHeldLevel = 0; // event loop level at which painting is held
    long long intPaintings = 0;
};
