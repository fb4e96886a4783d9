#include "FamilyGrid.h"

#include "FixedDecimals.h"
#include "Readings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Values this close to a range's end count as on it: set voltages come from the same
// two-decimal text, but a range end may be computed.
double Slack(double dblLow, double dblHigh)
{
    return 1e-9 * std::max({1.0, std::fabs(dblLow), std::fabs(dblHigh)});
}

// The quadratic through nodes a, a + 1, a + 2, read at tq.
LocalValue Quadratic(const std::vector<double>& t, const std::vector<double>& y, size_t a,
                     double tq)
{
    const double t0 = t[a], t1 = t[a + 1], t2 = t[a + 2];
    const double d0 = (t0 - t1) * (t0 - t2);
    const double d1 = (t1 - t0) * (t1 - t2);
    const double d2 = (t2 - t0) * (t2 - t1);
    // The weights first, so that at a node the value is the measured one exactly.
    const double w0 = ((tq - t1) * (tq - t2)) / d0;
    const double w1 = ((tq - t0) * (tq - t2)) / d1;
    const double w2 = ((tq - t0) * (tq - t1)) / d2;
    LocalValue v;
    v.dblValue = y[a] * w0 + y[a + 1] * w1 + y[a + 2] * w2;
    v.dblSlope = y[a] * (2 * tq - t1 - t2) / d0 + y[a + 1] * (2 * tq - t0 - t2) / d1 +
                 y[a + 2] * (2 * tq - t0 - t1) / d2;
    return v;
}

// The leading coefficient of the quadratic through nodes a, a + 1, a + 2 (the second divided
// difference).
double Curvature(const std::vector<double>& t, const std::vector<double>& y, size_t a)
{
    return ((y[a + 2] - y[a + 1]) / (t[a + 2] - t[a + 1]) - (y[a + 1] - y[a]) / (t[a + 1] - t[a])) /
           (t[a + 2] - t[a]);
}

double Secant(const std::vector<double>& t, const std::vector<double>& y, size_t a)
{
    return (y[a + 1] - y[a]) / (t[a + 1] - t[a]);
}

// Index of the interval [t[i], t[i+1]] that holds tq (tq within t's range, two nodes or more).
size_t Bracket(const std::vector<double>& t, double tq)
{
    const auto it = std::upper_bound(t.begin(), t.end(), tq);
    const size_t i = it == t.begin() ? 0 : static_cast<size_t>(it - t.begin()) - 1;
    return std::min(i, t.size() - 2);
}

// The larger spread of the two nodes around tq: spreads are not smooth enough to interpolate.
double BracketSpread(const std::vector<double>& t, const std::vector<double>& spread, double tq)
{
    if (t.size() == 1)
        return spread[0];
    const size_t i = Bracket(t, tq);
    return std::max(spread[i], spread[i + 1]);
}

} // namespace

