#include "Readings.h"

#include "FamilyBuild.h"
#include "FamilyGrid.h"
#include "SweepOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Marks the run of equal readings at the end of the curve that reads more, when they read the
// family's largest value: the top of a range is the same for every curve.
int MarkCurve(Curve& curve, double CurvePoint::*reading, bool CurvePoint::*clipped,
              double dblFamilyTop)
{
    std::vector<CurvePoint>& points = curve.points;
    if (points.size() < 2)
        return 0;
    // On a tie the end of the sweep wins. With readings 3, 8, 10, 10, 10 and a family top of 10,
    // the run is counted back from the last point and three are marked.
    const bool blnAtEnd = points.back().*reading >= points.front().*reading;
    const double dblTop = blnAtEnd ? points.back().*reading : points.front().*reading;
    // The negated test also turns away NaN.
    if (!(dblTop > 0.0) || dblTop != dblFamilyTop)
        return 0;
    // The k-th point from the high-current end.
    const auto fromTop = [&](size_t k) -> CurvePoint& {
        return blnAtEnd ? points[points.size() - 1 - k] : points[k];
    };
    size_t intRun = 0;
    while (intRun < points.size() && fromTop(intRun).*reading == dblTop)
        ++intRun;
    // A single reading at the top may just be the curve's peak.
    if (intRun < 2)
        return 0;
    for (size_t k = 0; k < intRun; ++k)
        fromTop(k).*clipped = true;
    return static_cast<int>(intRun);
}

} // namespace

int MarkClippedReadings(CurveFamily& family)
{
    double dblTopIa = 0, dblTopIs = 0;
    // Both maxima must be complete before any curve is marked. std::max keeps its first argument
    // when the second is NaN, so a NaN reading leaves them alone.
    for (const Curve& curve : family.curves)
        for (const CurvePoint& point : curve.points) {
            dblTopIa = std::max(dblTopIa, point.dblIa);
            dblTopIs = std::max(dblTopIs, point.dblIs);
        }
    int intMarked = 0;
    for (Curve& curve : family.curves) {
        intMarked += MarkCurve(curve, &CurvePoint::dblIa, &CurvePoint::blnIaClipped, dblTopIa);
        intMarked += MarkCurve(curve, &CurvePoint::dblIs, &CurvePoint::blnIsClipped, dblTopIs);
    }
    return intMarked;
}

int MarkFlaggedReadings(CurveFamily& family, const std::vector<LimitFlag>& flags)
{
    std::vector<CurvePoint*> points;
    for (Curve& curve : family.curves)
        for (CurvePoint& point : curve.points)
            points.push_back(&point);
    int intMarked = 0;
    const auto mark = [&intMarked](bool& blnClipped, bool blnAtLimit, double dblReading) {
        // At the limit with a current above zero: the top of the range, not cut-off.
        if (blnAtLimit && dblReading > 0 && !blnClipped) {
            blnClipped = true;
            ++intMarked;
        }
    };
    for (const LimitFlag& flag : flags) {
        if (flag.intPoint >= points.size())
            continue;
        CurvePoint& p = *points[flag.intPoint];
        mark(p.blnIaClipped, flag.blnIaAtLimit, p.dblIa);
        mark(p.blnIsClipped, flag.blnIsAtLimit, p.dblIs);
    }
    return intMarked;
}

bool ReadingClipped(const CurvePoint& point, Current current)
{
    switch (current) {
    case Current::Ia:
        return point.blnIaClipped;
    case Current::Is:
        return point.blnIsClipped;
    case Current::Ik:
        return point.blnIaClipped || point.blnIsClipped;
    }
    return false;
}

int ClippedPointCount(const CurveFamily& family)
{
    int intCount = 0;
    for (const Curve& curve : family.curves)
        for (const CurvePoint& point : curve.points)
            intCount += point.blnIaClipped || point.blnIsClipped ? 1 : 0;
    return intCount;
}

double CurrentResolution(const CurveFamily& family, Current current)
{
    const double dblKnown = current == Current::Ia   ? family.dblIaStep
                            : current == Current::Is ? family.dblIsStep
                                                     : std::max(family.dblIaStep, family.dblIsStep);
    if (dblKnown > 0.0)
        return dblKnown;
    std::vector<double> readings;
    for (const Curve& curve : family.curves)
        for (const CurvePoint& point : curve.points)
            if (std::isfinite(CurrentOf(point, current)))
                readings.push_back(CurrentOf(point, current));
    // Sorting puts the closest pair side by side, so comparing neighbours is enough: 0.10, 0.30,
    // 0.35 give 0.05.
    std::sort(readings.begin(), readings.end());
    double dblSmallest = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        const double dblDiff = readings[i] - readings[i - 1];
        // Readings printed with two decimals differ by 0.01 mA at least; below a millionth of
        // that a difference is the binary fraction of the same printed number.
        if (dblDiff > 1e-9 && (dblSmallest == 0 || dblDiff < dblSmallest))
            dblSmallest = dblDiff;
    }
    return dblSmallest;
}

namespace
{

// The file cuts a reading to 0.01 mA (toward minus infinity): a reading of code k lies within
// this below k * step.
constexpr double CutTolerance = 0.0105;

bool OnSteps(const CurveFamily& family, Current current, double dblStep)
{
    bool blnAny = false;
    for (const Curve& curve : family.curves)
        for (const CurvePoint& point : curve.points) {
            const double dblReading = CurrentOf(point, current);
            if (!std::isfinite(dblReading))
                continue;
            // Distance to the code at or above the reading. With a step of 0.08, 0.23 belongs to
            // code 3 (0.24) and is off by -0.01, which passes; 0.20 is off by -0.04 and fails. The
            // 1e-9 keeps a quotient a hair above 3 from being raised to 4.
            const double dblOff = dblReading - std::ceil(dblReading / dblStep - 1e-9) * dblStep;
            if (dblOff < -CutTolerance || dblOff > 1e-6)
                return false;
            // Zero lies on every step, so a family of zeros proves none.
            blnAny = blnAny || dblReading != 0.0;
        }
    return blnAny;
}

double FittingStep(const CurveFamily& family, Current current, const double (&steps)[2])
{
    for (double dblStep : {std::max(steps[0], steps[1]), std::min(steps[0], steps[1])})
        if (dblStep > 2 * CutTolerance && OnSteps(family, current, dblStep))
            return dblStep;
    return 0.0;
}

} // namespace

void InferConverterSteps(CurveFamily& family, const SetPointReadback& readback)
{
    if (const double dblIa = FittingStep(family, Current::Ia, readback.dblIaSteps); dblIa > 0)
        family.dblIaStep = dblIa;
    if (const double dblIs = FittingStep(family, Current::Is, readback.dblIsSteps); dblIs > 0)
        family.dblIsStep = dblIs;
}

void AsMeasured(CurveFamily& family, const SetPointReadback& readback)
{
    // Another tool's voltages were what the tube saw, and its readings are not this
    // instrument's converter codes.
    if (!IsForeign(family)) {
        ApplySetPoints(family, readback);
        InferConverterSteps(family, readback);
    }
    OrderSweeps(family);
}
