#pragma once

#include "Rounding.h"

#include <array>
#include <cassert>

// Columns of the measurement table.
enum MeasCol : int {
    ColCurve = 0, // -n pending point of curve n, +n measured, 0 end of table
    ColIa = 1,    // mA
    ColIs = 2,    // mA
    ColVf = 3,    // V
    ColVg = 4,    // V
    ColVs = 5,    // V
    ColVa = 6,    // V
};

// The measurement table: 201 rows by 7 columns of double, stored column by column
// (row r, column c is value r + 201 * c). Row 200 always ends the table.
class MeasMatrix
{
public:
    static constexpr int Rows = 201;
    static constexpr int Cols = 7;
    static constexpr int MaxPoints = 200;

    double& operator()(int intRow, int intCol)
    {
        assert(InRange(intRow, intCol));
        return dblValues[intRow + Rows * intCol];
    }
    double operator()(int intRow, int intCol) const
    {
        assert(InRange(intRow, intCol));
        return dblValues[intRow + Rows * intCol];
    }

    // Curve column of a row rounded to a whole number, halves to even.
    int Curve(int intRow) const { return RoundToInt((*this)(intRow, ColCurve)); }

    const std::array<double, Rows * Cols>& Values() const { return dblValues; }

    bool operator==(const MeasMatrix&) const = default;

private:
    static constexpr bool InRange(int r, int c) { return r >= 0 && r < Rows && c >= 0 && c < Cols; }
    std::array<double, Rows * Cols> dblValues{};
};
