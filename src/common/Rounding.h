#pragma once

#include <cstdint>
#include <optional>

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> -0).
double RoundHalfEven(double dblValue);

// Nearest 16-bit integer, halves to even; nothing when the value is not finite or its
// rounded value lies outside -32768..32767 (never wraps).
std::optional<int16_t> ToInt16(double dblValue);

// Nearest int, halves to even, for values known to be small (curve numbers, plot units).
// Out-of-range or non-finite values saturate at the int limits.
int RoundToInt(double dblValue);

// Rounding toward minus infinity, as the instrument codes and Decimals use it.
double Int(double dblValue);