LocalValue LocalQuadratic(const std::vector<double>& t, const std::vector<double>& y, double tq)
{
    const size_t n = t.size();
    LocalValue v;
    if (n == 0) {
        v.dblValue = v.dblSlope = v.dblSpreadValue = v.dblSpreadSlope = NaN;
        return v;
    }
    if (n == 1) {
        v.dblValue = y[0];
        v.dblSlope = NaN;
        v.dblSpreadValue = 0;
        v.dblSpreadSlope = NaN;
        return v;
    }
    tq = std::clamp(tq, t.front(), t.back());
    const size_t i = Bracket(t, tq);
    const double h = t[i + 1] - t[i];
    if (n == 2) {
        const double w = (tq - t[0]) / (t[1] - t[0]);
        v.dblValue = y[0] * (1 - w) + y[1] * w;
        v.dblSlope = Secant(t, y, 0);
        v.dblSpreadValue = NaN;
        v.dblSpreadSlope = NaN;
        return v;
    }
    // The three nearest nodes that enclose tq: i-1, i, i+1 or i, i+1, i+2.
    const bool blnLeft = i >= 1;
    const bool blnRight = i + 2 < n;
    const size_t a = (blnLeft && (!blnRight || tq - t[i - 1] <= t[i + 2] - tq)) ? i - 1 : i;
    if (blnLeft && blnRight) {
        // Inside, both sets of three enclose tq. Taking the nearer one alone would jump where
        // the nearer set changes, half-way between the nodes, and a current between the two
        // sides of the jump would never be read; their means (value and slope) weighted by the
        // distance to the interval's ends run on continuously and are the nearer set's at
        // either node.
        const LocalValue l = Quadratic(t, y, i - 1, tq);
        const LocalValue r = Quadratic(t, y, i, tq);
        const double w = (tq - t[i]) / h;
        v.dblValue = (1 - w) * l.dblValue + w * r.dblValue;
        v.dblSlope = (1 - w) * l.dblSlope + w * r.dblSlope;
    } else {
        v = Quadratic(t, y, a, tq);
    }
    if (n == 3) {
        // One set of three only: its two secants are the one-sided slopes, the line over the
        // interval the one-sided value.
        v.dblSpreadSlope = std::fabs(Secant(t, y, 0) - Secant(t, y, 1));
        v.dblSpreadValue = std::fabs(Curvature(t, y, 0)) * h * h / 4;
        return v;
    }
    // The estimate from the other side: the other three that enclose tq, or at either end the
    // next three inwards. Both pass through the interval's ends, so they differ by
    // c (t - t[i]) (t - t[i+1]), c the difference of their curvatures: the spread is the
    // largest difference within the interval, so that it does not vanish where the two
    // happen to cross.
    const size_t b = a == i - 1 && blnRight ? i : a == i && blnLeft ? i - 1 : a == 0 ? 1 : a - 1;
    const double c = std::fabs(Curvature(t, y, a) - Curvature(t, y, b));
    v.dblSpreadSlope = c * h;
    v.dblSpreadValue = c * h * h / 4;
    return v;
}

bool HasScreenCurrent(const CurveFamily& family)
{
    for (const Curve& c : family.curves)
        for (const CurvePoint& p : c.points)
            if (p.dblIs != 0)
                return true;
    return false;
}

int PointCount(const CurveFamily& family)
{
    int intCount = 0;
    for (const Curve& c : family.curves)
        intCount += static_cast<int>(c.points.size());
    return intCount;
}

FamilyGrid::FamilyGrid(const CurveFamily& family, Current current)
    : swept(family.swept), stepped(family.stepped)
{
    for (const Curve& c : family.curves) {
        if (!std::isfinite(c.dblStep))
            continue;
        std::vector<std::pair<double, double>> xi;
        xi.reserve(c.points.size());
        for (const CurvePoint& p : c.points) {
            const double x = Voltage(p, swept);
            const double i = CurrentOf(p, current);
            // A clipped reading is a bound: the surface is read where the current was measured.
            if (std::isfinite(x) && std::isfinite(i) && !ReadingClipped(p, current))
                xi.emplace_back(x, i);
        }
        if (xi.empty())
            continue;
        // A sweep may run downwards; a voltage set twice keeps its first reading.
        std::stable_sort(xi.begin(), xi.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Line line;
        line.dblStep = c.dblStep;
        for (const auto& [x, i] : xi) {
            if (!line.x.empty() && x == line.x.back())
                continue;
            line.x.push_back(x);
            line.i.push_back(i);
        }
        lines.push_back(std::move(line));
    }
    // Curves in the order of their stepped value; a value stepped twice keeps its first curve.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.dblStep < b.dblStep; });
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const Line& a, const Line& b) { return a.dblStep == b.dblStep; }),
                lines.end());
    if (lines.empty())
        return;
    dblXLow = lines.front().x.front();
    dblXHigh = lines.front().x.back();
    for (const Line& l : lines) {
        dblXLow = std::min(dblXLow, l.x.front());
        dblXHigh = std::max(dblXHigh, l.x.back());
    }
    dblSLow = lines.front().dblStep;
    dblSHigh = lines.back().dblStep;
}

