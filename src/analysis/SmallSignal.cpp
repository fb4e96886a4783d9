/*
 * Reads gm, ra and mu, or the emission slope, from a measured curve family at one operating point.
 * ParametersAt classifies the family by its swept and stepped electrodes, moves given voltages
 * onto measured ones, solves for the missing voltage when the current is given, and lets
 * ReadSmallSignal turn the grid's current and slopes into parameters, first for Ia and then, with
 * a screen current, for Ik. Failures travel as text in strError. RaMuOf decides afterwards whether
 * ra and mu may be told as a value, a bound or nothing, and RaMuText words that decision.
 */
#include "SmallSignal.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "Readings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Marks a parameter that was not read; RaMuOf recognises it with isfinite.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// How the family is laid out; only these three give parameters.
enum class Layout { AnodeSwept, GridSwept, FilamentSwept, Other };

// With anode and screen tied, the common voltage counts as the anode voltage, so such families
// take the same path as plain Va ones.
bool IsAnode(Electrode e)
{
    return e == Electrode::Va || e == Electrode::VaVs;
}

// The layout decides which slope is which parameter. With the anode swept, the slope along a curve
// is 1 / ra and the slope across the curves is gm; with the grid swept it is the other way round.
Layout LayoutOf(const CurveFamily& f)
{
    if (IsAnode(f.swept) && f.stepped == Electrode::Vg)
        return Layout::AnodeSwept;
    if (f.swept == Electrode::Vg && IsAnode(f.stepped))
        return Layout::GridSwept;
    if (f.swept == Electrode::Vf && f.stepped == Electrode::Vg)
        return Layout::FilamentSwept;
    return Layout::Other;
}

// Vs yields nothing here: the point's Vs does not help to fix the point, it is only compared with
// the measured one at the end of ParametersAt.
std::optional<double> GivenFor(const OperatingPoint& point, Electrode e)
{
    switch (e) {
    case Electrode::Va:
    case Electrode::VaVs:
        return point.dblVa;
    case Electrode::Vg:
        return point.dblVg;
    case Electrode::Vf:
        return point.dblVf;
    case Electrode::Vs:
        break;
    }
    return std::nullopt;
}

// V of one set-point code of the electrode; 0 where the family knows none.
double SetPointStep(const CurveFamily& f, Electrode e)
{
    switch (e) {
    case Electrode::Va:
    case Electrode::VaVs:
    case Electrode::Vs:
        return f.dblVaStep;
    case Electrode::Vg:
        return f.dblVgStep;
    case Electrode::Vf:
        break;
    }
    return 0;
}

// A voltage asked for within one set-point step of a measured one is that one: the instrument
// applies the code at or below a set-point, so a curve set at -16 V runs at -16.055 V. The
// nearest measured value within the step, else v itself.
double OnMeasured(const std::vector<double>& dblMeasured, double v, double dblStep)
{
    // The negated test also leaves v as asked when the step is NaN.
    if (!(dblStep > 0))
        return v;
    double dblOn = v;
    // The small factor lets a difference of exactly one step pass despite rounding. The limit then
    // shrinks with each match: with a step of 0.1, -16 first takes -16.055 (0.055 away) and then
    // gives it up for -15.96 (0.04 away).
    double dblNearest = dblStep * (1 + 1e-9);
    for (double m : dblMeasured)
        if (std::fabs(m - v) <= dblNearest) {
            dblOn = m;
            dblNearest = std::fabs(m - v);
        }
    return dblOn;
}

std::string Named(Electrode e, double dblValue)
{
    return std::string(ElectrodeName(e)) + " " + FormatNumber(dblValue) + " V";
}

