#pragma once

#include "AppState.h"
#include "OverlayCurves.h"
#include "Surface.h"

#include <vector>

// The anode dissipation limit on an Ia(Va) plot: the hyperbola Ia = Pa / Va, drawn dashed over
// the finished plot in a pass after DrawPicture, as the overlay curves are.

// The limit's own colour, apart from every curve's.
inline constexpr QRgb HyperbolaColor = 0xFF808080;

// True when the plot's X axis is the anode voltage, where the hyperbola has a meaning.
bool PlotsAnodeVoltage(const AxisState& axes);

// Points (Va in V, Ia in mA) of Ia = dblWatts / Va where it lies inside both axes, spaced
// closely enough that their segments look curved. Empty when the X axis is not the anode
// voltage, dblWatts is not above 0 or the hyperbola passes outside the plot.
std::vector<OverlayPoint> PowerHyperbola(const AxisState& axes, double dblWatts);

// Draws that hyperbola dashed in HyperbolaColor; nothing when it is empty. The surface is left
// with foreground black and line style solid.
void DrawPowerHyperbola(const AxisState& axes, Surface& surface, double dblWatts);
