/*
 * Every reading of a point here goes through the same two steps: Voltage with the family's swept
 * electrode gives x, CurrentOf gives y. DrawnKinds decides which currents count for the ranges,
 * the points beyond the axes and the cursor reading, so these three agree on what is drawn;
 * SeriesOf and ClippedOf take the kind from their caller and do not ask it. Autoscale runs from
 * DataRanges through RoundOut to NiceStep. No state is kept between calls: the colour map that
 * AssignColours changes belongs to the caller.
 */
#include "PlotFamilies.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A two-way choice: a third kind added to the enum would read as Is here and in ClippedOf.
double CurrentOf(const CurvePoint& p, CurrentKind kind)
{
    return kind == CurrentKind::Ia ? p.dblIa : p.dblIs;
}

// The kinds of a family that are drawn.
std::vector<CurrentKind> DrawnKinds(const ShownFamily& s)
{
    std::vector<CurrentKind> kinds;
    // No kinds for a null family means that the callers' loops over kinds do not run, which is
    // what keeps them from dereferencing it.
    if (!s.family)
        return kinds;
    if (s.blnIa)
        kinds.push_back(CurrentKind::Ia);
    if (s.blnIs && HasScreenCurrent(*s.family))
        kinds.push_back(CurrentKind::Is);
    return kinds;
}

void Widen(std::optional<AxisRange>& r, double v)
{
    // The first value sets both ends, so the range does not include 0 unless a value does.
    if (!r)
        r = AxisRange{v, v};
    r->dblMin = std::min(r->dblMin, v);
    r->dblMax = std::max(r->dblMax, v);
}

// One axis of autoscale: the data's span rounded out to whole steps; a single value gets a
// span of a tenth of its size (at least 1) around it, without crossing 0.
AxisRange RoundOut(double dblLow, double dblHigh)
{
    // A single 50 gets the half span 2.5 and becomes 47.5 to 52.5; 0.3 gets the least half span
    // 0.5, and its low end of -0.2 is cut to 0.
    if (dblHigh <= dblLow) {
        const double dblHalf = std::max(std::fabs(dblLow) * 0.1, 1.0) / 2;
        const double dblValue = dblLow;
        dblLow = dblValue - dblHalf;
        dblHigh = dblValue + dblHalf;
        if (dblValue > 0 && dblLow < 0)
            dblLow = 0;
        if (dblValue < 0 && dblHigh > 0)
            dblHigh = 0;
    }
    const double dblStep = NiceStep(dblHigh - dblLow);
    // A value on a step stays there despite the step's binary rounding.
    constexpr double Slack = 1e-9;
    // The values 3 to 187 have the step 20 and give 0 to 200. Without the slack a low end of 0.3
    // with the step 0.1 divides to just under 3, and floor would take it down to 0.2.
    return {std::floor(dblLow / dblStep + Slack) * dblStep,
            std::ceil(dblHigh / dblStep - Slack) * dblStep};
}
} // namespace

PlotSeries SeriesOf(const CurveFamily& family, CurrentKind kind)
{
    PlotSeries s;
    for (const Curve& c : family.curves) {
        if (c.points.empty())
            continue;
        // The gap goes in before a curve and only when something precedes it, so empty curves
        // leave no trace and the line neither starts nor ends with a gap. Curves of 3, 0 and 2
        // points give 6 entries, so an index into the series is not a point's index.
        if (!s.dblX.empty()) {
            s.dblX.push_back(NaN);
            s.dblY.push_back(NaN);
        }
        for (const CurvePoint& p : c.points) {
            s.dblX.push_back(Voltage(p, family.swept));
            s.dblY.push_back(CurrentOf(p, kind));
        }
    }
    return s;
}

// Unlike SeriesOf this puts no gap between curves, so the result suits markers only: a line
// through it would join them.
PlotSeries ClippedOf(const CurveFamily& family, CurrentKind kind)
{
    PlotSeries s;
    for (const Curve& c : family.curves)
        for (const CurvePoint& p : c.points)
            if (kind == CurrentKind::Ia ? p.blnIaClipped : p.blnIsClipped) {
                s.dblX.push_back(Voltage(p, family.swept));
                s.dblY.push_back(CurrentOf(p, kind));
            }
    return s;
}

std::optional<PlotRanges> DataRanges(const std::vector<ShownFamily>& shown)
{
    // Families are merged without comparing their swept electrodes, so those given must already
    // share an axis.
    std::optional<AxisRange> x, y;
    for (const ShownFamily& s : shown)
        for (CurrentKind kind : DrawnKinds(s))
            for (const Curve& c : s.family->curves)
                for (const CurvePoint& p : c.points) {
                    Widen(x, Voltage(p, s.family->swept));
                    Widen(y, CurrentOf(p, kind));
                }
    if (!x || !y)
        return std::nullopt;
    return PlotRanges{*x, *y};
}