// Finds u where the current equals dblTarget, u the swept value (blnSwept) at stepped
// dblKnown, or the stepped value at swept dblKnown: the sign change between measured values of
// u, then bisection on the interpolated current.
bool Solve(const FamilyGrid& grid, bool blnSwept, double dblKnown, double dblTarget, double& u,
           std::string& strError)
{
    std::vector<double> nodes;
    for (const FamilyGrid::Line& l : grid.Lines()) {
        if (blnSwept)
            nodes.insert(nodes.end(), l.x.begin(), l.x.end());
        else
            nodes.push_back(l.dblStep);
    }
    // Curves often share swept voltages, so repeats are removed; the ascending order lets
    // neighbours serve as the lower and upper end of the bisection.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    // ValueAt takes the swept value first, so the arguments change places with the unknown.
    auto valueAt = [&](double v, double& dblI) {
        return blnSwept ? grid.ValueAt(v, dblKnown, dblI) : grid.ValueAt(dblKnown, v, dblI);
    };
    std::vector<std::pair<double, double>> f; // (u, current)
    for (double v : nodes) {
        double dblI = 0;
        if (valueAt(v, dblI))
            f.emplace_back(v, dblI);
    }
    const Electrode known = blnSwept ? grid.Stepped() : grid.Swept();
    if (f.empty()) {
        // The known voltage itself lies outside: At words it.
        FamilyGrid::Reading r;
        if (blnSwept)
            grid.At(grid.XLow(), dblKnown, r, strError);
        else
            grid.At(dblKnown, grid.SLow(), r, strError);
        if (strError.empty())
            strError = "The family holds no measured points at " + Named(known, dblKnown);
        return false;
    }
    double dblLow = f.front().second, dblHigh = f.front().second;
    for (const auto& [v, dblI] : f) {
        dblLow = std::min(dblLow, dblI);
        dblHigh = std::max(dblHigh, dblI);
    }
    if (dblTarget < dblLow || dblTarget > dblHigh) {
        strError = OutsideMessage("Ia", "mA", dblTarget, dblLow, dblHigh) + " at " +
                   Named(known, dblKnown);
        return false;
    }
    // The search runs from the lowest voltage up and stops at the first hit, so where the current
    // passes the target more than once the lowest voltage wins.
    for (size_t k = 0; k < f.size(); ++k) {
        if (f[k].second == dblTarget) {
            u = f[k].first;
            return true;
        }
        // A next node exactly on the target makes the product 0 and is taken by the equality test
        // in the next round.
        if (k + 1 < f.size() && (f[k].second - dblTarget) * (f[k + 1].second - dblTarget) < 0) {
            double a = f[k].first, b = f[k + 1].first;
            // The midpoint replaces the end that lies on the same side of the target, so rising
            // and falling currents are handled alike.
            const double dblSignA = f[k].second - dblTarget;
            // The width limit is relative for voltages above 1 V and absolute below. From 0 to 1 V
            // it takes 40 halvings, well under the cap of 80.
            for (int n = 0; n < 80 && b - a > 1e-12 * std::max(1.0, std::fabs(a)); ++n) {
                const double m = 0.5 * (a + b);
                double dblI = 0;
                if (!valueAt(m, dblI))
                    break;
                if ((dblI - dblTarget) * dblSignA > 0)
                    a = m;
                else
                    b = m;
            }
            u = 0.5 * (a + b);
            return true;
        }
    }
    // Consecutive values straddle the target only across a gap of unmeasured voltages.
    strError = "Ia " + FormatNumber(dblTarget) + " mA is not reached between measured points at " +
               Named(known, dblKnown);
    return false;
}

// The held voltages of the measured point nearest (x, s).
CurvePoint NearestPoint(const CurveFamily& family, double x, double s)
{
    CurvePoint best;
    double dblBestStep = std::numeric_limits<double>::infinity();
    double dblBestX = std::numeric_limits<double>::infinity();
    for (const Curve& c : family.curves) {
        const double dblStep = std::fabs(c.dblStep - s);
        if (dblStep > dblBestStep)
            continue;
        for (const CurvePoint& p : c.points) {
            const double dblX = std::fabs(Voltage(p, family.swept) - x);
            // The nearer curve takes over with its first point whatever its x; x decides only
            // between equally near curves. For x 100 and s -2, the point at 90 on the curve of -2
            // beats the point at 100 on the curve of -3.
            if (dblStep < dblBestStep || dblX < dblBestX) {
                dblBestStep = dblStep;
                dblBestX = dblX;
                best = p;
            }
        }
    }
    return best;
}

