#pragma once

#include <QTest>
#include <QWidget>

// Waits until a shown window is on the display and active. On a display without a window
// manager (Xvfb in CI) nobody activates a new window, so it is asked for here.
inline bool WaitWindowActive(QWidget* w)
{
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