bool FamilyGrid::At(double x, double s, Reading& r, std::string& strError) const
{
    if (lines.empty()) {
        strError = "The family holds no measured points";
        return false;
    }
    // The curves that reach x along their sweep; only they are read across.
    std::vector<double> t, v, d, sv, sd;
    t.reserve(lines.size());
    const double dblSlackX = Slack(dblXLow, dblXHigh);
    for (const Line& l : lines) {
        if (x < l.x.front() - dblSlackX || x > l.x.back() + dblSlackX)
            continue;
        const LocalValue along = LocalQuadratic(l.x, l.i, x);
        t.push_back(l.dblStep);
        v.push_back(along.dblValue);
        d.push_back(along.dblSlope);
        sv.push_back(along.dblSpreadValue);
        sd.push_back(along.dblSpreadSlope);
    }
    if (t.empty()) {
        strError = OutsideMessage(ElectrodeName(swept), "V", x, dblXLow, dblXHigh);
        return false;
    }
    const double dblSlackS = Slack(t.front(), t.back());
    if (s < t.front() - dblSlackS || s > t.back() + dblSlackS ||
        (t.size() == 1 && std::fabs(s - t.front()) > dblSlackS)) {
        strError = OutsideMessage(ElectrodeName(stepped), "V", s, t.front(), t.back());
        return false;
    }
    const LocalValue acrossI = LocalQuadratic(t, v, s);
    const LocalValue acrossD = LocalQuadratic(t, d, s);
    r.dblI = acrossI.dblValue;
    r.dblDs = acrossI.dblSlope;
    r.dblDx = acrossD.dblValue;
    r.dblSpreadI = acrossI.dblSpreadValue + BracketSpread(t, sv, s);
    r.dblSpreadDs = acrossI.dblSpreadSlope;
    r.dblSpreadDx = acrossD.dblSpreadValue + BracketSpread(t, sd, s);
    return true;
}

double FamilyGrid::SweptWidth(double x, double s) const
{
    const Line* nearest = nullptr;
    for (const Line& l : lines)
        if (l.x.size() >= 2 && x >= l.x.front() && x <= l.x.back() &&
            (!nearest || std::fabs(l.dblStep - s) < std::fabs(nearest->dblStep - s)))
            nearest = &l;
    if (!nearest)
        return NaN;
    const size_t i = Bracket(nearest->x, x);
    return nearest->x[i + 1] - nearest->x[i];
}

double FamilyGrid::SteppedWidth(double s) const
{
    if (lines.size() < 2)
        return NaN;
    std::vector<double> t;
    for (const Line& l : lines)
        t.push_back(l.dblStep);
    const size_t i = Bracket(t, std::clamp(s, t.front(), t.back()));
    return t[i + 1] - t[i];
}

bool FamilyGrid::IsMeasured(double x, double s) const
{
    const double dblSlackX = Slack(dblXLow, dblXHigh);
    const double dblSlackS = Slack(dblSLow, dblSHigh);
    for (const Line& l : lines)
        if (std::fabs(l.dblStep - s) <= dblSlackS)
            for (double dblX : l.x)
                if (std::fabs(dblX - x) <= dblSlackX)
                    return true;
    return false;
}

bool FamilyGrid::ValueAt(double x, double s, double& dblI) const
{
    Reading r;
    std::string strError;
    if (!At(x, s, r, strError))
        return false;
    dblI = r.dblI;
    return true;
}

std::string OutsideMessage(const char* strName, const char* strUnit, double dblValue, double dblLow,
                           double dblHigh)
{
    return std::string("The operating point ") + strName + " " + FormatNumber(dblValue) + " " +
           strUnit + " lies outside the measured " + FormatNumber(dblLow) + " to " +
           FormatNumber(dblHigh) + " " + strUnit;
}