void SetVoltage(Parameters& p, Electrode e, double v)
{
    switch (e) {
    case Electrode::Va:
        p.dblVa = v;
        break;
    case Electrode::VaVs:
        p.dblVa = v;
        p.dblVs = v;
        break;
    case Electrode::Vg:
        p.dblVg = v;
        break;
    case Electrode::Vs:
        p.dblVs = v;
        break;
    case Electrode::Vf:
        p.dblVf = v;
        break;
    }
}

// gm, ra and mu from the reading: the slope across the curves or along them, whichever is
// the grid's; a slope that could not be read (one curve, or one point) is an error, except ra
// of an Ia(Vg) family of one curve, which is then left unknown (NaN); so is
// a current not above the resolution dblRes (cut-off). The resolution widens each spread; ra
// is a bound where the current moves by fewer than three steps over the interval it is read
// from.
bool ReadSmallSignal(Layout layout, const FamilyGrid& grid, double x, double s, double dblRes,
                     SmallSignal& out, std::string& strError)
{
    FamilyGrid::Reading r;
    if (!grid.At(x, s, r, strError))
        return false;
    // The current and its resolution are set before the checks, so they are filled in even when a
    // slope is refused further down.
    out.dblI = r.dblI;
    out.dblResolution = dblRes;
    out.dblSpreadI = r.dblSpreadI + dblRes;
    // Replaces the zeros the struct starts with, so a parameter that is not set below reads as
    // unknown and not as 0.
    out.dblGm = out.dblRa = out.dblMu = out.dblEmission = NaN;
    out.dblSpreadGm = out.dblSpreadRa = out.dblSpreadMu = out.dblSpreadEmission = NaN;
    if (std::isnan(r.dblDx)) {
        strError = std::string("A slope along the curves needs two points or more on each "
                               "curve that reaches ") +
                   Named(grid.Swept(), x);
        return false;
    }
    const double dblHx = grid.SweptWidth(x, s);
    const double dblHs = grid.SteppedWidth(s);
    // One resolution step over the interval is the slope that rounding alone can feign: 0.01 mA
    // over 20 V is 0.0005 mA/V. A width that is zero or not finite adds nothing.
    const double dblSlopeResX = std::isfinite(dblHx) && dblHx > 0 ? dblRes / dblHx : 0.0;
    const double dblSlopeResS = std::isfinite(dblHs) && dblHs > 0 ? dblRes / dblHs : 0.0;
    // Returns ahead of the cut-off test, so an emission slope is given for currents at or below
    // the resolution too.
    if (layout == Layout::FilamentSwept) {
        out.dblEmission = r.dblDx;
        out.dblSpreadEmission = r.dblSpreadDx + dblSlopeResX;
        return true;
    }
    // Negated so that a NaN current is refused as well.
    if (!(r.dblI > dblRes)) {
        strError = "At cut-off: Ia " + FormatFixed(r.dblI, 3) + " mA at " + Named(grid.Swept(), x) +
                   ", " + Named(grid.Stepped(), s) + " is not above the current resolution " +
                   FormatFixed(dblRes, 4) + " mA; gm, ra and mu cannot be read there";
        return false;
    }
    // Must come before the general test for a missing slope across the curves, which would turn
    // this usable gm into an error.
    if (std::isnan(r.dblDs) && layout == Layout::GridSwept) {
        // One curve of Ia against Vg (a bias test's readings): gm along it, ra not known.
        out.dblGm = r.dblDx;
        out.dblSpreadGm = r.dblSpreadDx + dblSlopeResX;
        return true;
    }
    if (std::isnan(r.dblDs)) {
        strError = std::string(layout == Layout::AnodeSwept ? "gm" : "ra") +
                   " needs two curves or more that reach " + Named(grid.Swept(), x) +
                   "; one was measured there";
        return false;
    }
    const bool blnAnode = layout == Layout::AnodeSwept;
    out.dblGm = blnAnode ? r.dblDs : r.dblDx;
    out.dblSpreadGm =
        (blnAnode ? r.dblSpreadDs : r.dblSpreadDx) + (blnAnode ? dblSlopeResS : dblSlopeResX);
    const double g = blnAnode ? r.dblDx : r.dblDs; // 1 / ra, mA/V
    const double dblSpreadG =
        (blnAnode ? r.dblSpreadDx : r.dblSpreadDs) + (blnAnode ? dblSlopeResX : dblSlopeResS);
    // The current's change over the anode interval ra is read from.
    const double dblH = blnAnode ? dblHx : dblHs;
    const double dblMoved = std::fabs(g) * dblH;
    // Adding one step to the movement gives the steepest slope the readings allow, hence the
    // smallest ra. With g 0.001 mA/V over 20 V and a resolution of 0.01 mA, the current moves 0.02
    // mA, less than 0.03, and ra is at least 20 / 0.03 = 667 kOhm.
    if (dblRes > 0 && std::isfinite(dblH) && dblMoved < 3 * dblRes) {
        out.blnRaBound = true;
        out.dblRaMin = dblH / (dblMoved + dblRes);
        out.dblMuMin = std::fabs(out.dblGm) * out.dblRaMin;
        return true;
    }
    // The reciprocal of mA/V is kOhm, so mu has no unit. A slope of 0.02 with spread 0.001 gives
    // ra 50 kOhm with spread 0.001 / 0.0004 = 2.5 kOhm. A slope of 0 that gets here makes ra
    // infinite, which RaMuOf tells as unknown.
    out.dblRa = 1 / g;
    out.dblSpreadRa = dblSpreadG / (g * g);
    out.dblMu = out.dblGm * out.dblRa;
    // Relative spreads add up in a product: 5 % of gm and 3 % of ra make 8 % of mu.
    out.dblSpreadMu = std::fabs(out.dblMu) * (out.dblSpreadGm / std::fabs(out.dblGm) +
                                              out.dblSpreadRa / std::fabs(out.dblRa));
    return true;
}

} // namespace

