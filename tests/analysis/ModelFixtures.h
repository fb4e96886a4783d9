#pragma once

#include "CurveFamily.h"
#include "TubeModels.h"

#include <cmath>

// Koren parameters of tubes the model tests solve and export: a 12AX7 by its textbook
// values, a 12AU7 and an EL34 as their families were fitted, digits and all.
inline KorenParams Triode12AX7()
{
    return {.dblMu = 100, .dblEx = 1.4, .dblKg1 = 1060, .dblKp = 600, .dblKvb = 300};
}

inline KorenParams Triode12AU7()
{
    return {.dblMu = 21.63117,
            .dblEx = 1.298734,
            .dblKg1 = 1165.5281,
            .dblKp = 83.49217,
            .dblKvb = 188.3309};
}

inline KorenParams PentodeEL34()
{
    return {.dblMu = 10.98593,
            .dblEx = 1.354503,
            .dblKg1 = 659.6311,
            .dblKg2 = 1375.118,
            .dblKp = 59.79561,
            .dblKvb = 24.09052};
}

// The Dempwolf-Zoelzer triode of the paper's 12AX7, with its grid current.
inline KorenParams Dempwolf12AX7()
{
    return {.dblMu = 103.2,
            .dblG = 2.242e-3,
            .dblC = 3.40,
            .dblGamma = 1.26,
            .dblGg = DempwolfGg,
            .dblCg = DempwolfCg,
            .dblXi = DempwolfXi,
            .dblIg0 = DempwolfIg0};
}

// A triode of two sections in parallel, one of MU 8 and one of MU 100 (half its current): one
// Koren triode follows its curves within half a percent overall, yet its gm is off by 5 to
// 14 % where the high-MU section still conducts (near Vg 0), mA.
inline double TwoSectionIa(double dblVa, double dblVg)
{
    const KorenParams low{.dblMu = 8, .dblEx = 1.4, .dblKg1 = 10000, .dblKp = 50, .dblKvb = 300};
    const KorenParams high{.dblMu = 100, .dblEx = 1.4, .dblKg1 = 3000, .dblKp = 50, .dblKvb = 300};
    return KorenCurrents(TubeModelKind::Triode, low, dblVa, 0, dblVg).dblIa +
           0.5 * KorenCurrents(TubeModelKind::Triode, high, dblVa, 0, dblVg).dblIa;
}

// Its Ia(Va) curves at Vg 0 to -10 V in 1 V steps, Va 20 to 300 V in 10 V steps, read to
// 0.01 mA.
inline CurveFamily TwoSectionFamily()
{
    CurveFamily family;
    family.dblIaStep = 0.01;
    for (double dblVg = 0; dblVg >= -10; dblVg -= 1) {
        Curve curve;
        curve.dblStep = dblVg;
        for (double dblVa = 20; dblVa <= 300; dblVa += 10)
            curve.points.push_back(
                {dblVa, dblVg, 0, 6.3, std::round(TwoSectionIa(dblVa, dblVg) / 0.01) * 0.01});
        family.curves.push_back(curve);
    }
    return family;
}
