#pragma once

#include "PlotState.h"
#include "Surface.h"

// Paints the whole plot from scratch: frame, ticks, titles, labels, grid, keys, title, curve
// labels, current curves and, when recalled, the stored curves; the grid, the currents, the
// markers and the stepping variable's name as st.options say. Leaves the surface with
// foreground black, line style solid and font "MS Sans Serif" at the size it had before.
void DrawPicture(const PlotState& st, Surface& surface);

// The user coordinates DrawPicture scales the surface to, the same on both axes: the plot's
// 0..100 units with a margin for ticks, titles and labels.
inline constexpr double PictureUnitLow = -20;
inline constexpr double PictureUnitHigh = 120;

// Colour of curve k (1 for the first curve of a table): black, red, green, blue, cyan,
// magenta, yellow, red, green, blue; orange from the eleventh on. A QRgb; the documented name
// (lng for the 32-bit colour value of the original), kept on purpose.
QRgb lngCurveColor(int k);

// Calls onCurve(k, intFirstRow, intLastRow) for each curve of the table in order: a curve is a
// maximal run of consecutive rows from row 0 with the same rounded curve number of at least 1;
// the first row whose rounded curve number is below 1 ends the last curve.
template <typename F> void ForEachCurve(const MeasMatrix& matrix, F&& onCurve)
{
    int k = 0;
    int intFirst = 0;
    while (intFirst < MeasMatrix::Rows) {
        const int intCurve = matrix.Curve(intFirst);
        if (intCurve < 1)
            return;
        int intLast = intFirst;
        while (intLast + 1 < MeasMatrix::Rows && matrix.Curve(intLast + 1) == intCurve)
            ++intLast;
        onCurve(++k, intFirst, intLast);
        intFirst = intLast + 1;
    }
}