// Settles ra first and derives mu from it, so mu never claims more than ra: an unknown ra leaves
// mu unknown, and a bound on ra allows at most a bound on mu.
RaMu RaMuOf(const SmallSignal& s)
{
    RaMu r;
    // Told starts with a spread of 0, which would pass for an exact value; NaN stands until a
    // value sets it.
    r.ra.dblSpread = r.mu.dblSpread = NaN;
    const auto bound = [](Told& t, double dblMin, const char* strWhy) {
        t.kind = Told::Kind::Bound;
        t.dblValue = dblMin;
        t.strWhy = strWhy;
    };
    const auto unknown = [](Told& t, const std::string& strWhy) {
        t.kind = Told::Kind::Unknown;
        t.dblValue = NaN;
        t.strWhy = strWhy;
    };
    // Tested first because dblRa is NaN alongside such a bound and would otherwise be told as not
    // read.
    if (s.blnRaBound && s.dblRaMin > 0) {
        bound(r.ra, s.dblRaMin, "the current moves by less than three resolution steps");
    } else if (!std::isfinite(s.dblRa) || s.dblRa == 0) {
        unknown(r.ra, "not read at this point");
    } else {
        // The slope along the anode voltage, 1 / ra, and its spread.
        const double g = 1 / s.dblRa;
        // Undoes the conversion in ReadSmallSignal: ra 50 with spread 2.5 gives back 0.02 with
        // spread 0.001. An unknown spread counts as 0, so any positive slope then passes as a
        // value.
        const double dblSpreadG = std::isfinite(s.dblSpreadRa) ? s.dblSpreadRa * g * g : 0.0;
        // A slope of 0.02 with spread 0.001 is a value; 0.001 with spread 0.002 only puts ra above
        // 1 / 0.003 = 333 kOhm; -0.005 with spread 0.002 stays below 0 even at its upper end, so
        // nothing is told.
        if (g > dblSpreadG) {
            r.ra.kind = Told::Kind::Value;
            r.ra.dblValue = s.dblRa;
            r.ra.dblSpread = s.dblSpreadRa;
        } else if (g + dblSpreadG > 0) {
            // Within its spread of 0: ra is only known to lie above what the largest slope
            // gives.
            bound(r.ra, 1 / (g + dblSpreadG), "the slope along Va lies within its spread of 0");
        } else {
            unknown(r.ra, "the current falls as Va rises");
        }
    }
    const bool blnGm = std::isfinite(s.dblGm) && s.dblGm > 0;
    // mu takes over ra's reason word for word, which lets RaMuText print it once.
    if (r.ra.kind == Told::Kind::Unknown) {
        unknown(r.mu, r.ra.strWhy);
    } else if (!blnGm) {
        unknown(r.mu, "gm is not above 0");
    } else if (r.ra.kind == Told::Kind::Bound) {
        // gm is above 0 here, so a lower bound on ra is one on mu: 1.5 mA/V with ra above 100 kOhm
        // puts mu above 150.
        r.mu.kind = Told::Kind::Bound;
        r.mu.dblValue = s.dblGm * r.ra.dblValue;
        r.mu.strWhy = r.ra.strWhy;
    } else {
        r.mu.kind = Told::Kind::Value;
        r.mu.dblValue = s.dblGm * s.dblRa;
        r.mu.dblSpread = s.dblSpreadMu;
    }
    return r;
}

