#pragma once

#include "CurveDistance.h"
#include "SmallSignal.h"

#include <QString>
#include <optional>

// The operating point of a lot as both programs take it on their command line (--point).

// "Va=250,Vg=-2" or "Va=250,Ia=40,Vs=250" (also Vf; Ia in mA; numbers with a decimal point):
// the point, or an error line naming --point and the value as typed. Two of Va, Vg and Ia at
// most; each within what the instrument sets or reads.
std::optional<OperatingPoint> ParsePoint(const QString& strValue, QString& strError);

// "--vg-tolerance 100": how far apart, in mV above 0, the grid voltages of a group read at a
// current may lie; the tolerance in V, or an error line.
std::optional<double> ParseVgTolerance(const QString& strValue, QString& strError);

// "--range Va=50..300,Ia=0..60": the window of the curves the curve metric compares (V and mA,
// low below high), or an error line naming --range and the value as typed.
std::optional<CurveRange> ParseRange(const QString& strValue, QString& strError);
