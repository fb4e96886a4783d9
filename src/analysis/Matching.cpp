#include "Matching.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Sums {
    int intPoints = 0;
    double dblSquares = 0;
    double dblMax = 0;
    void Add(double d)
    {
        ++intPoints;
        dblSquares += d * d;
        dblMax = std::max(dblMax, std::fabs(d));
    }
    Difference Result(double dblFullScale) const
    {
        Difference r;
        r.intPoints = intPoints;
        r.dblRms = intPoints > 0 ? std::sqrt(dblSquares / intPoints) : 0;
        r.dblMax = dblMax;
        const double dblScale = dblFullScale > 0 ? 100 / dblFullScale : NaN;
        r.dblRmsPercent = r.dblRms * dblScale;
        r.dblMaxPercent = r.dblMax * dblScale;
        return r;
    }
};

double LargestCurrent(const FamilyGrid& grid)
{
    double dblMax = 0;
    for (const FamilyGrid::Line& l : grid.Lines())
        for (double i : l.i)
            dblMax = std::max(dblMax, std::fabs(i));
    return dblMax;
}

std::string RangeText(double dblLow, double dblHigh)
{
    return FormatNumber(dblLow) + " to " + FormatNumber(dblHigh) + " V";
}

// Why no point of the family lies within the reference's measured range.
std::string NoCommonRange(const FamilyGrid& ref, const FamilyGrid& other)
{
    const bool blnSwept = other.XHigh() < ref.XLow() || other.XLow() > ref.XHigh();
    const bool blnStepped = other.SHigh() < ref.SLow() || other.SLow() > ref.SHigh();
    std::string s = "The families have no common range: ";
    if (blnSwept || !blnStepped)
        s += std::string(ElectrodeName(ref.Swept())) + " " + RangeText(ref.XLow(), ref.XHigh()) +
             " in the reference, " + RangeText(other.XLow(), other.XHigh()) + " here";
    if (blnStepped) {
        if (blnSwept)
            s += "; ";
        s += std::string(ElectrodeName(ref.Stepped())) + " " + RangeText(ref.SLow(), ref.SHigh()) +
             " in the reference, " + RangeText(other.SLow(), other.SHigh()) + " here";
    }
    return s;
}

std::string Percent(double dblValue)
{
    return FormatFixed(dblValue, 1) + " %";
}

// Within the tolerance, allowing for the last digit of a computed ratio.
bool Within(double dblPercent, double dblTolerance)
{
    return std::fabs(dblPercent) <= dblTolerance * (1 + 1e-9) + 1e-12;
}

} // namespace