std::string ToldText(const Told& t, int intDecimals)
{
    switch (t.kind) {
    case Told::Kind::Value:
        return FormatFixed(t.dblValue, intDecimals);
    case Told::Kind::Bound:
        return "> " + FormatFixed(t.dblValue, intDecimals);
    case Told::Kind::Unknown:
        break;
    }
    return "–";
}

std::string RaMuText(const SmallSignal& s, bool blnSpreads)
{
    const RaMu r = RaMuOf(s);
    const auto spread = [blnSpreads](const Told& t, int intDecimals) {
        return blnSpreads && t.kind == Told::Kind::Value
                   ? " (spread " + FormatFixed(t.dblSpread, intDecimals) + ")"
                   : std::string();
    };
    std::string strText = "ra " + ToldText(r.ra, 2) +
                          (r.ra.kind == Told::Kind::Unknown ? "" : " kOhm") + spread(r.ra, 2) +
                          ", mu " + ToldText(r.mu, 1) + spread(r.mu, 1);
    std::string strWhy = r.ra.strWhy;
    // The reasons differ when gm is not above 0: next to an ra value only mu's reason appears,
    // next to an ra bound both do, joined by a semicolon.
    if (!r.mu.strWhy.empty() && r.mu.strWhy != strWhy)
        strWhy += (strWhy.empty() ? "" : "; ") + r.mu.strWhy;
    return strWhy.empty() ? strText : strText + " (" + strWhy + ")";
}

std::string FamilyKind(const CurveFamily& family)
{
    return std::string("Ia(") + ElectrodeName(family.swept) + ") per " +
           ElectrodeName(family.stepped);
}

