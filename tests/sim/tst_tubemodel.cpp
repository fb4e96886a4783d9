// The tube models: plausibility against published data, the pentode's plate-curve shape, the
// triode-connected pentode, triodes without screen current and the emission curve.
#include "InstrumentScale.h"
#include "TubeModel.h"

#include <QTest>

class TestTubeModel : public QObject
{
    Q_OBJECT
private slots:
    void publishedPoints_data();
    void publishedPoints();
    void datasheetPointBeyondTheRanges();
    void pentodePlateCurves();
    void triodeConnectedPentode();
    void triodeHasNoScreenCurrent();
    void emissionFollowsTheFilament();
    void findsTubesByName();
};

void TestTubeModel::publishedPoints_data()
{
    QTest::addColumn<QString>("strTube");
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVs");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<QString>("strWhat"); // "Ia", "Is" (mA), "gm" (mA/V) or "ra" (kOhm)
    QTest::addColumn<double>("dblPublished");
    struct Point {
        const char* strTube;
        double dblVa, dblVs, dblVg, dblIa, dblIs, dblGm, dblRa;
    };
    // The datasheets' typical characteristics (class A1, each triode section; Is 0: none).
    const Point points[] = {
        {"EL34", 250, 250, -12.2, 100, 14.9, 11, 15}, {"6L6GC", 250, 250, -14, 72, 5, 6, 22.5},
        {"6L6GC", 350, 250, -18, 54, 2.5, 5.2, 33},   {"12AX7", 250, 0, -2, 1.2, 0, 1.6, 62.5},
        {"12AX7", 100, 0, -1, 0.5, 0, 1.25, 80},      {"12AU7", 250, 0, -8.5, 10.5, 0, 2.2, 7.7},
        {"12AU7", 100, 0, 0, 11.8, 0, 3.1, 6.25},     {"6SN7", 250, 0, -8, 9, 0, 2.6, 7.7},
        {"6SN7", 90, 0, 0, 10, 0, 3.0, 6.7},          {"300B", 250, 0, -50, 60, 0, 5.6, 0.69},
    };
    for (const Point& p : points)
        for (auto [strWhat, dblValue] : {std::pair{"Ia", p.dblIa}, std::pair{"Is", p.dblIs},
                                         std::pair{"gm", p.dblGm}, std::pair{"ra", p.dblRa}})
            if (dblValue > 0)
                QTest::addRow("%s %s at Va %g V, Vs %g V, Vg %g V", p.strTube, strWhat, p.dblVa,
                              p.dblVs, p.dblVg)
                    << p.strTube << p.dblVa << p.dblVs << p.dblVg << strWhat << dblValue;
}

void TestTubeModel::publishedPoints()
{
    QFETCH(QString, strTube);
    QFETCH(double, dblVa);
    QFETCH(double, dblVs);
    QFETCH(double, dblVg);
    QFETCH(QString, strWhat);
    QFETCH(double, dblPublished);
    const TubeParams* tube = FindTube(strTube.toStdString());
    QVERIFY(tube);
    auto Ia = [&](double dblA, double dblG) {
        return TubeModelCurrents(*tube, dblA, dblVs, dblG, tube->dblVfRated).dblIa;
    };
    const TubeCurrents c = TubeModelCurrents(*tube, dblVa, dblVs, dblVg, tube->dblVfRated);
    const double dblModel = strWhat == "Ia"   ? c.dblIa
                            : strWhat == "Is" ? c.dblIs
                            : strWhat == "gm"
                                ? (Ia(dblVa, dblVg + 0.1) - Ia(dblVa, dblVg - 0.1)) / 0.2
                                : 2.0 / (Ia(dblVa + 1, dblVg) - Ia(dblVa - 1, dblVg));
    QVERIFY2(qAbs(dblModel - dblPublished) <= 0.3 * dblPublished,
             qPrintable(QStringLiteral("model %1, published %2").arg(dblModel).arg(dblPublished)));
}

void TestTubeModel::datasheetPointBeyondTheRanges()
{
    // The 300B's first datasheet point, 300 V and -61 V, lies below the wide grid range: its
    // code is below the converter's 0.
    QVERIFY(VgCode(-61, true) < 0);
    QVERIFY(VgCode(-50, true) >= 0);
}

