/*
 * Tidies the curves of a family in place, so that each reads as one point per swept voltage at one
 * stepped value. OrderSweeps sorts and merges a curve whose swept voltages do not run strictly one
 * way, while LevelSteppedVoltages replaces a wandering stepped voltage by a single level. Both
 * find the voltage to look at through the family's electrode settings, and both average with Mean,
 * which skips readings that are not finite.
 */
#include "SweepOrder.h"

#include <algorithm>
#include <cmath>

namespace
{

// Rising or falling throughout, or not swept at all (one voltage: the family's electrodes
// named otherwise than the values show, which is not this function's to mend).
bool Monotonic(const Curve& curve, Electrode swept)
{
    // The comparisons are strict, so a repeated voltage ends both rising and falling: 0, 10, 10,
    // 20 fails and gets merged. A curve of no or one point passes, as the loop never runs.
    bool blnRising = true, blnFalling = true, blnSame = true;
    for (size_t i = 1; i < curve.points.size(); ++i) {
        const double dblBefore = Voltage(curve.points[i - 1], swept);
        const double dblAfter = Voltage(curve.points[i], swept);
        blnRising = blnRising && dblAfter > dblBefore;
        blnFalling = blnFalling && dblAfter < dblBefore;
        blnSame = blnSame && dblAfter == dblBefore;
    }
    return blnRising || blnFalling || blnSame;
}

// The mean of the finite values; NaN when there are none.
struct Mean {
    double dblSum = 0;
    int intCount = 0;
    void Add(double dblValue)
    {
        if (std::isfinite(dblValue)) {
            dblSum += dblValue;
            ++intCount;
        }
    }
    double Value(double dblAlone) const
    {
        // None finite: as the first was read (a reading that was not a number stays one).
        return intCount == 0 ? dblAlone : dblSum / intCount;
    }
};

CurvePoint Averaged(std::vector<CurvePoint>::const_iterator first,
                    std::vector<CurvePoint>::const_iterator last)
{
    if (last - first == 1)
        return *first;
    Mean va, vg, vs, vf, ia, is;
    CurvePoint p;
    for (auto it = first; it != last; ++it) {
        va.Add(it->dblVa);
        vg.Add(it->dblVg);
        vs.Add(it->dblVs);
        vf.Add(it->dblVf);
        ia.Add(it->dblIa);
        is.Add(it->dblIs);
        p.blnIaClipped = p.blnIaClipped || it->blnIaClipped;
        p.blnIsClipped = p.blnIsClipped || it->blnIsClipped;
    }
    p.dblVa = va.Value(first->dblVa);
    p.dblVg = vg.Value(first->dblVg);
    p.dblVs = vs.Value(first->dblVs);
    p.dblVf = vf.Value(first->dblVf);
    p.dblIa = ia.Value(first->dblIa);
    p.dblIs = is.Value(first->dblIs);
    return p;
}

} // namespace

void LevelSteppedVoltages(CurveFamily& family)
{
    const Electrode e = family.stepped;
    for (Curve& curve : family.curves) {
        if (curve.points.empty())
            continue;
        // With every point clipped, all of them count in the mean; otherwise the clipped ones stay
        // out. Sound points at -2.00 and -2.02 V beside a clipped one at -1.50 V give -2.01 V.
        bool blnAnySound = false;
        for (const CurvePoint& p : curve.points)
            blnAnySound = blnAnySound || !(p.blnIaClipped || p.blnIsClipped);
        Mean mean;
        bool blnSame = true;
        const double dblFirst = Voltage(curve.points.front(), e);
        for (const CurvePoint& p : curve.points) {
            blnSame = blnSame && Voltage(p, e) == dblFirst;
            if (!blnAnySound || !(p.blnIaClipped || p.blnIsClipped))
                mean.Add(Voltage(p, e));
        }
        // Points that agree keep their value directly, since summing and dividing could change its
        // last digits.
        const double dblLevel = blnSame ? dblFirst : mean.Value(dblFirst);
        for (CurvePoint& p : curve.points) {
            switch (e) {
            case Electrode::Va:
                p.dblVa = dblLevel;
                break;
            case Electrode::VaVs:
                // These two electrodes are stepped as one, so both take the level and stay equal.
                p.dblVa = p.dblVs = dblLevel;
                break;
            case Electrode::Vg:
                p.dblVg = dblLevel;
                break;
            case Electrode::Vs:
                p.dblVs = dblLevel;
                break;
            case Electrode::Vf:
                p.dblVf = dblLevel;
                break;
            }
        }
        curve.dblStep = dblLevel;
    }
}

int OrderSweeps(CurveFamily& family)
{
    const Electrode swept = family.swept;
    int intChanged = 0;
    for (Curve& curve : family.curves) {
        if (Monotonic(curve, swept))
            continue;
        std::vector<CurvePoint> points = curve.points;
        // Stable, so the first of a group at one voltage, whose reading Averaged falls back on
        // when none is finite, is the earliest listed. Voltages 20, 0, 10, 10 become 0, 10, 20,
        // with the two points at 10 averaged.
        std::stable_sort(points.begin(), points.end(),
                         [swept](const CurvePoint& a, const CurvePoint& b) {
                             return Voltage(a, swept) < Voltage(b, swept);
                         });
        std::vector<CurvePoint> merged;
        for (auto it = points.begin(); it != points.end();) {
            auto end = it;
            while (end != points.end() && Voltage(*end, swept) == Voltage(*it, swept))
                ++end;
            merged.push_back(Averaged(it, end));
            it = end;
        }
        curve.points = std::move(merged);
        ++intChanged;
    }
    return intChanged;
}