// Check strError before using any number: on failure the result may already be partly filled.
Parameters ParametersAt(const CurveFamily& family, const OperatingPoint& point)
{
    Parameters p;
    const Layout layout = LayoutOf(family);
    if (layout == Layout::Other) {
        p.strError = "Parameters are read from Ia(Va) or Ia(Va=Vs) per Vg, Ia(Vg) per Va or "
                     "Va=Vs, and Ia(Vf) per Vg; this family is " +
                     FamilyKind(family);
        return p;
    }
    const FamilyGrid grid(family, Current::Ia);
    if (grid.Empty()) {
        p.strError = "The family holds no measured points";
        return p;
    }
    std::optional<double> x = GivenFor(point, family.swept);
    std::optional<double> s = GivenFor(point, family.stepped);
    const std::optional<double> ia = point.dblIa;
    // An Ia(Vf) family of one curve needs no Vg.
    if (layout == Layout::FilamentSwept && x && !s && !ia && grid.Lines().size() == 1)
        s = grid.Lines().front().dblStep;
    // Counted after the single curve has supplied its Vg, so Vf alone is enough there. Only the
    // family's own swept and stepped electrodes count; a Vf given for an Ia(Va) family is ignored.
    const int intGiven = (x ? 1 : 0) + (s ? 1 : 0) + (ia ? 1 : 0);
    std::vector<double> dblSwept, dblStepped;
    for (const FamilyGrid::Line& l : grid.Lines()) {
        dblSwept.insert(dblSwept.end(), l.x.begin(), l.x.end());
        dblStepped.push_back(l.dblStep);
    }
    // Done before solving and reading, since a set-point at the edge of the family can lie just
    // outside the voltage that was measured for it.
    if (x)
        x = OnMeasured(dblSwept, *x, SetPointStep(family, family.swept));
    if (s)
        s = OnMeasured(dblStepped, *s, SetPointStep(family, family.stepped));
    if (intGiven != 2) {
        const std::string strNames =
            layout == Layout::FilamentSwept ? "Vf, Vg and Ia" : "Va, Vg and Ia";
        p.strError =
            "The operating point needs two of " + strNames + (intGiven > 2 ? ", not three" : "");
        return p;
    }
    double dblX = 0, dblS = 0;
    // Exactly two of x, s and ia are set from here on, so a missing x or s means that ia is there
    // to solve with.
    if (x && s) {
        dblX = *x;
        dblS = *s;
    } else if (x) {
        dblX = *x;
        if (!Solve(grid, false, dblX, *ia, dblS, p.strError))
            return p;
    } else {
        dblS = *s;
        if (!Solve(grid, true, dblS, *ia, dblX, p.strError))
            return p;
    }

    if (!ReadSmallSignal(layout, grid, dblX, dblS, CurrentResolution(family, Current::Ia), p.anode,
                         p.strError))
        return p;
    p.blnEmission = layout == Layout::FilamentSwept;
    p.blnInterpolated = !grid.IsMeasured(dblX, dblS);
    if (HasScreenCurrent(family)) {
        const FamilyGrid cathode(family, Current::Ik);
        // A failed cathode reading is not an error of the whole: its text is dropped, blnCathode
        // stays false and the Ia parameters stand.
        std::string strCathode;
        p.blnCathode =
            ReadSmallSignal(layout, cathode, dblX, dblS, CurrentResolution(family, Current::Ik),
                            p.cathode, strCathode);
    }
    // The electrodes that were neither swept nor stepped take their voltages from the nearest
    // measured point. The two that fix the point are written afterwards, so that the copies do not
    // replace the exact values.
    const CurvePoint held = NearestPoint(family, dblX, dblS);
    p.dblVa = held.dblVa;
    p.dblVg = held.dblVg;
    p.dblVs = held.dblVs;
    p.dblVf = held.dblVf;
    SetVoltage(p, family.swept, dblX);
    SetVoltage(p, family.stepped, dblS);
    // Possible only now that the held Vs is known. The tolerance is one anode step; where the
    // family knows no step it falls back to rounding size, 2.5e-7 V at 250 V. The parameters are
    // already filled in when this refuses.
    if (point.dblVs &&
        std::fabs(*point.dblVs - p.dblVs) >
            std::max(family.dblVaStep, 1e-9 * std::max(1.0, std::fabs(p.dblVs))) * (1 + 1e-9)) {
        p.strError = "The operating point Vs " + FormatNumber(*point.dblVs) +
                     " V differs from the measured Vs " + FormatNumber(p.dblVs) + " V";
        return p;
    }
    return p;
}
