#include "Protection.h"

#include <cmath>

double PointWatts(double dblVa, double dblVs, double dblIa, double dblIs)
{
    return (dblVa * dblIa + dblVs * dblIs) / 1000.0;
}

double ScreenWatts(double dblVs, double dblIs)
{
    return dblVs * dblIs / 1000.0;
}

LimitHit JudgePoint(const ProtectionState& protection, double dblVa, double dblVs, double dblIa,
                    double dblIs, const RowSense& sense)
{
    if (protection.dblPaMax > 0 && (PointWatts(dblVa, dblVs, dblIa, dblIs) > protection.dblPaMax ||
                                    sense.blnIaAtTop || sense.blnIsAtTop))
        return LimitHit::PaMax;
    if (protection.dblPg2Max > 0 &&
        (ScreenWatts(dblVs, dblIs) > protection.dblPg2Max || sense.blnIsAtTop))
        return LimitHit::Pg2Max;
    if (protection.dblIaMax > 0 && (dblIa > protection.dblIaMax || sense.blnIaAtTop))
        return LimitHit::IaMax;
    return LimitHit::None;
}

namespace
{
// Steps of the ramp: one per started second of it, at least one.
int RampSteps(long long intCode, double dblSeconds)
{
    if (!(dblSeconds > 0) || intCode <= 0)
        return 0;
    return std::max(1, static_cast<int>(std::ceil(dblSeconds / SoftStartMaxStep - 1e-9)));
}
} // namespace

std::vector<long long> SoftStartCodes(long long intCode, double dblSeconds)
{
    const int intSteps = RampSteps(intCode, dblSeconds);
    std::vector<long long> codes;
    const double dblHalf = intCode / 2.0;
    for (int k = 0; k < intSteps; ++k)
        codes.push_back(
            static_cast<long long>(std::floor(dblHalf + (intCode - dblHalf) * k / intSteps)));
    codes.push_back(intCode);
    return codes;
}

double SoftStartStep(long long intCode, double dblSeconds)
{
    const int intSteps = RampSteps(intCode, dblSeconds);
    return intSteps > 0 ? dblSeconds / intSteps : 0.0;
}

double WarmUpLeft(const ProtectionState& protection, double dblFilamentAt, double dblNow)
{
    if (!(protection.dblWarmUp > 0))
        return 0;
    const double dblLeft = dblFilamentAt + protection.dblWarmUp - dblNow;
    return dblLeft > 0 ? dblLeft : 0.0;
}

bool NeedsHighRange(const ProtectionState& protection, const RowSense& sense, bool& blnIa,
                    bool& blnIs)
{
    blnIa = protection.blnAutoRange && !sense.blnGarbled && sense.blnIaAtTop && !sense.blnIaHigh;
    blnIs = protection.blnAutoRange && !sense.blnGarbled && sense.blnIsAtTop && !sense.blnIsHigh;
    return blnIa || blnIs;
}
