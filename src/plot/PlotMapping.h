#pragma once

#include "PlotState.h"

#include <cstdint>

// Plot coordinates 0..100 of row i: 0 at or below the axis's lower end, 100 at or above its
// upper end, otherwise (v - lo) * 100 / (hi - lo) rounded half to even. A row or column outside
// the table, or a value that is not a number, gives 0.
int16_t intXscale(const PlotState& st, int i);
int16_t intIascale(const PlotState& st, int i);
int16_t intIsscale(const PlotState& st, int i);
int16_t intIascaleS(const PlotState& st, int i);
int16_t intIsscaleS(const PlotState& st, int i);
// Horizontal position of a stored point, from the stored table's own column intXcol.
int16_t intXscaleS(const PlotState& st, int i);

// The mapping shared by all six: value v on the axis lo .. hi.
int16_t PlotScale(double v, double lo, double hi);
// The same mapping without the rounding to whole units, for curves drawn over the plot
// (OverlayCurves): 0 at or below lo, 100 at or above hi.
double PlotPosition(double v, double lo, double hi);

// Element (row, column) of a table; 0 for a row or column outside it.
double TableValue(const MeasMatrix& matrix, int intRow, int intCol);
