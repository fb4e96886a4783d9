#pragma once

#include "CurveFamily.h"
#include "FamilyGrid.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a plot of many families shows, without Qt and without a window: each family's
// currents as one line with gaps between its curves, the ranges autoscale chooses, the
// points that lie beyond the axes, the reading at a cursor, the power hyperbola, and the
// colour each family keeps while the window is open.

enum class CurrentKind { Ia, Is };

// One current of a family as a line over the swept voltage: the curves one after the other
// in their order, a NaN point between two curves so that no line joins them.
struct PlotSeries {
    std::vector<double> dblX; // V, the swept electrode's voltage
    std::vector<double> dblY; // mA
};
PlotSeries SeriesOf(const CurveFamily& family, CurrentKind kind);

// The points of a current whose reading was clipped (at the top of a range, or held by a
// supply's limit), marked on the plot apart from the line: a bound, not a measured current.
PlotSeries ClippedOf(const CurveFamily& family, CurrentKind kind);

// A family's Is is drawn where a screen current was measured (HasScreenCurrent, FamilyGrid.h);
// a triode's Is reads 0 throughout.

struct AxisRange {
    double dblMin = 0;
    double dblMax = 0;
    bool operator==(const AxisRange&) const = default;
};
struct PlotRanges {
    AxisRange x; // V
    AxisRange y; // mA
    bool operator==(const PlotRanges&) const = default;
};

// A family as the plot shows it: which of its currents are drawn.
struct ShownFamily {
    const CurveFamily* family = nullptr;
    bool blnIa = true;
    bool blnIs = true; // drawn only where HasScreenCurrent
};

// The smallest and largest swept voltage and drawn current of the families; nothing when they
// hold no point to draw.
std::optional<PlotRanges> DataRanges(const std::vector<ShownFamily>& shown);

// The ranges autoscale shows: every drawn point inside, the ends on a step of 1, 2 or 5 times
// a power of ten (about a tenth of the span), so that a run's new points seldom change them.
// The current axis starts at 0 unless a current is negative; neither axis crosses 0 because
// of the rounding alone. A single value gets a span of its own (a tenth of it, at least 1,
// cut at 0 unless the value is 0). Without points: fallback.
PlotRanges AutoscaleRanges(const std::vector<ShownFamily>& shown, const PlotRanges& fallback);

// The step autoscale rounds a span to: 1, 2 or 5 times a power of ten, about dblSpan / 10.
double NiceStep(double dblSpan);

// The drawn points of a family that lie outside the ranges: they are cut at the edge of the
// plot, so the window says how many and how far they reach.
struct Beyond {
    int intAbove = 0, intBelow = 0, intLeft = 0, intRight = 0;
    double dblHighest = 0; // mA, the largest current above the axis
    int Total() const { return intAbove + intBelow + intLeft + intRight; }
};
Beyond PointsBeyond(const ShownFamily& shown, const PlotRanges& ranges);

// The reading at the cursor: the measured point nearest to it (distance in pixels, so that
// both axes count alike), and the value of that point's curve at the cursor's voltage,
// interpolated linearly between the two measured points around it; no value outside the
// curve's measured span.
struct Readout {
    size_t intFamily = 0; // index into the families given
    size_t intCurve = 0;
    size_t intPoint = 0;
    CurrentKind kind = CurrentKind::Ia;
    double dblStep = 0; // the curve's stepped voltage
    double dblX = 0;    // the nearest point's swept voltage
    double dblY = 0;    // its current
    double dblPixels = 0;
    std::optional<double> dblAtCursor; // the curve's current at the cursor's voltage
};
// dblXPerPixel, dblYPerPixel: the axes' scale (units per pixel); points farther than
// dblMaxPixels from the cursor are not read.
std::optional<Readout> ReadoutAt(const std::vector<ShownFamily>& shown, double dblX, double dblY,
                                 double dblXPerPixel, double dblYPerPixel, double dblMaxPixels);

// The current of one curve at a swept voltage, linear between the measured points around it;
// nothing outside the measured span.
std::optional<double> InterpolateCurve(const Curve& curve, Electrode swept, CurrentKind kind,
                                       double dblX);

// The anode dissipation limit as Ia = P / Va over the X range (Va in volts, Ia in mA), in
// intPoints points spaced evenly in log Va so that the bend is smooth; only the part at or below
// dblYmax mA (and Va above 0) is given. Empty when there is nothing to draw.
PlotSeries PowerHyperbola(double dblWatts, const AxisRange& x, double dblYmax, int intPoints);

// The plot's X axis is one swept electrode: the first family given that has points decides;
// families swept by another electrode are not drawn on it.
std::optional<Electrode> AxisElectrode(const std::vector<const CurveFamily*>& families);
// Va and Va=Vs families share an anode voltage axis.
bool SameAxis(Electrode a, Electrode b);

// The colour of each family by its key: a family keeps the colour it was given first, a new
// one takes the lowest index no present family has.
void AssignColours(std::map<std::string, int>& intColours, const std::vector<std::string>& strKeys);

// "ECC83 A7" from the type and label a measurement was kept with; the one given when the other
// is empty; strFallback when both are.
std::string KeptName(const std::string& strType, const std::string& strLabel,
                     const std::string& strFallback);

// Names made unique in their order: a repeated name gets " (2)", " (3)", ...
std::vector<std::string> UniqueNames(const std::vector<std::string>& strNames);
