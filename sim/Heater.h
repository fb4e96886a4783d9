#pragma once

#include "TubeRatings.h"

// The tube's heater as the supply sees it. Its resistance rises with its temperature: cold it
// has ColdRatio of its hot resistance, so the full voltage on a cold heater draws several times
// its rated current until the heater has warmed, with the thermal time constant TimeConstant.
// The temperature is a share of the rated one: at the rated voltage it settles at 1.
class Heater
{
public:
    static constexpr double ColdRatio = 0.25;
    static constexpr double TimeConstantMs = 6000.0;

    // A tube without a rating gets a 6.3 V, 0.3 A heater.
    explicit Heater(const TubeRating* rating);

    // The heater voltage becomes dblVolts at dblMs; the current it draws at that moment (A).
    double Apply(double dblVolts, double dblMs);
    double RatedCurrent() const { return dblIfRated; }

private:
    void Advance(double dblMs);

    double dblVfRated, dblIfRated;
    double dblVolts = 0;
    double dblTemperature = 0; // 0 cold, 1 hot at the rated voltage
    double dblLastMs = 0;
};
