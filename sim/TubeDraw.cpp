#include "TubeDraw.h"

#include <cmath>
#include <numbers>
#include <random>

namespace
{

// A uniform number in (0, 1) from two raw 32-bit outputs (53 bits), never 0.
double Uniform(std::mt19937& random)
{
    const uint64_t intHigh = random() >> 5; // 27 bits
    const uint64_t intLow = random() >> 6;  // 26 bits
    return (static_cast<double>((intHigh << 26) | intLow) + 0.5) / 9007199254740992.0;
}

// A standard normal number by Box and Muller (the cosine branch alone).
double Normal(std::mt19937& random)
{
    const double dblU = Uniform(random);
    const double dblV = Uniform(random);
    return std::sqrt(-2.0 * std::log(dblU)) * std::cos(2.0 * std::numbers::pi * dblV);
}

// A normal share of standard deviation dblBound / 2, drawn again beyond +-dblBound.
double BoundedShare(std::mt19937& random, double dblBound)
{
    for (;;) {
        const double dblShare = Normal(random) * dblBound / 2.0;
        if (std::abs(dblShare) <= dblBound)
            return dblShare;
    }
}

} // namespace

TubeSpread DrawSpread(double dblTolerancePct, uint32_t intSeed)
{
    TubeSpread spread;
    if (!(dblTolerancePct > 0.0))
        return spread;
    // A generator of its own, apart from the noise's, which the same seed starts.
    std::seed_seq seeds{intSeed, 0x74756265u};
    std::mt19937 random(seeds);
    const double dblBound = dblTolerancePct / 100.0;
    spread.dblPerveance = BoundedShare(random, dblBound);
    spread.dblMu = BoundedShare(random, dblBound);
    return spread;
}

TubeParams IndividualTube(const TubeParams& type, const TubeSpread& spread)
{
    TubeParams tube = type;
    tube.dblKg1 = type.dblKg1 / (1.0 + spread.dblPerveance);
    tube.dblKg2 = type.dblKg2 / (1.0 + spread.dblPerveance);
    tube.dblMu = type.dblMu * (1.0 + spread.dblMu);
    return tube;
}
