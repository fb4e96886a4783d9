#include "PowerHyperbola.h"

#include "MeasMatrix.h"
#include "PlotMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int Segments = 64;
} // namespace

bool PlotsAnodeVoltage(const AxisState& axes)
{
    return axes.intXcol == ColVa;
}

std::vector<OverlayPoint> PowerHyperbola(const AxisState& axes, double dblWatts)
{
    std::vector<OverlayPoint> points;
    if (!PlotsAnodeVoltage(axes) || !(dblWatts > 0) || !(axes.dblYmax > 0))
        return points;
    const double dblMilliwatts = dblWatts * 1000.0;
    // Where the hyperbola enters through the top of the plot and leaves through its bottom.
    double dblVaFrom = std::max(axes.dblXmin, dblMilliwatts / axes.dblYmax);
    double dblVaTo = axes.dblXmax;
    if (axes.dblYmin > 0)
        dblVaTo = std::min(dblVaTo, dblMilliwatts / axes.dblYmin);
    if (!(dblVaFrom > 0) || !(dblVaTo > dblVaFrom))
        return points;
    // Geometric steps: as close where the curve bends most as where it is nearly flat.
    const double dblRatio = std::pow(dblVaTo / dblVaFrom, 1.0 / Segments);
    points.reserve(Segments + 1);
    for (int k = 0; k <= Segments; ++k) {
        const double dblVa = k == Segments ? dblVaTo : dblVaFrom * std::pow(dblRatio, k);
        points.push_back({dblVa, dblMilliwatts / dblVa, 0});
    }
    return points;
}

void DrawPowerHyperbola(const AxisState& axes, Surface& surface, double dblWatts)
{
    const std::vector<OverlayPoint> points = PowerHyperbola(axes, dblWatts);
    if (points.empty())
        return;
    surface.SetLineStyle(LineStyle::Dash);
    surface.SetForeColor(HyperbolaColor);
    for (size_t i = 1; i < points.size(); ++i)
        surface.Line(PlotPosition(points[i - 1].dblX, axes.dblXmin, axes.dblXmax),
                     PlotPosition(points[i - 1].dblIa, axes.dblYmin, axes.dblYmax),
                     PlotPosition(points[i].dblX, axes.dblXmin, axes.dblXmax),
                     PlotPosition(points[i].dblIa, axes.dblYmin, axes.dblYmax));
    surface.SetForeColor(PlotColor::Black);
    surface.SetLineStyle(LineStyle::Solid);
}
