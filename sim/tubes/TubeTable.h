#pragma once

// The tubes the simulated instrument knows: Koren's equations with parameters set so that each
// tube meets its datasheet's Ia, gm and ra (and a pentode's Is) at its datasheet points. Plain
// data without dependencies, so that the program's launcher can list the tubes too.

#include <array>

struct TubeParams {
    const char* strName;
    bool blnPentode;
    double dblMu, dblEx, dblKg1, dblKg2, dblKp, dblKvb;
    double dblVfRated; // heater voltage for full emission
    // Pentodes: the anode current's rise above the knee, Ia * (1 + Va / Kla), V, which gives
    // the anode its datasheet ra (0: none).
    double dblKla;
};

// The default first: the 12AU7, whose grid curve at Va 200 V rises through the first
// measurement type's default axes (Vg -10..0 V, 0..10 mA), where a power tube would only run
// along the top edge. Heaters at 6.3 V (the 12AX7 and 12AU7 with both halves in parallel, the
// 6SN7's), the 300B's at 5 V. The datasheet points: 12AU7 250 V -8.5 V and 100 V 0 V; 12AX7
// 250 V -2 V and 100 V -1 V; 6SN7 250 V -8 V and 90 V 0 V; EL34 Va = Vs = 250 V, -12.2 V;
// 6L6GC Va = Vs = 250 V, -14 V and Va 350 V, Vs 250 V, -18 V; 300B 250 V -50 V (its 300 V
// -61 V point lies beyond the wide grid range's -60.3 V).
inline constexpr std::array<TubeParams, 6> TubeTable = {{
    {"12AU7", false, 24.66, 1.36, 1194.0, 0.0, 60.81, 2853.0, 6.3, 0.0},
    {"EL34", true, 10.67, 1.35, 887.9, 2883.0, 60.0, 24.0, 6.3, 2197.0},
    {"6L6GC", true, 8.551, 1.35, 1967.0, 15170.0, 48.0, 12.0, 6.3, 1692.0},
    {"12AX7", false, 101.0, 1.248, 1037.0, 0.0, 740.6, 12700.0, 6.3, 0.0},
    {"6SN7", false, 22.44, 1.345, 1300.0, 0.0, 112.0, 1826.0, 6.3, 0.0},
    {"300B", false, 4.558, 1.25, 499.6, 0.0, 35.15, 2259.0, 5.0, 0.0},
}};

// The tube in the socket unless one is asked for: the simulator's options, orvalo-sim and the
// program's --simulate alike.
inline constexpr const char* DefaultTube = TubeTable[0].strName;
