#include "Stage.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Inside, volts and currents as the model gives them: mA and kilohms, so that mA * kOhm = V.
constexpr double OhmsPerKilohm = 1000.0;

// Below this anode current (mA) at the operating point the tube is taken as cut off.
constexpr double CutOffMa = 1e-3;

// The model's currents at (Va, Vg) against the cathode and their slopes, mA and mA/V, from
// the one evaluation of a model; the screen at the tube's Vs.
ModelPoint EvaluateTube(const StageTube& t, double dblVa, double dblVg)
{
    return ModelAt(t.kind, t.params, dblVa, dblVg, t.dblVs);
}

// How the cathode moves: solved with its resistor, held by its bypass capacitor, grounded.
enum class CathodeMode { Free, Held, Ground };

// The circuit as the node equations see it. Unknowns: the anode (Vp) and the cathode (Vk)
// against ground; the grid's voltage against ground is given.
//   anode:   (B+ - Vp)/Ra - (Vp - VpDc)/RL - Ia = 0
//   cathode: Vk/Rk - (Ia + Is) = 0            (Free; else Vk is Vk held, or 0)
struct Nodes {
    double dblVp = 0, dblVk = 0;
};

struct Network {
    const StageTube* tube = nullptr;
    double dblB = 0, dblRa = 0, dblRk = 0; // V, kOhm
    double dblGl = 0;                      // 1/RL in 1/kOhm, 0 without a load (or at DC)
    double dblVpDc = 0;                    // the coupling capacitor's held anode voltage
    CathodeMode cathode = CathodeMode::Free;
    double dblVkHeld = 0;
};

double CathodeOf(const Network& n, const Nodes& x)
{
    return n.cathode == CathodeMode::Free   ? x.dblVk
           : n.cathode == CathodeMode::Held ? n.dblVkHeld
                                            : 0.0;
}

double AnodeResidual(const Network& n, double dblVp, double dblIa)
{
    return (n.dblB - dblVp) / n.dblRa - n.dblGl * (dblVp - n.dblVpDc) - dblIa;
}

// Newton's method from x; true when converged to well below a microvolt.
bool NewtonNodes(const Network& n, double dblVgrid, Nodes& x)
{
    constexpr int MaxSteps = 60;
    for (int i = 0; i < MaxSteps; ++i) {
        const double dblVk = CathodeOf(n, x);
        const ModelPoint t = EvaluateTube(*n.tube, x.dblVp - dblVk, dblVgrid - dblVk);
        const double f1 = AnodeResidual(n, x.dblVp, t.dblIa);
        const double j11 = -1.0 / n.dblRa - n.dblGl - t.dblIaByVa;
        double dVp = 0, dVk = 0;
        if (n.cathode == CathodeMode::Free) {
            const double f2 = dblVk / n.dblRk - t.dblIa - t.dblIs;
            const double j12 = t.dblIaByVa + t.dblIaByVg;
            const double j21 = -(t.dblIaByVa + t.dblIsByVa);
            const double j22 =
                1.0 / n.dblRk + t.dblIaByVa + t.dblIsByVa + t.dblIaByVg + t.dblIsByVg;
            const double det = j11 * j22 - j12 * j21;
            if (!(std::fabs(det) > 0))
                return false;
            dVp = (-f1 * j22 + j12 * f2) / det;
            dVk = (-j11 * f2 + j21 * f1) / det;
        } else {
            dVp = -f1 / j11;
        }
        if (!std::isfinite(dVp) || !std::isfinite(dVk))
            return false;
        // No step beyond a quarter of B+: far from the solution the model's slopes mislead.
        const double dblLimit = 0.25 * n.dblB;
        const double dblScale = std::max({std::fabs(dVp), std::fabs(dVk), dblLimit}) / dblLimit;
        x.dblVp += dVp / dblScale;
        x.dblVk = std::max(0.0, x.dblVk + dVk / dblScale);
        if (dblScale == 1.0 && std::fabs(dVp) < 1e-10 * (1 + std::fabs(x.dblVp)) &&
            std::fabs(dVk) < 1e-10 * (1 + x.dblVk))
            return true;
    }
    return false;
}