double NiceStep(double dblSpan)
{
    // Written as a negation so that NaN is caught too. The result is never 0 here, as RoundOut
    // divides by it.
    if (!(dblSpan > 0) || !std::isfinite(dblSpan))
        return 1;
    // A span of 184 gives 18.4, split into the power 10 and the mantissa 1.84, hence the step 20;
    // a span of 70 has the mantissa 7 and goes up to the step 10.
    const double dblRaw = dblSpan / 10;
    const double dblPower = std::pow(10.0, std::floor(std::log10(dblRaw)));
    const double dblMantissa = dblRaw / dblPower;
    // A little slack, so that a span of exactly 20 has the step 2 and not 5.
    constexpr double Slack = 1e-9;
    if (dblMantissa <= 1 + Slack)
        return dblPower;
    if (dblMantissa <= 2 + Slack)
        return 2 * dblPower;
    if (dblMantissa <= 5 + Slack)
        return 5 * dblPower;
    return 10 * dblPower;
}

PlotRanges AutoscaleRanges(const std::vector<ShownFamily>& shown, const PlotRanges& fallback)
{
    const std::optional<PlotRanges> data = DataRanges(shown);
    if (!data)
        return fallback;
    // Only y is pulled to 0: currents of 2 to 87 mA give 0 to 90. The single value case of
    // RoundOut is therefore reached on y only when all currents are equal and not above 0.
    return {RoundOut(data->x.dblMin, data->x.dblMax),
            RoundOut(std::min(0.0, data->y.dblMin), data->y.dblMax)};
}

Beyond PointsBeyond(const ShownFamily& shown, const PlotRanges& ranges)
{
    Beyond b;
    for (CurrentKind kind : DrawnKinds(shown))
        for (const Curve& c : shown.family->curves)
            for (const CurvePoint& p : c.points) {
                const double dblX = Voltage(p, shown.family->swept);
                const double dblY = CurrentOf(p, kind);
                // The chain counts a point once for each drawn current, voltage first: one that is
                // both left of and above the plot adds to intLeft alone and does not raise
                // dblHighest. Points on the edge are inside.
                if (dblX < ranges.x.dblMin)
                    ++b.intLeft;
                else if (dblX > ranges.x.dblMax)
                    ++b.intRight;
                else if (dblY > ranges.y.dblMax) {
                    // The first point above replaces the initial 0, which would otherwise win
                    // where the axis ends below 0.
                    b.dblHighest = b.intAbove ? std::max(b.dblHighest, dblY) : dblY;
                    ++b.intAbove;
                } else if (dblY < ranges.y.dblMin)
                    ++b.intBelow;
            }
    return b;
}

std::optional<double> InterpolateCurve(const Curve& curve, Electrode swept, CurrentKind kind,
                                       double dblX)
{
    const std::vector<CurvePoint>& pts = curve.points;
    // A lone point forms no segment for the loop below, so it is read only at exactly its own
    // voltage.
    if (pts.size() == 1 && Voltage(pts[0], swept) == dblX)
        return CurrentOf(pts[0], kind);
    // Segments are tried in measured order and may rise or fall in voltage; where a sweep doubles
    // back, the earliest one holding dblX answers.
    for (size_t i = 1; i < pts.size(); ++i) {
        const double dblX0 = Voltage(pts[i - 1], swept);
        const double dblX1 = Voltage(pts[i], swept);
        if (dblX < std::min(dblX0, dblX1) || dblX > std::max(dblX0, dblX1))
            continue;
        const double dblY0 = CurrentOf(pts[i - 1], kind);
        const double dblY1 = CurrentOf(pts[i], kind);
        // Both ends equal dblX here, and the division below would be 0 / 0.
        if (dblX1 == dblX0)
            return dblY0;
        // Between 100 V at 2 mA and 110 V at 3 mA, 104 V reads 2.4 mA.
        return dblY0 + (dblX - dblX0) / (dblX1 - dblX0) * (dblY1 - dblY0);
    }
    return std::nullopt;
}

