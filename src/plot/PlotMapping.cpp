#include "PlotMapping.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>

int16_t PlotScale(double v, double lo, double hi)
{
    if (v <= lo)
        return 0;
    if (v >= hi)
        return 100;
    // lo < v < hi: the quotient lies strictly between 0 and 100 for finite ends. Ranges too
    // wide for a double, or a value that is not a number, fall back to the edges.
    const double dblQ = (v - lo) * 100 / (hi - lo);
    if (!(dblQ > 0))
        return 0;
    if (dblQ >= 100)
        return 100;
    return static_cast<int16_t>(RoundHalfEven(dblQ));
}

double PlotPosition(double v, double lo, double hi)
{
    if (!(v > lo))
        return 0;
    if (v >= hi)
        return 100;
    const double dblQ = (v - lo) * 100 / (hi - lo);
    return dblQ > 0 ? std::min(dblQ, 100.0) : 0.0;
}

double TableValue(const MeasMatrix& matrix, int intRow, int intCol)
{
    if (intRow < 0 || intRow >= MeasMatrix::Rows || intCol < 0 || intCol >= MeasMatrix::Cols)
        return 0;
    return matrix(intRow, intCol);
}

namespace
{
// Element (i, intCol) of a table on the axis lo .. hi. A row or column outside the table maps
// to the lower edge without reading anything.
int16_t ScaleCell(const MeasMatrix& matrix, int i, int intCol, double lo, double hi)
{
    if (i < 0 || i >= MeasMatrix::Rows || intCol < 0 || intCol >= MeasMatrix::Cols)
        return 0;
    return PlotScale(matrix(i, intCol), lo, hi);
}
} // namespace

int16_t intXscale(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrix, i, st.axes.intXcol, st.axes.dblXmin, st.axes.dblXmax);
}

int16_t intIascale(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrix, i, ColIa, st.axes.dblYmin, st.axes.dblYmax);
}

int16_t intIsscale(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrix, i, ColIs, st.axes.dblYmin, st.axes.dblYmax);
}

int16_t intIascaleS(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrixStored, i, ColIa, st.axes.dblYmin, st.axes.dblYmax);
}

int16_t intIsscaleS(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrixStored, i, ColIs, st.axes.dblYmin, st.axes.dblYmax);
}

int16_t intXscaleS(const PlotState& st, int i)
{
    return ScaleCell(st.tables.dblMatrixStored, i, st.axes.intXcol, st.axes.dblXmin,
                     st.axes.dblXmax);
}
