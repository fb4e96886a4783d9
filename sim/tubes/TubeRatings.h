#pragma once

// What each simulated tube is rated for, beside its model parameters: the anode and screen
// dissipation it may take and its heater. Plain data, as the tube table is.

#include <array>
#include <strings.h>

struct TubeRating {
    const char* strName;
    double dblPaMax;   // W, anode dissipation (both halves of a double triode in parallel)
    double dblPg2Max;  // W, screen dissipation; 0 for a triode
    double dblVfRated; // V, heater
    double dblIfRated; // A, heater current at dblVfRated, hot
};

inline constexpr std::array<TubeRating, 4> TubeRatings = {{
    {"12AU7", 5.5, 0.0, 6.3, 0.3},
    {"EL34", 25.0, 8.0, 6.3, 1.5},
    {"6L6GC", 30.0, 5.0, 6.3, 0.9},
    {"12AX7", 2.0, 0.0, 6.3, 0.3},
}};

// The rating of the tube of that name (case-insensitive); nullptr when none is known.
inline const TubeRating* FindRating(const char* strName)
{
    for (const TubeRating& rating : TubeRatings)
        if (strName && ::strcasecmp(rating.strName, strName) == 0)
            return &rating;
    return nullptr;
}
