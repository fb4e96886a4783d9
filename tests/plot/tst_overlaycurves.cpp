// Curves drawn over the plot: dashed segments in the measured curve's colour on the plot's
// axes, Ia and Is as asked, pinned to the edges, and the surface left as DrawPicture leaves it.
#include "DrawPicture.h"
#include "OverlayCurves.h"
#include "PowerHyperbola.h"
#include "RecordingSurface.h"

#include <QTest>
#include <cmath>

class TstOverlayCurves : public QObject
{
    Q_OBJECT
private slots:
    void dashedOnThePlotAxes();
    void powerHyperbola_data();
    void powerHyperbola();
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

// Ia = Pa / Va on an Ia(Va) plot: every point on the curve, inside both axes, from where it
// enters at the top (or the left edge) to where it leaves at the right (or the bottom); none on
// other plots, without a limit, or when it passes outside the plot.
void TstOverlayCurves::powerHyperbola_data()
{
    QTest::addColumn<int>("intXcol");
    QTest::addColumn<double>("dblYmin");
    QTest::addColumn<double>("dblYmax");
    QTest::addColumn<double>("dblWatts");
    QTest::addColumn<double>("dblVaFrom"); // 0: no hyperbola
    QTest::addColumn<double>("dblVaTo");
    // Axes Va 0..400 V.
    QTest::newRow("25 W enters at the top") << int(ColVa) << 0.0 << 250.0 << 25.0 << 100.0 << 400.0;
    QTest::newRow("2 W enters at the left edge")
        << int(ColVa) << 0.0 << 50.0 << 2.0 << 40.0 << 400.0;
    QTest::newRow("leaves at the bottom") << int(ColVa) << 100.0 << 250.0 << 25.0 << 100.0 << 250.0;
    QTest::newRow("above the whole plot") << int(ColVa) << 0.0 << 10.0 << 25.0 << 0.0 << 0.0;
    QTest::newRow("no limit") << int(ColVa) << 0.0 << 250.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("grid voltage on X") << int(ColVg) << 0.0 << 250.0 << 25.0 << 0.0 << 0.0;
}

void TstOverlayCurves::powerHyperbola()
{
    QFETCH(int, intXcol);
    QFETCH(double, dblYmin);
    QFETCH(double, dblYmax);
    QFETCH(double, dblWatts);
    QFETCH(double, dblVaFrom);
    QFETCH(double, dblVaTo);
    AxisState axes;
    axes.intXcol = static_cast<int16_t>(intXcol);
    axes.dblXmin = intXcol == ColVa ? 0 : -60;
    axes.dblXmax = intXcol == ColVa ? 400 : 0;
    axes.dblYmin = dblYmin;
    axes.dblYmax = dblYmax;
    const std::vector<OverlayPoint> points = PowerHyperbola(axes, dblWatts);
    RecordingSurface surface;
    surface.Clear();
    DrawPowerHyperbola(axes, surface, dblWatts);
    const auto lines = surface.Of(RecordingSurface::OpKind::Line);
    if (dblVaFrom == 0) {
        QVERIFY(points.empty());
        QVERIFY(lines.empty());
        return;
    }
    QVERIFY(points.size() > 30);
    QCOMPARE(points.front().dblX, dblVaFrom);
    QCOMPARE(points.back().dblX, dblVaTo);
    for (size_t i = 0; i < points.size(); ++i) {
        QVERIFY(std::fabs(points[i].dblX * points[i].dblIa - dblWatts * 1000) < 1e-6);
        QVERIFY(points[i].dblIa >= dblYmin - 1e-9 && points[i].dblIa <= dblYmax + 1e-9);
        if (i > 0)
            QVERIFY(points[i].dblX > points[i - 1].dblX);
    }
    QCOMPARE(lines.size(), points.size() - 1);
    for (const auto& line : lines) {
        QCOMPARE(line.state.lineStyle, LineStyle::Dash);
        QCOMPARE(line.Color(), HyperbolaColor);
    }
    QCOMPARE(lines.front().x1, dblVaFrom / 4);
    QCOMPARE(surface.State().rgbFore, PlotColor::Black);
    QCOMPARE(surface.State().lineStyle, LineStyle::Solid);
}

QTEST_APPLESS_MAIN(TstOverlayCurves)
#include "tst_overlaycurves.moc"
