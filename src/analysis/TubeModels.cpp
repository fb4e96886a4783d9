#include "TubeModels.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double MilliampsPerAmp = 1000.0;

// 2 * E1^EX / KG1 for E1 > 0, else 0: amperes.
double PowerTerm(double dblE1, double dblEx, double dblKg)
{
    return dblE1 > 0.0 ? 2.0 * std::pow(dblE1, dblEx) / dblKg : 0.0;
}

} // namespace

const char* ModelKindName(TubeModelKind kind)
{
    return kind == TubeModelKind::Triode ? "triode" : "pentode";
}

double SoftPlus(double dblX)
{
    // max(x, 0) + ln(1 + e^-|x|): the same function, and e^-|x| never overflows.
    return std::max(dblX, 0.0) + std::log1p(std::exp(-std::fabs(dblX)));
}

double TriodeE1(const KorenParams& p, double dblVa, double dblVg)
{
    return dblVa / p.dblKp *
           SoftPlus(p.dblKp * (1.0 / p.dblMu + dblVg / std::sqrt(p.dblKvb + dblVa * dblVa)));
}

double PentodeE1(const KorenParams& p, double dblVs, double dblVg)
{
    return dblVs / p.dblKp * SoftPlus(p.dblKp * (1.0 / p.dblMu + dblVg / dblVs));
}

ModelCurrents KorenCurrents(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVs,
                            double dblVg)
{
    ModelCurrents currents;
    if (kind == TubeModelKind::Triode) {
        currents.dblIa = PowerTerm(TriodeE1(p, dblVa, dblVg), p.dblEx, p.dblKg1) * MilliampsPerAmp;
        return currents;
    }
    if (!(dblVs > 0.0))
        return currents;
    const double dblAtan = std::atan(std::max(dblVa, 0.0) / p.dblKvb);
    currents.dblIa =
        PowerTerm(PentodeE1(p, dblVs, dblVg), p.dblEx, p.dblKg1) * dblAtan * MilliampsPerAmp;
    const double dblScreenBase = dblVs / p.dblMu + dblVg;
    if (dblScreenBase > 0.0)
        currents.dblIs = std::pow(dblScreenBase, p.dblEx) / p.dblKg2 * MilliampsPerAmp;
    return currents;
}
