#pragma once

#include "AppState.h"
#include "Surface.h"

#include <vector>

// Curves drawn over the finished plot in a separate pass after DrawPicture, such as a tube
// model's curves over the measured ones: dashed, in the colour of the measured curve they
// belong to, on the plot's axes. DrawPicture's picture stays as it is underneath.

struct OverlayPoint {
    double dblX = 0;  // in the unit of the X axis (the swept voltage, V)
    double dblIa = 0; // mA
    double dblIs = 0; // mA
};

struct OverlayCurve {
    int intCurve = 1;      // the measured curve's number from 1, for its colour (lngCurveColor)
    bool blnScreen = true; // has a screen current to draw (a triode model has none)
    std::vector<OverlayPoint> points;
};

// Draws Ia (blnIa) and Is (blnIs, curves with a screen current) of each curve as dashed segments,
// positions in plot units 0..100 pinned to the edges like the measured points but not rounded to
// whole units. The surface is left with foreground black and line style solid; its scale is the one
// DrawPicture set.
void DrawOverlayCurves(const AxisState& axes, Surface& surface,
                       const std::vector<OverlayCurve>& curves, bool blnIa, bool blnIs);
