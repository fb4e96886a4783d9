#include "TubeModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace
{

// ln(1 + e^x) without overflow for large x.
double SoftPlus(double dblX)
{
    return dblX > 30.0 ? dblX : std::log1p(std::exp(dblX));
}

// Koren's E^Ex / Kg * (1 + sgn E): twice the power term for positive E, else nothing. Amperes.
double PowerTerm(double dblE, double dblEx, double dblKg)
{
    return dblE > 0.0 ? 2.0 * std::pow(dblE, dblEx) / dblKg : 0.0;
}

} // namespace

std::vector<std::string> TubeNames()
{
    std::vector<std::string> names;
    for (const TubeParams& tube : TubeTable)
        names.emplace_back(tube.strName);
    return names;
}

const TubeParams* FindTube(std::string_view strName)
{
    for (const TubeParams& tube : TubeTable) {
        std::string_view strKnown(tube.strName);
        if (strKnown.size() == strName.size() &&
            std::equal(strKnown.begin(), strKnown.end(), strName.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return &tube;
    }
    return nullptr;
}

double EmissionFactor(double dblVf, double dblVfRated)
{
    if (!(dblVfRated > 0.0))
        return 0.0;
    const double dblS = (dblVf / dblVfRated - 0.5) / 0.4;
    if (dblS <= 0.0)
        return 0.0;
    if (dblS >= 1.0)
        return 1.0;
    return dblS * dblS * (3.0 - 2.0 * dblS);
}

TubeCurrents TubeModelCurrents(const TubeParams& tube, double dblVa, double dblVs, double dblVg,
                               double dblVf, bool blnFilamentOn)
{
    TubeCurrents currents;
    const double dblEmission = blnFilamentOn ? EmissionFactor(dblVf, tube.dblVfRated) : 0.0;
    if (dblEmission <= 0.0)
        return currents;
    dblVa = std::max(dblVa, 0.0);
    dblVs = std::max(dblVs, 0.0);
    if (!tube.blnPentode) {
        if (dblVa <= 0.0)
            return currents;
        const double dblE1 =
            dblVa / tube.dblKp *
            SoftPlus(tube.dblKp *
                     (1.0 / tube.dblMu + dblVg / std::sqrt(tube.dblKvb + dblVa * dblVa)));
        currents.dblIa = PowerTerm(dblE1, tube.dblEx, tube.dblKg1) * 1000.0 * dblEmission;
        return currents;
    }
    if (dblVs <= 0.0)
        return currents;
    const double dblE1 =
        dblVs / tube.dblKp * SoftPlus(tube.dblKp * (1.0 / tube.dblMu + dblVg / dblVs));
    const double dblStream = PowerTerm(dblE1, tube.dblEx, tube.dblKg1); // times atan: anode
    const double dblAtan = std::atan(dblVa / tube.dblKvb);
    const double dblScreenBase = dblVs / tube.dblMu + dblVg;
    const double dblScreen =
        dblScreenBase > 0.0 ? std::pow(dblScreenBase, tube.dblEx) / tube.dblKg2 : 0.0;
    const double dblRise = tube.dblKla > 0.0 ? 1.0 + dblVa / tube.dblKla : 1.0;
    currents.dblIa = dblStream * dblAtan * dblRise * 1000.0 * dblEmission;
    currents.dblIs =
        (dblScreen + dblStream * (std::numbers::pi / 2.0 - dblAtan)) * 1000.0 * dblEmission;
    return currents;
}