// A root of a function rising through zero on [lo, hi], by bisection.
template <typename F> double Bisect(F f, double lo, double hi, int intSteps = 100)
{
    for (int i = 0; i < intSteps && hi - lo > 1e-13 * (1 + std::fabs(lo)); ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The same equations solved by bisection, which cannot fail: the anode residual falls with Vp
// between the cathode (no current) and B+, the cathode's rises with Vk from 0 to B+.
Nodes BracketNodes(const Network& n, double dblVgrid)
{
    auto anode = [&](double dblVk) {
        const double dblHigh = std::max(n.dblB, n.dblVpDc);
        if (dblVk >= dblHigh)
            return dblVk;
        return Bisect(
            [&](double vp) {
                return -AnodeResidual(n, vp,
                                      EvaluateTube(*n.tube, vp - dblVk, dblVgrid - dblVk).dblIa);
            },
            dblVk, dblHigh);
    };
    Nodes x;
    if (n.cathode != CathodeMode::Free) {
        x.dblVk = CathodeOf(n, x);
        x.dblVp = anode(x.dblVk);
        return x;
    }
    x.dblVk = Bisect(
        [&](double vk) {
            const double vp = anode(vk);
            const ModelCurrents c =
                KorenCurrents(n.tube->kind, n.tube->params, vp - vk, n.tube->dblVs, dblVgrid - vk);
            return vk / n.dblRk - c.dblIa - c.dblIs;
        },
        0.0, n.dblB);
    x.dblVp = anode(x.dblVk);
    return x;
}

// Newton from the start given, else bisection and Newton from there.
Nodes SolveNodes(const Network& n, double dblVgrid, Nodes start)
{
    Nodes x = start;
    if (NewtonNodes(n, dblVgrid, x))
        return x;
    x = BracketNodes(n, dblVgrid);
    Nodes polished = x;
    return NewtonNodes(n, dblVgrid, polished) ? polished : x;
}

// The stage with its operating point: the output (anode against its DC) at an input.
struct Transfer {
    Network net;
    double dblVgDc = 0; // the grid's DC against ground
    Nodes dc;

    Nodes NodesAt(double dblVin, Nodes start) const
    {
        return SolveNodes(net, dblVgDc + dblVin, start);
    }
    double Output(const Nodes& x) const { return x.dblVp - dc.dblVp; }
    double OutputAt(double dblVin) const { return Output(NodesAt(dblVin, dc)); }
    double CathodeAt(const Nodes& x) const { return CathodeOf(net, x); }
};

std::string Range(const char* strName, double dblLow, double dblHigh)
{
    return std::string(strName) + " " + FormatNumber(dblLow) + " to " + FormatNumber(dblHigh) +
           " V";
}

bool Outside(double dblValue, double dblLow, double dblHigh)
{
    const double dblSlack = 1e-6 * (1 + std::fabs(dblHigh - dblLow));
    return dblValue < dblLow - dblSlack || dblValue > dblHigh + dblSlack;
}

std::string Ohms(double dblOhm)
{
    return FormatNumber(dblOhm) + " ohm";
}

} // namespace

bool StageTubeOf(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                 StageTube& tube, std::string& strError)
{
    tube = StageTube{};
    tube.kind = kind;
    tube.params = params;
    bool blnFirst = true;
    double dblVsLow = 0, dblVsHigh = 0, dblVsSum = 0;
    int intPoints = 0;
    for (const Curve& c : family.curves)
        for (const CurvePoint& p : c.points) {
            if (blnFirst) {
                tube.dblVaLow = tube.dblVaHigh = p.dblVa;
                tube.dblVgLow = tube.dblVgHigh = p.dblVg;
                dblVsLow = dblVsHigh = p.dblVs;
                blnFirst = false;
            }
            tube.dblVaLow = std::min(tube.dblVaLow, p.dblVa);
            tube.dblVaHigh = std::max(tube.dblVaHigh, p.dblVa);
            tube.dblVgLow = std::min(tube.dblVgLow, p.dblVg);
            tube.dblVgHigh = std::max(tube.dblVgHigh, p.dblVg);
            dblVsLow = std::min(dblVsLow, p.dblVs);
            dblVsHigh = std::max(dblVsHigh, p.dblVs);
            dblVsSum += p.dblVs;
            ++intPoints;
        }
    tube.blnMeasured = intPoints > 0;
    if (kind != TubeModelKind::Pentode)
        return true;
    if (intPoints == 0 || dblVsHigh - dblVsLow > 1.0 || family.swept == Electrode::Vs ||
        family.stepped == Electrode::Vs) {
        strError = intPoints == 0 ? "The family holds no points to take the screen voltage from"
                                  : "The family's screen voltage is not one value (" +
                                        Range("Vs", dblVsLow, dblVsHigh) +
                                        "): a pentode stage needs the one Vs its model was "
                                        "fitted at";
        return false;
    }
    tube.dblVs = dblVsSum / intPoints;
    return true;
}

std::string ImplausibleFitNote(const FitResult& fit)
{
    if (!fit.blnConverged || fit.blnPlausible)
        return {};
    std::string strWhy;
    for (const std::string& strNote : fit.strNotes)
        strWhy += (strWhy.empty() ? "" : "; ") + strNote;
    return "The fit is not plausible" + (strWhy.empty() ? std::string() : " (" + strWhy + ")") +
           ": the stage is the model's, not the tube's";
}

double AnodeLoadOhms(const StageCircuit& c)
{
    return c.dblRl > 0 ? c.dblRa * c.dblRl / (c.dblRa + c.dblRl) : c.dblRa;
}

double AcLoadOhms(const StageCircuit& c)
{
    return AnodeLoadOhms(c) + (c.bias == StageBias::Cathode && !c.blnBypassed ? c.dblRk : 0.0);
}

StageLoadLines LoadLinesOf(const StageCircuit& c, double dblVa, double dblIa)
{
    // Through (Va, Ia) with slope -1/R (R in kOhm, Ia in mA): Ia + Va/R at Va = 0, Va + Ia R at
    // Ia = 0.
    auto through = [&](double dblOhm) {
        const double r = dblOhm / OhmsPerKilohm;
        LoadLine l;
        l.dblVa0 = 0;
        l.dblIa0 = dblIa + dblVa / r;
        l.dblVa1 = dblVa + dblIa * r;
        l.dblIa1 = 0;
        return l;
    };
    StageLoadLines lines;
    lines.dblVa = dblVa;
    lines.dblIa = dblIa;
    lines.dc = through(c.dblRa + (c.bias == StageBias::Cathode ? c.dblRk : 0.0));
    lines.ac = through(AcLoadOhms(c));
    return lines;
}

StageResult SolveStage(const StageTube& tube, const StageCircuit& c, double dblSwingVpk)
{
    StageResult r;
    const bool blnCathode = c.bias == StageBias::Cathode;
    auto refuse = [&](std::string strWhy) {
        r = StageResult{};
        r.strError = std::move(strWhy);
        return r;
    };
    if (!(c.dblBplus >= 1 && c.dblBplus <= 1000))
        return refuse("B+ " + FormatNumber(c.dblBplus) + " V lies outside 1 to 1000 V");
    if (!(c.dblRa > 0))
        return refuse("Ra " + Ohms(c.dblRa) + ": a resistor must be above 0 ohm");
    if (blnCathode && !(c.dblRk > 0))
        return refuse("Rk " + Ohms(c.dblRk) + ": a resistor must be above 0 ohm");
    if (!(c.dblRl >= 0))
        return refuse("RL " + Ohms(c.dblRl) + ": a resistor must be above 0 ohm");
    if (!blnCathode && !(c.dblVgFixed < 0))
        return refuse("The fixed bias Vg " + FormatNumber(c.dblVgFixed) +
                      " V is not below 0 V: the stage has no operating point");
    if (!(dblSwingVpk >= 0) || !std::isfinite(dblSwingVpk))
        return refuse("The swing must be a peak voltage of 0 V or more");
    if (tube.kind == TubeModelKind::Pentode && !(tube.dblVs > 0))
        return refuse("A pentode stage needs the screen voltage its model was fitted at");

    Transfer tr;
    tr.net.tube = &tube;
    tr.net.dblB = c.dblBplus;
    tr.net.dblRa = c.dblRa / OhmsPerKilohm;
    tr.net.dblRk = c.dblRk / OhmsPerKilohm;
    tr.net.cathode = blnCathode ? CathodeMode::Free : CathodeMode::Ground;
    tr.dblVgDc = blnCathode ? 0.0 : c.dblVgFixed;

    // The operating point: no load at DC, the coupling capacitor open.
    tr.dc = BracketNodes(tr.net, tr.dblVgDc);
    {
        Nodes polished = tr.dc;
        if (NewtonNodes(tr.net, tr.dblVgDc, polished))
            tr.dc = polished;
    }
    const double dblVk = CathodeOf(tr.net, tr.dc);
    const ModelCurrents dc =
        KorenCurrents(tube.kind, tube.params, tr.dc.dblVp - dblVk, tube.dblVs, tr.dblVgDc - dblVk);
    if (!std::isfinite(dc.dblIa) || !std::isfinite(tr.dc.dblVp) ||
        std::fabs(AnodeResidual(tr.net, tr.dc.dblVp, dc.dblIa)) > 1e-6 * (1 + dc.dblIa))
        return refuse("The stage has no operating point on this model");
    if (dc.dblIa < CutOffMa)
        return refuse("The stage has no operating point: the tube is cut off there (Ia " +
                      FormatFixed(dc.dblIa * 1000, 3) + " uA)");
    r.dblVanode = tr.dc.dblVp;
    r.dblVk = dblVk;
    r.dblVa = tr.dc.dblVp - dblVk;
    r.dblVg = tr.dblVgDc - dblVk;
    r.dblIa = dc.dblIa;
    r.dblIs = dc.dblIs;

    // The signal: the load on the coupling capacitor, the cathode held or moving.
    tr.net.dblGl = c.dblRl > 0 ? OhmsPerKilohm / c.dblRl : 0.0;
    tr.net.dblVpDc = tr.dc.dblVp;
    tr.net.cathode = !blnCathode     ? CathodeMode::Ground
                     : c.blnBypassed ? CathodeMode::Held
                                     : CathodeMode::Free;
    tr.net.dblVkHeld = dblVk;

    constexpr double Delta = 1e-3; // V at the grid
    r.dblGain = (tr.OutputAt(Delta) - tr.OutputAt(-Delta)) / (2 * Delta);
    r.dblGainDb = 20 * std::log10(std::fabs(r.dblGain));

    // Headroom. Up: Ia falls to 0 and the anode rises by Ia (Ra || RL). Down: the input at
    // which the grid reaches the cathode.
    const double dblUp = r.dblIa * AnodeLoadOhms(c) / OhmsPerKilohm;
    double dblVinGridZero = -r.dblVg; // the cathode held or grounded
    if (tr.net.cathode == CathodeMode::Free)
        dblVinGridZero = Bisect(
            [&](double vin) { return tr.dblVgDc + vin - tr.CathodeAt(tr.NodesAt(vin, tr.dc)); },
            0.0, c.dblBplus, 80);
    const double dblDown = -tr.OutputAt(dblVinGridZero);
    r.blnGridLimited = dblDown < dblUp;
    r.dblHeadroom = std::min(dblUp, dblDown);
    r.blnOk = true;

    const std::string strMeasured = tube.blnMeasured
                                        ? Range("Va", tube.dblVaLow, tube.dblVaHigh) + ", " +
                                              Range("Vg", tube.dblVgLow, tube.dblVgHigh)
                                        : std::string();
    if (tube.blnMeasured && (Outside(r.dblVa, tube.dblVaLow, tube.dblVaHigh) ||
                             Outside(r.dblVg, tube.dblVgLow, tube.dblVgHigh)))
        r.strNote = "The operating point Va " + FormatNumber(r.dblVa) + " V, Vg " +
                    FormatNumber(r.dblVg) + " V lies outside the measured curves (" + strMeasured +
                    "): the model is extrapolated there";

    if (dblSwingVpk == 0)
        return r;
    if (dblSwingVpk > r.dblHeadroom)
        return refuse("The swing " + FormatNumber(dblSwingVpk) + " V peak is beyond the " +
                      "headroom of " + FormatFixed(r.dblHeadroom, 2) + " V peak (" +
                      (r.blnGridLimited ? "the grid reaches 0 V" : "the tube cuts off") + ")");

    // The input's peak for the output's peak: the output's largest excursion either way,
    // which rises with the input.
    auto peak = [&](double a) { return std::max(-tr.OutputAt(a), tr.OutputAt(-a)); };
    double dblHigh = dblSwingVpk / std::max(std::fabs(r.dblGain), 1e-9);
    double dblLow = 0;
    int intGrowths = 0;
    while (peak(dblHigh) < dblSwingVpk) {
        dblLow = dblHigh;
        dblHigh *= 2;
        if (++intGrowths > 40)
            return refuse("The swing " + FormatNumber(dblSwingVpk) + " V peak is at the " +
                          "headroom: the tube would have to cut off completely");
    }
    const double dblA = Bisect([&](double a) { return peak(a) - dblSwingVpk; }, dblLow, dblHigh);

    // One period, sample by sample, each solved from the one before.
    double dblY[StageSamples];
    Nodes x = tr.dc;
    double dblVaLow = r.dblVa, dblVaHigh = r.dblVa, dblVgLow = r.dblVg, dblVgHigh = r.dblVg;
    for (int k = 0; k < StageSamples; ++k) {
        const double vin = dblA * std::sin(2 * std::numbers::pi * k / StageSamples);
        x = tr.NodesAt(vin, x);
        dblY[k] = tr.Output(x);
        const double vk = tr.CathodeAt(x);
        dblVaLow = std::min(dblVaLow, x.dblVp - vk);
        dblVaHigh = std::max(dblVaHigh, x.dblVp - vk);
        dblVgLow = std::min(dblVgLow, tr.dblVgDc + vin - vk);
        dblVgHigh = std::max(dblVgHigh, tr.dblVgDc + vin - vk);
    }
    double dblMag[StageHarmonics + 1] = {};
    for (int h = 1; h <= StageHarmonics; ++h) {
        double re = 0, im = 0;
        for (int k = 0; k < StageSamples; ++k) {
            const double phi = 2 * std::numbers::pi * h * k / StageSamples;
            re += dblY[k] * std::cos(phi);
            im += dblY[k] * std::sin(phi);
        }
        dblMag[h] = 2 * std::hypot(re, im) / StageSamples;
    }
    double dblSum = 0;
    for (int h = 2; h <= StageHarmonics; ++h)
        dblSum += dblMag[h] * dblMag[h];
    r.blnDistortion = true;
    r.dblSwing = dblSwingVpk;
    r.dblInputPeak = dblA;
    r.dblThd = 100 * std::sqrt(dblSum) / dblMag[1];
    r.dblH2 = 100 * dblMag[2] / dblMag[1];
    r.dblH3 = 100 * dblMag[3] / dblMag[1];

    if (tube.blnMeasured && r.strNote.empty() &&
        (Outside(dblVaLow, tube.dblVaLow, tube.dblVaHigh) ||
         Outside(dblVaHigh, tube.dblVaLow, tube.dblVaHigh) ||
         Outside(dblVgLow, tube.dblVgLow, tube.dblVgHigh) ||
         Outside(dblVgHigh, tube.dblVgLow, tube.dblVgHigh)))
        r.strNote = "The swing takes the tube to " + Range("Va", dblVaLow, dblVaHigh) + ", " +
                    Range("Vg", dblVgLow, dblVgHigh) + ", beyond the measured curves (" +
                    strMeasured + "): the model is extrapolated there";
    return r;
}
