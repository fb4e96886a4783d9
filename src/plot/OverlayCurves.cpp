#include "OverlayCurves.h"

#include "DrawPicture.h"
#include "PlotMapping.h"

void DrawOverlayCurves(const AppState& st, Surface& surface,
                       const std::vector<OverlayCurve>& curves, bool blnIa, bool blnIs)
{
    surface.SetLineStyle(LineStyle::Dash);
    for (const OverlayCurve& curve : curves) {
        surface.SetForeColor(lngCurveColor(curve.intCurve));
        for (size_t i = 1; i < curve.points.size(); ++i) {
            const OverlayPoint& a = curve.points[i - 1];
            const OverlayPoint& b = curve.points[i];
            const double x1 = PlotPosition(a.dblX, st.axes.dblXmin, st.axes.dblXmax);
            const double x2 = PlotPosition(b.dblX, st.axes.dblXmin, st.axes.dblXmax);
            if (blnIa)
                surface.Line(x1, PlotPosition(a.dblIa, st.axes.dblYmin, st.axes.dblYmax), x2,
                             PlotPosition(b.dblIa, st.axes.dblYmin, st.axes.dblYmax));
            if (blnIs && curve.blnScreen)
                surface.Line(x1, PlotPosition(a.dblIs, st.axes.dblYmin, st.axes.dblYmax), x2,
                             PlotPosition(b.dblIs, st.axes.dblYmin, st.axes.dblYmax));
        }
    }
    surface.SetForeColor(PlotColor::Black);
    surface.SetLineStyle(LineStyle::Solid);
}
