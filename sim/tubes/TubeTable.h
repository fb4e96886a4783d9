#pragma once

// The tubes the simulated instrument knows, with Koren's published model parameters. Plain
// data without dependencies, so that the program's launcher can list the tubes too.

#include <array>

struct TubeParams {
    const char* strName;
    bool blnPentode;
    double dblMu, dblEx, dblKg1, dblKg2, dblKp, dblKvb;
    double dblVfRated; // heater voltage for full emission
};

// The default first: the 12AU7, whose grid curve at Va 200 V rises through the first
// measurement type's default axes (Vg -10..0 V, 0..10 mA), where a power tube would only run
// along the top edge. Heaters at 6.3 V (the 12AX7 and 12AU7 with both halves in parallel).
inline constexpr std::array<TubeParams, 4> TubeTable = {{
    {"12AU7", false, 21.5, 1.3, 1180.0, 0.0, 84.0, 300.0, 6.3},
    {"EL34", true, 11.0, 1.35, 650.0, 4200.0, 60.0, 24.0, 6.3},
    {"6L6GC", true, 8.7, 1.35, 1460.0, 4500.0, 48.0, 12.0, 6.3},
    {"12AX7", false, 100.0, 1.4, 1060.0, 0.0, 600.0, 300.0, 6.3},
}};

// The tube in the socket unless one is asked for: the simulator's options, orvalo-sim and the
// program's --simulate alike.
inline constexpr const char* DefaultTube = TubeTable[0].strName;
