#pragma once

#include "TestWindow.h"

#include <QComboBox>
#include <QTest>

// Loads the window and shows it as the program starts it; false when it does not get exposed.
inline bool LoadAndShow(TestWindow& form)
{
    form.Form_Load();
    form.ShowWindow();
    return QTest::qWaitForWindowExposed(&form);
}

// Loads the window and shows it, then sets it to Ia(Va) curves stepped in Vg (measurement type
// 2) on axes of 0 to 400 V and 0 to dblYmax mA. False when the window does not get exposed.
inline bool ShowAnodeCurves(TestWindow& form, double dblYmax)
{
    if (!LoadAndShow(form))
        return false;
    qobject_cast<QComboBox*>(form.Widget(Ctl::cboMeasType))->setCurrentIndex(2);
    AxisState& axes = form.State().axes;
    axes.dblXmin = 0;
    axes.dblXmax = 400;
    axes.dblYmin = 0;
    axes.dblYmax = dblYmax;
    return true;
}
