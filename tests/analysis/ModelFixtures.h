#pragma once

#include "TubeModels.h"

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
