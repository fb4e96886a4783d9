#include "Heater.h"

#include <algorithm>
#include <cmath>

Heater::Heater(const TubeRating* rating)
    : dblVfRated(rating ? rating->dblVfRated : 6.3), dblIfRated(rating ? rating->dblIfRated : 0.3)
{
}

void Heater::Advance(double dblMs)
{
    const double dblDt = std::max(0.0, dblMs - dblLastMs);
    dblLastMs = std::max(dblLastMs, dblMs);
    // Towards the temperature the voltage in force holds it at.
    const double dblTarget = dblVolts / dblVfRated;
    dblTemperature = dblTarget + (dblTemperature - dblTarget) * std::exp(-dblDt / TimeConstantMs);
}

double Heater::Apply(double dblVolts, double dblMs)
{
    Advance(dblMs);
    this->dblVolts = dblVolts;
    const double dblHotOhms = dblVfRated / dblIfRated;
    const double dblOhms =
        dblHotOhms * (ColdRatio + (1.0 - ColdRatio) * std::clamp(dblTemperature, 0.0, 2.0));
    return dblVolts / dblOhms;
}
