/*
 * Draws straight lines and marks over a plot in axis units. Segments are clipped before
 * PlotPosition maps them, because pinning an outside end to the edge would change the slope. Marks
 * cannot be cut, so one whose centre lies outside the axes is dropped.
 */
#include "OverlayLines.h"

#include "PlotMapping.h"

#include <cmath>

bool ClipToAxes(const AxisState& axes, OverlaySegment& s)
{
    // Liang and Barsky: the segment's parameter range inside each pair of edges.
    const double dx = s.dblX2 - s.dblX1, dy = s.dblY2 - s.dblY1;
    // t0 and t1 bound the visible part. With X from 0 to 400 and a segment from -100 to 300, the
    // left edge gives t = -100 / -400 = 0.25, so drawing starts at X = 0.
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.dblX1 - axes.dblXmin, axes.dblXmax - s.dblX1, s.dblY1 - axes.dblYmin,
                         axes.dblYmax - s.dblY1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // Parallel to this pair of edges: a negative q means wholly outside, zero means on the
            // edge and is kept.
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double x1 = s.dblX1, y1 = s.dblY1;
    s.dblX1 = x1 + t0 * dx;
    s.dblY1 = y1 + t0 * dy;
    s.dblX2 = x1 + t1 * dx;
    s.dblY2 = y1 + t1 * dy;
    // A NaN coordinate passes the comparisons above and is rejected here.
    return std::isfinite(s.dblX1) && std::isfinite(s.dblY2);
}

void DrawOverlayLines(const AxisState& axes, Surface& surface, const OverlayLines& lines)
{
    auto x = [&](double v) { return PlotPosition(v, axes.dblXmin, axes.dblXmax); };
    auto y = [&](double v) { return PlotPosition(v, axes.dblYmin, axes.dblYmax); };
    // Taken by value, since clipping changes the segment and the caller's lines are const.
    for (OverlaySegment s : lines.segments) {
        if (!ClipToAxes(axes, s))
            continue;
        surface.SetLineStyle(s.style);
        surface.Line(x(s.dblX1), y(s.dblY1), x(s.dblX2), y(s.dblY2), s.rgb);
    }
    surface.SetLineStyle(LineStyle::Solid);
    surface.SetFillStyle(FillStyle::Solid);
    for (const OverlayMark& m : lines.marks) {
        if (m.dblX < axes.dblXmin || m.dblX > axes.dblXmax || m.dblY < axes.dblYmin ||
            m.dblY > axes.dblYmax)
            continue;
        surface.SetForeColor(m.rgb);
        surface.SetFillColor(m.rgb);
        surface.Circle(x(m.dblX), y(m.dblY), 1.0);
    }
    surface.SetForeColor(PlotColor::Black);
    surface.SetFillColor(PlotColor::Black);
    surface.SetFillStyle(FillStyle::Transparent);
}
