// What a plot of many families shows, read without a window: the lines with their gaps, the
// autoscale ranges, the points beyond the axes, the cursor's reading, the power hyperbola,
// the family colours and names.
#include "PlotFamilies.h"

#include <QtTest>
#include <cmath>

namespace
{
// Curves of (swept, Ia, Is) points; the stepped values 1, 2, 3, ...
CurveFamily Family(Electrode swept, const std::vector<std::vector<std::array<double, 3>>>& curves)
{
    CurveFamily f;
    f.swept = swept;
    f.stepped = swept == Electrode::Vg ? Electrode::Va : Electrode::Vg;
    double dblStep = 1;
    for (const auto& pts : curves) {
        Curve c;
        c.dblStep = dblStep++;
        for (const auto& [x, ia, is] : pts) {
            CurvePoint p;
            p.dblVa = swept == Electrode::Vg ? 250 : x;
            p.dblVg = swept == Electrode::Vg ? x : -2;
            p.dblVf = swept == Electrode::Vf ? x : 6.3;
            p.dblIa = ia;
            p.dblIs = is;
            c.points.push_back(p);
        }
        f.curves.push_back(c);
    }
    return f;
}

const PlotRanges Fallback{{0, 300}, {0, 200}};
} // namespace

Q_DECLARE_METATYPE(CurveFamily)
Q_DECLARE_METATYPE(PlotRanges)

class TstPlotFamilies : public QObject
{
    Q_OBJECT

private slots:
    // Curves follow one another with one gap between two, none before the first or after
    // the last; empty curves leave no gap of their own.
    void SeriesWithGaps()
    {
        const CurveFamily f =
            Family(Electrode::Va,
                   {{{0, 1, 0.1}, {100, 2, 0.2}}, {}, {{0, 3, 0.3}, {100, 4, 0.4}, {200, 5, 0.5}}});
        const PlotSeries ia = SeriesOf(f, CurrentKind::Ia);
        QCOMPARE(ia.dblX.size(), size_t(6));
        QCOMPARE(ia.dblY.size(), size_t(6));
        QVERIFY(std::isnan(ia.dblX[2]) && std::isnan(ia.dblY[2]));
        QCOMPARE(ia.dblX[3], 0.0);
        QCOMPARE(ia.dblY[5], 5.0);
        const PlotSeries is = SeriesOf(f, CurrentKind::Is);
        QCOMPARE(is.dblY[4], 0.4);
        QCOMPARE(SeriesOf(CurveFamily(), CurrentKind::Ia).dblX.size(), size_t(0));
    }

    void NiceSteps_data()
    {
        QTest::addColumn<double>("dblSpan");
        QTest::addColumn<double>("dblStep");
        QTest::newRow("none") << 0.0 << 1.0;
        QTest::newRow("negative") << -5.0 << 1.0;
        QTest::newRow("10") << 10.0 << 1.0;
        QTest::newRow("20 exactly") << 20.0 << 2.0;
        QTest::newRow("35") << 35.0 << 5.0;
        QTest::newRow("232") << 232.0 << 50.0;
        QTest::newRow("400") << 400.0 << 50.0;
        QTest::newRow("0.3") << 0.3 << 0.05;
        QTest::newRow("60") << 60.0 << 10.0;
    }
    void NiceSteps()
    {
        QFETCH(double, dblSpan);
        QFETCH(double, dblStep);
        QCOMPARE(NiceStep(dblSpan), dblStep);
    }

    // What is drawn decides: hidden currents do not count, the current axis starts at 0
    // unless a current is negative, and the ends round out to whole steps.
    void Autoscale_data()
    {
        QTest::addColumn<CurveFamily>("family");
        QTest::addColumn<bool>("blnIa");
        QTest::addColumn<bool>("blnIs");
        QTest::addColumn<PlotRanges>("ranges");
        const CurveFamily pentode =
            Family(Electrode::Va, {{{20, 40, 12}, {400, 232, 30}}, {{20, 10, 4}, {400, 120, 9}}});
        QTest::newRow("above the main axis")
            << pentode << true << true << PlotRanges{{0, 400}, {0, 250}};
        QTest::newRow("Is alone") << pentode << false << true << PlotRanges{{0, 400}, {0, 30}};
        QTest::newRow("grid sweep") << Family(Electrode::Vg, {{{-3, 0.1, 0}, {0, 5, 0}}}) << true
                                    << true << PlotRanges{{-3, 0}, {0, 5}};
        QTest::newRow("negative current") << Family(Electrode::Va, {{{0, -0.2, 0}, {100, 3, 0}}})
                                          << true << true << PlotRanges{{0, 100}, {-0.5, 3}};
        QTest::newRow("one point") << Family(Electrode::Va, {{{100, 2, 0}}}) << true << true
                                   << PlotRanges{{95, 105}, {0, 2}};
        QTest::newRow("one point at 0 V") << Family(Electrode::Vg, {{{0, 2, 0}}}) << true << true
                                          << PlotRanges{{-0.5, 0.5}, {0, 2}};
        QTest::newRow("one point near 0 V") << Family(Electrode::Vg, {{{-0.2, 2, 0}}}) << true
                                            << true << PlotRanges{{-0.7, 0}, {0, 2}};
        QTest::newRow("no current drawn") << pentode << false << false << Fallback;
        QTest::newRow("no points") << CurveFamily() << true << true << Fallback;
    }
    void Autoscale()
    {
        QFETCH(CurveFamily, family);
        QFETCH(bool, blnIa);
        QFETCH(bool, blnIs);
        QFETCH(PlotRanges, ranges);
        const PlotRanges got = AutoscaleRanges({{&family, blnIa, blnIs}}, Fallback);
        QCOMPARE(got.x.dblMin, ranges.x.dblMin);
        QCOMPARE(got.x.dblMax, ranges.x.dblMax);
        QCOMPARE(got.y.dblMin, ranges.y.dblMin);
        QCOMPARE(got.y.dblMax, ranges.y.dblMax);
    }