Comparison CompareFamilies(const CurveFamily& reference, const CurveFamily& family,
                           const std::optional<OperatingPoint>& point, double dblTolerance)
{
    Comparison c;
    c.dblTolerance = dblTolerance;
    if (reference.swept != family.swept || reference.stepped != family.stepped) {
        c.strError = "The families cannot be compared: the reference is " + FamilyKind(reference) +
                     ", the other " + FamilyKind(family);
        return c;
    }
    const FamilyGrid refIa(reference, Current::Ia);
    const FamilyGrid otherIa(family, Current::Ia);
    if (refIa.Empty() || otherIa.Empty()) {
        c.strError = std::string("The families cannot be compared: ") +
                     (refIa.Empty() ? "the reference" : "the other") + " holds no measured points";
        return c;
    }
    c.blnScreen = HasScreenCurrent(reference) && HasScreenCurrent(family);
    const FamilyGrid refIs(reference, Current::Is);
    const double dblFullIa = LargestCurrent(refIa);
    const double dblFullIs = c.blnScreen ? LargestCurrent(refIs) : 0;

    Sums allIa, allIs;
    for (const Curve& curve : family.curves) {
        Sums curveIa, curveIs;
        for (const CurvePoint& p : curve.points) {
            const double x = Voltage(p, family.swept);
            double dblRefIa = 0;
            // A clipped reading is a bound, not a current to compare (the grid leaves it out).
            if (!std::isfinite(p.dblIa) || p.blnIaClipped ||
                !refIa.ValueAt(x, curve.dblStep, dblRefIa))
                continue;
            curveIa.Add(p.dblIa - dblRefIa);
            allIa.Add(p.dblIa - dblRefIa);
            double dblRefIs = 0;
            if (c.blnScreen && std::isfinite(p.dblIs) && !p.blnIsClipped &&
                refIs.ValueAt(x, curve.dblStep, dblRefIs)) {
                curveIs.Add(p.dblIs - dblRefIs);
                allIs.Add(p.dblIs - dblRefIs);
            }
        }
        if (curveIa.intPoints == 0)
            continue;
        CurveComparison cc;
        cc.dblStep = curve.dblStep;
        cc.ia = curveIa.Result(dblFullIa);
        cc.is = curveIs.Result(dblFullIs);
        c.curves.push_back(cc);
    }
    if (allIa.intPoints == 0) {
        c.strError = NoCommonRange(refIa, otherIa);
        return c;
    }
    c.ia = allIa.Result(dblFullIa);
    c.is = allIs.Result(dblFullIs);

    const std::string strTolerance = FormatNumber(dblTolerance) + " %";
    if (!point) {
        c.blnMatched = Within(c.ia.dblMaxPercent, dblTolerance);
        c.dblIaPercent = c.dblGmPercent = NaN;
        c.strVerdict = std::string(c.blnMatched ? "Matched" : "Not matched") + " within " +
                       strTolerance + ": \u0394Ia " + Percent(c.ia.dblMaxPercent) + " at most";
        return c;
    }

    c.blnPoint = true;
    c.reference = ParametersAt(reference, *point);
    if (!c.reference.strError.empty()) {
        c.strError = c.reference.strError + " of the reference";
        return c;
    }
    // The same voltages on the other family, so that a point given by its current compares
    // the currents at the reference's grid voltage.
    OperatingPoint same;
    same.dblVa = c.reference.dblVa;
    same.dblVg = c.reference.dblVg;
    if (c.reference.blnEmission) {
        same.dblVa.reset();
        same.dblVf = c.reference.dblVf;
    }
    c.other = ParametersAt(family, same);
    if (!c.other.strError.empty()) {
        c.strError = c.other.strError;
        return c;
    }
    const SmallSignal& r = c.reference.anode;
    const SmallSignal& o = c.other.anode;
    c.dblIaPercent = (o.dblI - r.dblI) / r.dblI * 100;
    const double dblRefSlope = c.reference.blnEmission ? r.dblEmission : r.dblGm;
    const double dblSlope = c.reference.blnEmission ? o.dblEmission : o.dblGm;
    c.dblGmPercent = (dblSlope - dblRefSlope) / dblRefSlope * 100;
    c.blnMatched = Within(c.dblIaPercent, dblTolerance) && Within(c.dblGmPercent, dblTolerance);
    const char* strSlope = c.reference.blnEmission ? "dIa/dVf" : "gm";
    const std::string strWhere =
        c.reference.blnEmission
            ? " at the same voltages (Vf " + FormatNumber(c.reference.dblVf) + " V)"
            : " at the same grid voltage (Vg " + FormatNumber(c.reference.dblVg) +
                  " V, fixed bias)";
    c.strVerdict = std::string(c.blnMatched ? "Matched" : "Not matched") + " within " +
                   strTolerance + strWhere + ": \u0394Ia " + Percent(c.dblIaPercent) + ", \u0394" +
                   strSlope + " " + Percent(c.dblGmPercent);
    c.dblVgDifference = c.dblGmPercentAtCurrent = NaN;
    if (c.reference.blnEmission)
        return c;

    // The same current at the same anode voltage: each tube finds its own grid voltage.
    OperatingPoint current;
    current.dblVa = c.reference.dblVa;
    current.dblIa = r.dblI;
    const std::string strAt =
        "At the same current (Ia " + FormatFixed(r.dblI, 3) + " mA, self bias)";
    c.otherAtCurrent = ParametersAt(family, current);
    if (!c.otherAtCurrent.strError.empty()) {
        c.strSelfBias = strAt + ": not read, " + c.otherAtCurrent.strError;
        return c;
    }
    c.blnSelfBias = true;
    c.dblVgDifference = c.otherAtCurrent.dblVg - c.reference.dblVg;
    c.dblGmPercentAtCurrent = (c.otherAtCurrent.anode.dblGm - r.dblGm) / r.dblGm * 100;
    c.strSelfBias = strAt + ": \u0394Vg " + (c.dblVgDifference >= 0.0005 ? "+" : "") +
                    FormatFixed(c.dblVgDifference, 3) + " V, \u0394gm " +
                    Percent(c.dblGmPercentAtCurrent);
    return c;
}
