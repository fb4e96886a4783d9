#pragma once

#include "BoxLabels.h"
#include "CurveDistance.h"
#include "Grouping.h"
#include "SmallSignal.h"

#include <QString>
#include <optional>

// The operating point of a lot and how it is grouped, as both programs take them on their
// command line.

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

// "--tolerance 5": the percentage above 0 a group may spread, or an error line.
std::optional<double> ParseTolerance(const QString& strValue, QString& strError);

// "pairs" or "quads" of the option strName (--group, --by), or an error line naming it.
std::optional<GroupSize> ParseGroupSize(const char* strName, const QString& strValue,
                                        QString& strError);

// "--metric point" or "--metric curve", or an error line.
std::optional<GroupMetric> ParseMetric(const QString& strValue, QString& strError);

// "--label-sheet a4" or "--label-sheet roll62", or an error line naming both sheets.
std::optional<LabelSheet> ParseLabelSheet(const QString& strValue, QString& strError);