    // Several families: the ranges hold them all; a triode's Is of 0 does not count.
    void AutoscaleOverFamilies()
    {
        const CurveFamily a = Family(Electrode::Va, {{{50, 1, 0}, {150, 8, 0}}});
        const CurveFamily b = Family(Electrode::Va, {{{100, 3, 0}, {300, 17, 0}}});
        const PlotRanges r = AutoscaleRanges({{&a, true, true}, {&b, true, true}}, Fallback);
        QCOMPARE(r, (PlotRanges{{50, 300}, {0, 18}}));
        const std::optional<PlotRanges> data = DataRanges({{&a, true, true}, {&b, true, true}});
        QVERIFY(data);
        QCOMPARE(*data, (PlotRanges{{50, 300}, {1, 17}}));
    }

    // The points cut at the edge are counted, with the highest current above the axis: the
    // file holding 232 mA on a 200 mA axis says so.
    void Beyond()
    {
        const CurveFamily f = Family(Electrode::Va, {{{-10, 5, 0},
                                                      {100, 150, 0},
                                                      {200, 232, 0},
                                                      {300, 210, 0},
                                                      {500, 20, 0},
                                                      {250, -1, 0}}});
        const ::Beyond b = PointsBeyond({&f, true, true}, {{0, 400}, {0, 200}});
        QCOMPARE(b.intLeft, 1);
        QCOMPARE(b.intRight, 1);
        QCOMPARE(b.intAbove, 2);
        QCOMPARE(b.intBelow, 1);
        QCOMPARE(b.dblHighest, 232.0);
        QCOMPARE(b.Total(), 5);
        QCOMPARE(PointsBeyond({&f, false, true}, {{0, 400}, {0, 200}}).Total(), 0);
    }

    // The nearest point counts in pixels: 10 V and 1 mA are not alike when a pixel is 2 V
    // and 0.01 mA. The curve's value at the cursor is interpolated between the points around
    // it, whichever way the sweep ran; outside the curve there is none.
    void Readouts_data()
    {
        QTest::addColumn<double>("dblX");
        QTest::addColumn<double>("dblY");
        QTest::addColumn<int>("intCurve");
        QTest::addColumn<int>("intPoint");
        QTest::addColumn<double>("dblAtCursor"); // NaN: none
        QTest::newRow("near in pixels, far in volts") << 104.0 << 3.0 << 0 << 2 << 2.04;
        QTest::newRow("on the second curve") << 100.0 << 4.5 << 1 << 1 << 4.5;
        QTest::newRow("descending sweep") << 150.0 << 4.3 << 1 << 1 << 4.25;
        QTest::newRow("beyond the curve's span") << 210.0 << 3.0 << 0 << 2 << qQNaN();
    }
    void Readouts()
    {
        QFETCH(double, dblX);
        QFETCH(double, dblY);
        QFETCH(int, intCurve);
        QFETCH(int, intPoint);
        QFETCH(double, dblAtCursor);
        const CurveFamily f = Family(Electrode::Va, {{{0, 1, 0}, {100, 2, 0}, {200, 3, 0}},
                                                     {{200, 4, 0}, {100, 4.5, 0}, {50, 6, 0}}});
        // 2 V and 0.01 mA a pixel; read within 100 pixels.
        const std::optional<Readout> r = ReadoutAt({{&f, true, true}}, dblX, dblY, 2, 0.01, 100);
        QVERIFY(r);
        QCOMPARE(int(r->intCurve), intCurve);
        QCOMPARE(int(r->intPoint), intPoint);
        QCOMPARE(r->dblStep, double(intCurve + 1));
        QCOMPARE(r->dblX, f.curves[intCurve].points[intPoint].dblVa);
        QCOMPARE(r->dblY, f.curves[intCurve].points[intPoint].dblIa);
        if (std::isnan(dblAtCursor))
            QVERIFY(!r->dblAtCursor);
        else
            QVERIFY(r->dblAtCursor && std::fabs(*r->dblAtCursor - dblAtCursor) < 1e-9);
    }

