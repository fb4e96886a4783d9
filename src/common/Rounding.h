#pragma once

// Header-only and Qt-free, so that the analysis reads the table's curve numbers as the rest of
// the program does.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> -0).
inline double RoundHalfEven(double dblValue)
{
    // std::nearbyint honours the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; force it for this call.
    const int intMode = std::fegetround();
    if (intMode != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double dblResult = std::nearbyint(dblValue);
    if (intMode != FE_TONEAREST)
        std::fesetround(intMode);
    return dblResult;
}

// Nearest 16-bit integer, halves to even; nothing when the value is not finite or its
// rounded value lies outside -32768..32767 (never wraps).
inline std::optional<int16_t> ToInt16(double dblValue)
{
    if (!std::isfinite(dblValue))
        return std::nullopt;
    const double dblRounded = RoundHalfEven(dblValue);
    if (dblRounded < -32768.0 || dblRounded > 32767.0)
        return std::nullopt;
    return static_cast<int16_t>(dblRounded);
}

// Nearest int, halves to even, for values known to be small (curve numbers, plot units).
// Out-of-range or non-finite values saturate at the int limits.
inline int RoundToInt(double dblValue)
{
    if (std::isnan(dblValue))
        return 0;
    const double dblRounded = RoundHalfEven(dblValue);
    if (dblRounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (dblRounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(dblRounded);
}

// Rounding toward minus infinity, as the instrument codes and Decimals use it.
inline double Int(double dblValue)
{
    return std::floor(dblValue);
}
