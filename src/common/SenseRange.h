#pragma once

// The current-sense converters and their ranges, the one statement the result decoder
// (src/link) and the readers of files (src/analysis) share. Qt-free.
//
// Each current is read from two 10-bit sense readings, 0 to 1023 codes of 5 V / 1024 behind
// the 1500 : 3920 divider, as (V1 - 0.5 x V2) / R, R the sense resistance of the range.

inline constexpr double SenseCodeMax = 1023;

// Sense resistances, ohms: [0] the low range, [1] the high range ("Ia > 20 mA", "Is > 5 mA").
inline constexpr double AnodeSenseOhms[2] = {296.1, 22.1};
inline constexpr double ScreenSenseOhms[2] = {1331.0, 121.0};

// The largest current a range reads, mA (V1 at the top, V2 at 0); the smallest is minus half
// of it (V1 at 0, V2 at the top).
constexpr double SenseFullScaleMa(double dblOhms)
{
    return SenseCodeMax * (5.0 / 1024.0) * (5420.0 / 3920.0) / dblOhms * 1000.0;
}