void TestTubeModel::pentodePlateCurves()
{
    // Type 2 curves of the EL34 at Vs = 250 V: steep below the knee, nearly flat above it,
    // lower for every more negative grid; the screen takes what the anode does not.
    const TubeParams& tube = *FindTube("EL34");
    double dblPrevCurve = 1e9;
    for (double dblVg : {0.0, -5.0, -10.0, -15.0, -20.0, -25.0}) {
        const double dblAt250 = TubeModelCurrents(tube, 250, 250, dblVg, 6.3).dblIa;
        QVERIFY(dblAt250 < dblPrevCurve);
        dblPrevCurve = dblAt250;
        double dblPrevIa = -1, dblPrevIs = 1e9;
        for (double dblVa = 0; dblVa <= 400; dblVa += 10) {
            const TubeCurrents c = TubeModelCurrents(tube, dblVa, 250, dblVg, 6.3);
            QVERIFY(c.dblIa >= dblPrevIa && c.dblIs <= dblPrevIs);
            dblPrevIa = c.dblIa;
            dblPrevIs = c.dblIs;
        }
        QCOMPARE(TubeModelCurrents(tube, 0, 250, dblVg, 6.3).dblIa, 0.0);
        QVERIFY(TubeModelCurrents(tube, 20, 250, dblVg, 6.3).dblIa < 0.75 * dblAt250);
        // Above the knee the anode keeps its datasheet ra (15 kOhm): 100 V reads a little less.
        QVERIFY(TubeModelCurrents(tube, 100, 250, dblVg, 6.3).dblIa > 0.8 * dblAt250);
        QVERIFY(TubeModelCurrents(tube, 400, 250, dblVg, 6.3).dblIa < 1.15 * dblAt250);
    }
    // Cut off at -40 V: under 0.5 % of the operating-point current.
    QVERIFY(TubeModelCurrents(tube, 250, 250, -40, 6.3).dblIa <
            0.005 * TubeModelCurrents(tube, 250, 250, -12.2, 6.3).dblIa);
}

void TestTubeModel::triodeConnectedPentode()
{
    // Va = Vs (types 1 and 3): a triode of amplification factor Mu = 11, so well above cut-off
    // the current at -10 V and 250 V is close to that at -20 V and 360 V; it cuts off a few volts
    // beyond -Va / Mu.
    const TubeParams& tube = *FindTube("EL34");
    auto Total = [&](double dblV, double dblVg) {
        const TubeCurrents c = TubeModelCurrents(tube, dblV, dblV, dblVg, 6.3);
        return c.dblIa + c.dblIs;
    };
    const double dblA = Total(250, -10), dblB = Total(360, -20);
    QVERIFY2(qAbs(dblA - dblB) < 0.25 * dblA,
             qPrintable(QStringLiteral("%1 %2").arg(dblA).arg(dblB)));
    QVERIFY(Total(100, -15) < 0.5); // 100 V / Mu = 9 V: cut off
    double dblPrev = -1;
    for (double dblV = 0; dblV <= 400; dblV += 20) {
        QVERIFY(Total(dblV, -20) >= dblPrev);
        dblPrev = Total(dblV, -20);
    }
    QVERIFY(dblPrev > 100);
}

void TestTubeModel::triodeHasNoScreenCurrent()
{
    for (const char* strName : {"12AX7", "12AU7"}) {
        const TubeParams& tube = *FindTube(strName);
        for (double dblVs : {0.0, 250.0, 400.0}) {
            const TubeCurrents c = TubeModelCurrents(tube, 200, dblVs, -1, 6.3);
            QCOMPARE(c.dblIs, 0.0);
            QVERIFY(c.dblIa > 0.1);
        }
    }
}

void TestTubeModel::emissionFollowsTheFilament()
{
    const TubeParams& tube = *FindTube("EL34");
    const double dblFull = TubeModelCurrents(tube, 250, 250, -12, 6.3).dblIa;
    QCOMPARE(TubeModelCurrents(tube, 250, 250, -12, 6.3, false).dblIa, 0.0);
    QCOMPARE(TubeModelCurrents(tube, 250, 250, -12, 3.15).dblIa, 0.0);
    QCOMPARE(TubeModelCurrents(tube, 250, 250, -12, 5.7).dblIa, dblFull);
    QCOMPARE(TubeModelCurrents(tube, 250, 250, -12, 12.0).dblIa, dblFull);
    // Type 4 (Vf swept 0 .. 6.3 V): a smooth, rising curve in between.
    double dblPrev = 0;
    for (double dblVf = 3.3; dblVf < 5.6; dblVf += 0.1) {
        const double dblIa = TubeModelCurrents(tube, 250, 250, -12, dblVf).dblIa;
        QVERIFY(dblIa > dblPrev && dblIa < dblFull);
        QVERIFY(dblIa - dblPrev < 0.15 * dblFull);
        dblPrev = dblIa;
    }
}

void TestTubeModel::findsTubesByName()
{
    QCOMPARE(TubeNames().front(), std::string("12AU7")); // the default
    QCOMPARE(FindTube("el34"), FindTube("EL34"));
    QVERIFY(FindTube("12ax7") && !FindTube("12AX7A") && !FindTube(""));
}

QTEST_GUILESS_MAIN(TestTubeModel)
#include "tst_tubemodel.moc"
