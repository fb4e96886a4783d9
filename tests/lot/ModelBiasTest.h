#pragma once

// Bias tests of model triodes, as the instrument's readings would give them, for the lot
// session's tests: a lot of tubes without the instrument.
#include "LotBiasFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A triode of perveance dblK and amplification dblMu: Ia = k (Vg + Va / mu)^1.5, mA.
inline double ModelIa(double dblK, double dblMu, double dblVa, double dblVg)
{
    const double dblDrive = dblVg + dblVa / dblMu;
    return dblDrive > 0 ? dblK * std::pow(dblDrive, 1.5) : 0;
}

// The grid voltage that gives dblIa at dblVa, and gm there (mA/V).
inline double ModelVg(double dblK, double dblMu, double dblVa, double dblIa)
{
    return std::pow(dblIa / dblK, 1 / 1.5) - dblVa / dblMu;
}
inline double ModelGm(double dblK, double dblMu, double dblVa, double dblIa)
{
    const double dblDrive = ModelVg(dblK, dblMu, dblVa, dblIa) + dblVa / dblMu;
    return 1.5 * dblK * std::sqrt(dblDrive);
}

// The readings a bias test of this tube takes at (dblVa, dblIa): regulation from cut-off,
// 15 s at the point found (on a 10 mV grid) while the current drifts to its end value, then
// a step of Vg either side and of Va either side.
inline std::vector<LotBiasReading> BiasReadings(double dblK, double dblMu, double dblVa,
                                                double dblIa)
{
    const double dblVg = std::round(ModelVg(dblK, dblMu, dblVa, dblIa) * 100) / 100;
    std::vector<LotBiasReading> readings;
    double dblTime = 0;
    const auto read = [&](double dblAtVa, double dblAtVg, double dblDrift) {
        LotBiasReading r;
        r.dblVa = dblAtVa;
        r.dblVs = 0;
        r.dblVg = dblAtVg;
        r.dblVf = 6.3;
        r.dblIa = ModelIa(dblK, dblMu, dblAtVa, dblAtVg) * (1 + dblDrift);
        r.dblTime = dblTime += 1;
        readings.push_back(r);
    };
    for (double dblStep : {-40.0, -20.0, -10.0, -5.0, -2.0, -1.0, 0.0})
        read(dblVa, std::max(-60.0, dblVg + dblStep), 0);
    for (int i = 0; i < 15; ++i) // 5 % high until 10 s before its last reading, then still
        read(dblVa, dblVg, i < 4 ? 0.05 : 0);
    read(dblVa, dblVg + 0.5, 0);
    read(dblVa, dblVg - 0.5, 0);
    read(dblVa + 10, dblVg, 0);
    read(dblVa - 10, dblVg, 0);
    return readings;
}
