/*
 * Evaluates the tube models: electrode voltages go in, anode and screen currents in mA come out,
 * with their slopes. KorenCurrents picks the equations by kind; the triode and pentode first
 * reduce the voltages to E1 and raise it to a power, while the Dempwolf kind subtracts a grid
 * current from a cathode current. ModelAt calls KorenCurrents again at slightly shifted voltages,
 * so a changed equation carries into the slopes by itself.
 */
#include "TubeModels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double MilliampsPerAmp = 1000.0;

// 2 * E1^EX / KG1 for E1 > 0, else 0: amperes.
double PowerTerm(double dblE1, double dblEx, double dblKg)
{
    // The test also keeps a negative base from pow, which would give NaN for a fractional
    // exponent.
    return dblE1 > 0.0 ? 2.0 * std::pow(dblE1, dblEx) / dblKg : 0.0;
}

// The slope of f at v over a step h, central where v - h stays on the same side of 0 as v.
template <class F> double Slope(F f, double dblV, double dblH)
{
    if (dblV > 0.0 && dblV - dblH <= 0.0)
        return (f(dblV + dblH) - f(dblV)) / dblH;
    return (f(dblV + dblH) - f(dblV - dblH)) / (2.0 * dblH);
}

} // namespace

const char* ModelKindName(TubeModelKind kind)
{
    switch (kind) {
    case TubeModelKind::Triode:
        return "triode";
    case TubeModelKind::Pentode:
        return "pentode";
    case TubeModelKind::Dempwolf:
        return "dempwolf";
    }
    return "triode";
}

double SoftPlus(double dblX)
{
    // max(x, 0) + ln(1 + e^-|x|): the same function, and e^-|x| never overflows.
    return std::max(dblX, 0.0) + std::log1p(std::exp(-std::fabs(dblX)));
}

double TriodeE1(const KorenParams& p, double dblVa, double dblVg)
{
    // Where the SoftPlus argument is large and Va squared far exceeds Kvb, E1 nears Va / Mu + Vg:
    // Mu 100, Va 250 V and Vg -2 V approach 0.5 V.
    return dblVa / p.dblKp *
           SoftPlus(p.dblKp * (1.0 / p.dblMu + dblVg / std::sqrt(p.dblKvb + dblVa * dblVa)));
}

double PentodeE1(const KorenParams& p, double dblVs, double dblVg)
{
    return dblVs / p.dblKp * SoftPlus(p.dblKp * (1.0 / p.dblMu + dblVg / dblVs));
}

double ScreenKneeShare(const KorenParams& p, double dblVa)
{
    // The negated tests also return 0 for NaN, and they keep a zero Kvs from being a divisor. At
    // Va equal to Kvs the atan is pi/4 and the share 0.5.
    if (!(p.dblKs > 0.0) || !(p.dblKvs > 0.0))
        return 0.0;
    return 1.0 - std::atan(std::max(dblVa, 0.0) / p.dblKvs) / (std::numbers::pi / 2.0);
}

double DempwolfCathodeMa(const KorenParams& p, double dblVa, double dblVg)
{
    const double dblBase = SoftPlus(p.dblC * (dblVa / p.dblMu + dblVg)) / p.dblC;
    return p.dblG * std::pow(dblBase, p.dblGamma) * MilliampsPerAmp;
}

double DempwolfGridMa(const KorenParams& p, double dblVg)
{
    const double dblBase = SoftPlus(p.dblCg * dblVg) / p.dblCg;
    return (p.dblGg * std::pow(dblBase, p.dblXi) + p.dblIg0) * MilliampsPerAmp;
}

ModelCurrents KorenCurrents(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVs,
                            double dblVg)
{
    ModelCurrents currents;
    if (kind == TubeModelKind::Dempwolf) {
        // The difference is not clamped at 0: with the grid far negative both power terms vanish
        // and Ia settles at minus Ig0.
        currents.dblIa = DempwolfCathodeMa(p, dblVa, dblVg) - DempwolfGridMa(p, dblVg);
        return currents;
    }
    if (kind == TubeModelKind::Triode) {
        currents.dblIa = PowerTerm(TriodeE1(p, dblVa, dblVg), p.dblEx, p.dblKg1) * MilliampsPerAmp;
        return currents;
    }
    // PentodeE1 divides by Vs, so this return has to come before it.
    if (!(dblVs > 0.0))
        return currents;
    const double dblE1 = PentodeE1(p, dblVs, dblVg);
    const double dblAtan = std::atan(std::max(dblVa, 0.0) / p.dblKvb);
    currents.dblIa = PowerTerm(dblE1, p.dblEx, p.dblKg1) * dblAtan * MilliampsPerAmp;
    // The screen law lacks the factor 2 that PowerTerm applies, hence its own test of E1 and its
    // own pow.
    if (dblE1 > 0.0)
        currents.dblIs = std::pow(dblE1, p.dblEx) / p.dblKg2 *
                         (1.0 + p.dblKs * ScreenKneeShare(p, dblVa)) * MilliampsPerAmp;
    return currents;
}

// Vg comes before Vs here but after it in KorenCurrents; all are plain doubles, so a swapped call
// still compiles.
ModelPoint ModelAt(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVg,
                   double dblVs)
{
    constexpr double H = 1e-3; // V
    ModelPoint m;
    const ModelCurrents at = KorenCurrents(kind, p, dblVa, dblVs, dblVg);
    m.dblIa = at.dblIa;
    m.dblIs = at.dblIs;
    const auto byVa = [&](double v) { return KorenCurrents(kind, p, v, dblVs, dblVg); };
    const auto byVg = [&](double v) { return KorenCurrents(kind, p, dblVa, dblVs, v); };
    const auto byVs = [&](double v) { return KorenCurrents(kind, p, dblVa, v, dblVg); };
    m.dblIaByVa = Slope([&](double v) { return byVa(v).dblIa; }, dblVa, H);
    m.dblIaByVg = Slope([&](double v) { return byVg(v).dblIa; }, dblVg, H);
    if (IsTriodeModel(kind))
        return m;
    m.dblIaByVs = Slope([&](double v) { return byVs(v).dblIa; }, dblVs, H);
    m.dblIsByVa = Slope([&](double v) { return byVa(v).dblIs; }, dblVa, H);
    m.dblIsByVg = Slope([&](double v) { return byVg(v).dblIs; }, dblVg, H);
    m.dblIsByVs = Slope([&](double v) { return byVs(v).dblIs; }, dblVs, H);
    return m;
}
