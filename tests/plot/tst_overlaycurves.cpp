// Curves drawn over the plot: dashed segments in the measured curve's colour on the plot's
// axes, Ia and Is as asked, pinned to the edges, and the surface left as DrawPicture leaves it.
#include "DrawPicture.h"
#include "OverlayCurves.h"
#include "RecordingSurface.h"

#include <QTest>

class TstOverlayCurves : public QObject
{
    Q_OBJECT
private slots:
    void dashedOnThePlotAxes();
};

void TstOverlayCurves::dashedOnThePlotAxes()
{
    AppState st;
    st.axes.dblXmin = 0;
    st.axes.dblXmax = 400;
    st.axes.dblYmin = 0;
    st.axes.dblYmax = 50;
    const std::vector<OverlayCurve> curves = {
        {1, true, {{0, 0, 1}, {100, 10, 2}, {200, 25, 3}}},
        {3, true, {{100, 40, 1}, {500, 80, 2}}}, // beyond both axes' upper ends
        {4, false, {{0, 0, 0}, {100, 10, 0}}},   // no screen current: Ia only
    };
    for (bool blnIs : {false, true}) {
        RecordingSurface surface;
        surface.SetForeColor(PlotColor::Red);
        surface.Clear();
        DrawOverlayCurves(st.axes, surface, curves, true, blnIs);
        const auto lines = surface.Of(RecordingSurface::OpKind::Line);
        QCOMPARE(int(lines.size()), blnIs ? 7 : 4);
        for (const auto& line : lines)
            QCOMPARE(line.state.lineStyle, LineStyle::Dash);
        QCOMPARE(lines[0].Color(), lngCurveColor(1));
        QCOMPARE(lines.back().Color(), lngCurveColor(4));
        QCOMPARE(lines[blnIs ? 5 : 2].Color(), lngCurveColor(3));
        // Ia of the first segment: (0 V, 0 mA) to (100 V, 10 mA) is 0,0 to 25,20.
        QCOMPARE(lines[0].x1, 0.0);
        QCOMPARE(lines[0].x2, 25.0);
        QCOMPARE(lines[0].y2, 20.0);
        // The next Ia segment ends at 50 V 25 mA: 50 units across, 50 up, not rounded.
        const auto& second = lines[blnIs ? 2 : 1];
        QCOMPARE(second.x2, 50.0);
        QCOMPARE(second.y2, 50.0);
        if (blnIs)
            QCOMPARE(lines[1].y2, 4.0); // Is 2 mA
        const auto& pinned = blnIs ? lines[4] : lines[2];
        QCOMPARE(pinned.x2, 100.0);
        QCOMPARE(pinned.y2, 100.0);
        QCOMPARE(surface.State().rgbFore, PlotColor::Black);
        QCOMPARE(surface.State().lineStyle, LineStyle::Solid);
    }
}

QTEST_APPLESS_MAIN(TstOverlayCurves)
#include "tst_overlaycurves.moc"