std::optional<Readout> ReadoutAt(const std::vector<ShownFamily>& shown, double dblX, double dblY,
                                 double dblXPerPixel, double dblYPerPixel, double dblMaxPixels)
{
    if (!(dblXPerPixel > 0) || !(dblYPerPixel > 0))
        return std::nullopt;
    std::optional<Readout> best;
    for (size_t f = 0; f < shown.size(); ++f)
        for (CurrentKind kind : DrawnKinds(shown[f])) {
            const CurveFamily& family = *shown[f].family;
            for (size_t c = 0; c < family.curves.size(); ++c)
                for (size_t i = 0; i < family.curves[c].points.size(); ++i) {
                    const CurvePoint& p = family.curves[c].points[i];
                    // At 2 V and 0.1 mA per pixel, a point 6 V and 0.4 mA away is 3 and 4 pixels
                    // off, so 5 in all.
                    const double dblDx = (Voltage(p, family.swept) - dblX) / dblXPerPixel;
                    const double dblDy = (CurrentOf(p, kind) - dblY) / dblYPerPixel;
                    const double dblPixels = std::hypot(dblDx, dblDy);
                    // At equal distance the first point found stays, so an earlier family wins,
                    // and within a family Ia before Is.
                    if (dblPixels > dblMaxPixels || (best && dblPixels >= best->dblPixels))
                        continue;
                    best = Readout{f,
                                   c,
                                   i,
                                   kind,
                                   family.curves[c].dblStep,
                                   Voltage(p, family.swept),
                                   CurrentOf(p, kind),
                                   dblPixels,
                                   std::nullopt};
                }
        }
    // Done after the search, so that only the winning curve is interpolated.
    if (best) {
        const CurveFamily& family = *shown[best->intFamily].family;
        best->dblAtCursor =
            InterpolateCurve(family.curves[best->intCurve], family.swept, best->kind, dblX);
    }
    return best;
}

PlotSeries PowerHyperbola(double dblWatts, const AxisRange& x, double dblYmax, int intPoints)
{
    PlotSeries s;
    if (!(dblWatts > 0) || !(dblYmax > 0) || intPoints < 2)
        return s;
    // Volts times milliamperes are milliwatts.
    const double dblMilliwatts = dblWatts * 1000;
    // The curve meets dblYmax at P / dblYmax and lies above it to the left: 10 W with 100 mA
    // starts at 100 V.
    const double dblVaLow = std::max(x.dblMin, dblMilliwatts / dblYmax);
    const double dblVaHigh = x.dblMax;
    if (!(dblVaLow > 0) || dblVaLow >= dblVaHigh)
        return s;
    // Spaced evenly in log Va: as fine in the steep part as where it flattens.
    const double dblRatio = dblVaHigh / dblVaLow;
    for (int i = 0; i < intPoints; ++i) {
        // The last point is set to the end itself, as pow could round past it. From 100 to 400 V,
        // three points fall at 100, 200 and 400.
        const double dblVa = i == intPoints - 1
                                 ? dblVaHigh
                                 : dblVaLow * std::pow(dblRatio, double(i) / (intPoints - 1));
        s.dblX.push_back(dblVa);
        s.dblY.push_back(dblMilliwatts / dblVa);
    }
    return s;
}

bool SameAxis(Electrode a, Electrode b)
{
    auto anode = [](Electrode e) { return e == Electrode::Va || e == Electrode::VaVs; };
    return a == b || (anode(a) && anode(b));
}

std::optional<Electrode> AxisElectrode(const std::vector<const CurveFamily*>& families)
{
    for (const CurveFamily* f : families)
        if (f)
            for (const Curve& c : f->curves)
                if (!c.points.empty())
                    return f->swept;
    return std::nullopt;
}

void AssignColours(std::map<std::string, int>& intColours, const std::vector<std::string>& strKeys)
{
    // Departed keys go first, which frees their colours for this same call: with a = 0 and b = 1,
    // the keys b and c leave b at 1 and give c 0.
    const std::set<std::string> present(strKeys.begin(), strKeys.end());
    for (auto it = intColours.begin(); it != intColours.end();)
        it = present.count(it->first) ? std::next(it) : intColours.erase(it);
    for (const std::string& strKey : strKeys) {
        if (intColours.count(strKey))
            continue;
        // Rebuilt for each new key, so that it includes the colours just given in this loop.
        std::set<int> used;
        for (const auto& [k, n] : intColours)
            used.insert(n);
        int n = 0;
        while (used.count(n))
            ++n;
        intColours[strKey] = n;
    }
}

std::string KeptName(const std::string& strType, const std::string& strLabel,
                     const std::string& strFallback)
{
    auto trimmed = [](const std::string& s) {
        const size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos)
            return std::string();
        return s.substr(a, s.find_last_not_of(" \t") - a + 1);
    };
    const std::string strT = trimmed(strType), strL = trimmed(strLabel);
    if (strT.empty() && strL.empty())
        return strFallback;
    // One of the two is empty, so joining them yields the other without a stray space.
    if (strT.empty() || strL.empty())
        return strT + strL;
    return strT + ' ' + strL;
}

std::vector<std::string> UniqueNames(const std::vector<std::string>& strNames)
{
    std::vector<std::string> strOut;
    std::map<std::string, int> intSeen;
    for (const std::string& s : strNames) {
        // A new name starts from 0 in the map, so its first use counts 1 and stays bare. The
        // output keeps the input's length and order.
        const int n = ++intSeen[s];
        strOut.push_back(n == 1 ? s : s + " (" + std::to_string(n) + ")");
    }
    return strOut;
}