    // Nothing near enough, no scale, or nothing drawn: no reading. Is is read where drawn.
    void ReadoutRefusals()
    {
        const CurveFamily f = Family(Electrode::Va, {{{0, 1, 0.5}, {100, 2, 7}}});
        QVERIFY(!ReadoutAt({{&f, true, true}}, 50, 50, 1, 0.1, 20));
        QVERIFY(!ReadoutAt({{&f, true, true}}, 0, 1, 0, 0.1, 20));
        QVERIFY(!ReadoutAt({{&f, false, false}}, 0, 1, 1, 0.1, 20));
        const std::optional<Readout> r = ReadoutAt({{&f, true, true}}, 100, 6.9, 1, 0.1, 20);
        QVERIFY(r);
        QCOMPARE(r->kind, CurrentKind::Is);
        QCOMPARE(r->dblY, 7.0);
    }

    // Every point lies on Ia = P / Va within the X range and below the top of the axis; the
    // ends are the range's ends or where the hyperbola enters from above.
    void Hyperbola()
    {
        const PlotSeries s = PowerHyperbola(25, {0, 500}, 300, 50);
        QCOMPARE(s.dblX.size(), size_t(50));
        QCOMPARE(s.dblX.front(), 25000.0 / 300);
        QCOMPARE(s.dblX.back(), 500.0);
        for (size_t i = 0; i < s.dblX.size(); ++i) {
            QVERIFY(std::fabs(s.dblX[i] * s.dblY[i] - 25000) < 1e-6);
            QVERIFY(s.dblY[i] <= 300 + 1e-9);
            if (i)
                QVERIFY(s.dblX[i] > s.dblX[i - 1]);
        }
        QVERIFY(PowerHyperbola(0, {0, 500}, 300, 50).dblX.empty());
        QVERIFY(PowerHyperbola(25, {-100, 50}, 300, 50).dblX.empty());
        QVERIFY(PowerHyperbola(25, {0, 500}, 300, 1).dblX.empty());
    }

    // A family keeps its colour while others come and go; a new one takes the lowest free.
    void Colours()
    {
        std::map<std::string, int> colours;
        AssignColours(colours, {"current", "stored", "file:a"});
        QCOMPARE(colours.at("current"), 0);
        QCOMPARE(colours.at("file:a"), 2);
        AssignColours(colours, {"current", "file:a", "file:b"});
        QCOMPARE(colours.size(), size_t(3));
        QCOMPARE(colours.at("file:a"), 2);
        QCOMPARE(colours.at("file:b"), 1);
        AssignColours(colours, {"file:b", "file:c", "current", "file:a"});
        QCOMPARE(colours.at("current"), 0);
        QCOMPARE(colours.at("file:c"), 3);
    }

    void Names()
    {
        QCOMPARE(KeptName("ECC83", " A7 ", "Kept 3"), std::string("ECC83 A7"));
        QCOMPARE(KeptName("", "A7", "Kept 3"), std::string("A7"));
        QCOMPARE(KeptName("EL34 ", "", "Kept 3"), std::string("EL34"));
        QCOMPARE(KeptName(" ", "", "Kept 3"), std::string("Kept 3"));
        QCOMPARE(UniqueNames({"a.ovd", "b.ovd", "a.ovd", "a.ovd"}),
                 (std::vector<std::string>{"a.ovd", "b.ovd", "a.ovd (2)", "a.ovd (3)"}));
    }

    // The first family with points decides the axis; Va and Va=Vs share it.
    void Axis()
    {
        const CurveFamily empty;
        const CurveFamily grid = Family(Electrode::Vg, {{{-1, 1, 0}}});
        const CurveFamily anode = Family(Electrode::Va, {{{100, 1, 0}}});
        QCOMPARE(AxisElectrode({&empty, &grid, &anode}), std::optional(Electrode::Vg));
        QCOMPARE(AxisElectrode({&empty}), std::nullopt);
        QVERIFY(SameAxis(Electrode::Va, Electrode::VaVs));
        QVERIFY(!SameAxis(Electrode::Va, Electrode::Vg));
    }
};

QTEST_APPLESS_MAIN(TstPlotFamilies)
#include "tst_plotfamilies.moc"
