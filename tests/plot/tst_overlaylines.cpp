// Straight lines over the plot (a stage's load lines): cut where they leave the axes so that
// their slope stays their own, never pinned; marks only inside; the surface left as
// DrawPicture leaves it.
#include "OverlayLines.h"
#include "RecordingSurface.h"

#include <QTest>

class TstOverlayLines : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before clippedToTheAxes, then runs that test once for each row added
    // here.
    void clippedToTheAxes_data();
    void clippedToTheAxes();
    void drawnInTheirColours();
};

void TstOverlayLines::clippedToTheAxes_data()
{
    // Axes Va 100..400 V, Ia 0..5 mA.
    QTest::addColumn<QList<double>>("segment");  // x1, y1, x2, y2
    QTest::addColumn<QList<double>>("expected"); // empty: nothing inside
    QTest::newRow("inside") << QList<double>{150, 1, 300, 4} << QList<double>{150, 1, 300, 4};
    // The line falls 0.02 mA per volt. At 100 V it is still at 6 mA, above the plot, so the top
    // edge cuts it, at (8 - 5) / 0.02 = 150 V.
    QTest::newRow("load line from Va = 0 to B+")
        << QList<double>{0, 8, 400, 0} << QList<double>{150, 5, 400, 0};
    // At 100 V this one is at 4 - 0.01 * 100 = 3 mA, within the Y axis, so the left edge makes the
    // cut.
    QTest::newRow("leaves through the left edge")
        << QList<double>{0, 4, 400, 0} << QList<double>{100, 3, 400, 0};
    QTest::newRow("beyond the right edge")
        << QList<double>{200, 2, 600, 0} << QList<double>{200, 2, 400, 1};
    // It has only come down to 6 mA at 400 V, still over the 5 mA limit, although its X range
    // overlaps the axis.
    QTest::newRow("above the plot") << QList<double>{0, 20, 400, 6} << QList<double>{};
    // x2 - x1 is zero here, so no slope can be formed from the ends.
    QTest::newRow("vertical, outside") << QList<double>{50, 0, 50, 5} << QList<double>{};
}

void TstOverlayLines::clippedToTheAxes()
{
    QFETCH(QList<double>, segment);
    QFETCH(QList<double>, expected);
    AxisState axes;
    axes.dblXmin = 100;
    axes.dblXmax = 400;
    axes.dblYmin = 0;
    axes.dblYmax = 5;
    OverlaySegment s{segment[0], segment[1], segment[2], segment[3]};
    // The return value tells whether anything is left; the ends of s are moved in place, so s is
    // read back below.
    QCOMPARE(ClipToAxes(axes, s), !expected.isEmpty());
    // An empty list has no elements to compare with, so the loop below must not be reached.
    if (expected.isEmpty())
        return;
    const QList<double> got{s.dblX1, s.dblY1, s.dblX2, s.dblY2};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::fabs(got[i] - expected[i]) < 1e-9,
                 qPrintable(QString("%1 where %2 is expected").arg(got[i]).arg(expected[i])));
}

void TstOverlayLines::drawnInTheirColours()
{
    AxisState axes;
    axes.dblXmin = 0;
    axes.dblXmax = 400;
    axes.dblYmin = 0;
    axes.dblYmax = 10;
    OverlayLines lines;
    lines.segments.push_back({0, 5, 400, 0, 0xFF006080, LineStyle::Solid});
    lines.segments.push_back({0, 20, 100, 15, 0xFFA04000, LineStyle::Dash}); // above the plot
    // The upper end lies exactly on the top edge, which still counts as inside.
    lines.segments.push_back({0, 10, 200, 0, 0xFFA04000, LineStyle::Dash});
    lines.marks.push_back({200, 2.5, 0xFF000000});
    lines.marks.push_back({500, 2.5, 0xFF000000}); // beyond the right edge
    RecordingSurface surface;
    surface.Clear();
    DrawOverlayLines(axes, surface, lines);
    const auto drawn = surface.Of(RecordingSurface::OpKind::Line);
    // The second segment leaves no operation behind, so drawn[1] is the third one.
    QCOMPARE(int(drawn.size()), 2);
    QCOMPARE(drawn[0].Color(), QRgb(0xFF006080));
    QCOMPARE(drawn[0].state.lineStyle, LineStyle::Solid);
    QCOMPARE(drawn[0].x1, 0.0);
    // 5 of 10 mA is 50 units up: each axis spans 0..100 plot units whatever its range.
    QCOMPARE(drawn[0].y1, 50.0);
    QCOMPARE(drawn[0].x2, 100.0);
    QCOMPARE(drawn[0].y2, 0.0);
    QCOMPARE(drawn[1].state.lineStyle, LineStyle::Dash);
    const auto circles = surface.Of(RecordingSurface::OpKind::Circle);
    QCOMPARE(int(circles.size()), 1);
    QCOMPARE(circles[0].x1, 50.0);
    QCOMPARE(circles[0].y1, 25.0);
    QCOMPARE(circles[0].state.fillStyle, FillStyle::Solid);
    QCOMPARE(surface.State().rgbFore, PlotColor::Black);
    QCOMPARE(surface.State().rgbFill, PlotColor::Black);
    QCOMPARE(surface.State().lineStyle, LineStyle::Solid);
    // The mark was filled solid, so this shows that the fill style is put back as well.
    QCOMPARE(surface.State().fillStyle, FillStyle::Transparent);
}

QTEST_APPLESS_MAIN(TstOverlayLines)
#include "tst_overlaylines.moc"
