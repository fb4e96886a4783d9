/*
 * Draws dashed polylines by mapping axis values to plot units with PlotPosition and joining
 * neighbouring points. It relies on the scale already set on the surface and resets only the
 * colour and line style afterwards.
 */
#include "OverlayCurves.h"

#include "DrawPicture.h"
#include "PlotMapping.h"

void DrawOverlayCurves(const AxisState& axes, Surface& surface,
                       const std::vector<OverlayCurve>& curves, bool blnIa, bool blnIs)
{
    surface.SetLineStyle(LineStyle::Dash);
    for (const OverlayCurve& curve : curves) {
        surface.SetForeColor(lngCurveColor(curve.intCurve));
        // Starting at 1 pairs each point with its predecessor, so three points give two segments,
        // and an empty or single-point curve draws nothing.
        for (size_t i = 1; i < curve.points.size(); ++i) {
            const OverlayPoint& a = curve.points[i - 1];
            const OverlayPoint& b = curve.points[i];
            const double x1 = PlotPosition(a.dblX, axes.dblXmin, axes.dblXmax);
            const double x2 = PlotPosition(b.dblX, axes.dblXmin, axes.dblXmax);
            if (blnIa)
                surface.Line(x1, PlotPosition(a.dblIa, axes.dblYmin, axes.dblYmax), x2,
                             PlotPosition(b.dblIa, axes.dblYmin, axes.dblYmax));
            // The flag for the whole plot and the curve's own flag must both be set.
            if (blnIs && curve.blnScreen)
                surface.Line(x1, PlotPosition(a.dblIs, axes.dblYmin, axes.dblYmax), x2,
                             PlotPosition(b.dblIs, axes.dblYmin, axes.dblYmax));
        }
    }
    surface.SetForeColor(PlotColor::Black);
    surface.SetLineStyle(LineStyle::Solid);
}
