#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Readings.h"
#include "SmallSignal.h"

#include <QTest>
#include <cmath>

Q_DECLARE_METATYPE(OperatingPoint)
Q_DECLARE_METATYPE(Told::Kind)

namespace
{

// Grid voltages 0.5 V apart, anode voltages 20 V apart, as the instrument measures them.
CurveFamily AnodeFamily(double dblScreenShare = 0)
{
    return KorenFamily(true, Steps(-4, 0, 0.5), Steps(20, 400, 20), dblScreenShare);
}
CurveFamily GridFamily(double dblScreenShare = 0)
{
    return KorenFamily(false, Steps(100, 400, 20), Steps(-4, 0, 0.5), dblScreenShare);
}

OperatingPoint VaVg(double va, double vg)
{
    OperatingPoint p;
    p.dblVa = va;
    p.dblVg = vg;
    return p;
}

// A converter like the instrument's: the code at or below gain * V + offset, read back as
// the voltage of that code (a set -16 V grid runs at -16.055 V, a set 0 V at -0.010 V).
double CodeVoltage(double v, double dblGain, double dblOffset)
{
    return (std::floor(dblGain * v + dblOffset) - dblOffset) / dblGain;
}
constexpr double GridGain = 15.67, GridOffset = 927.0, AnodeGain = 2.4913;
double AppliedGrid(double v)
{
    return CodeVoltage(v, GridGain, GridOffset);
}
double AppliedAnode(double v)
{
    return CodeVoltage(v, AnodeGain, 0);
}
double Same(double v)
{
    return v;
}
SetPointReadback Converter()
{
    SetPointReadback r;
    r.va = r.vs = &AppliedAnode;
    r.vg = &AppliedGrid;
    r.vf = &Same;
    r.dblVaStep = 1 / AnodeGain;
    r.dblVgStep = 1 / GridGain;
    return r;
}

void CompareRelative(double dblActual, double dblExpected, double dblTolerance, const char* what)
{
    const double dblError = std::fabs(dblActual / dblExpected - 1);
    if (dblError > dblTolerance)
        QFAIL(qPrintable(QStringLiteral("%1: %2, model %3 (%4 %)")
                             .arg(QLatin1String(what))
                             .arg(dblActual)
                             .arg(dblExpected)
                             .arg(dblError * 100)));
}

} // namespace

class TstSmallSignal : public QObject
{
    Q_OBJECT

private slots:
    void AgainstTheModel_data()
    {
        QTest::addColumn<bool>("blnAnodeSwept");
        QTest::addColumn<double>("va");
        QTest::addColumn<double>("vg");
        // On a curve: the stepped value is one measured; between curves: it is not.
        QTest::newRow("Ia(Va), on a curve and a point") << true << 240.0 << -2.0;
        QTest::newRow("Ia(Va), on a curve, between points") << true << 250.0 << -2.0;
        QTest::newRow("Ia(Va), between curves") << true << 250.0 << -1.75;
        QTest::newRow("Ia(Va), between curves, high current") << true << 330.0 << -0.8;
        QTest::newRow("Ia(Vg), on a curve") << false << 240.0 << -2.0;
        QTest::newRow("Ia(Vg), on a curve, between points") << false << 240.0 << -1.8;
        QTest::newRow("Ia(Vg), between curves") << false << 250.0 << -1.75;
        QTest::newRow("Ia(Vg), between curves, high current") << false << 370.0 << -0.6;
    }
    void AgainstTheModel()
    {
        QFETCH(bool, blnAnodeSwept);
        QFETCH(double, va);
        QFETCH(double, vg);
        const CurveFamily f = blnAnodeSwept ? AnodeFamily() : GridFamily();
        const Parameters p = ParametersAt(f, VaVg(va, vg));
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        const KorenTriode::Value m = KorenTriode().At(va, vg);
        CompareRelative(p.anode.dblI, m.ia, 0.015, "Ia");
        CompareRelative(p.anode.dblGm, m.dVg, 0.015, "gm");
        CompareRelative(p.anode.dblRa, 1 / m.dVa, 0.015, "ra");
        CompareRelative(p.anode.dblMu, m.dVg / m.dVa, 0.015, "mu");
        // The spreads are known, not zero where the one-sided estimates happen to cross, and
        // small beside the values on this grid.
        for (double dblSpread :
             {p.anode.dblSpreadGm / p.anode.dblGm, p.anode.dblSpreadRa / p.anode.dblRa,
              p.anode.dblSpreadMu / p.anode.dblMu})
            QVERIFY2(dblSpread > 0 && dblSpread < 0.1, qPrintable(QString::number(dblSpread)));
        QCOMPARE(p.dblVa, va);
        QCOMPARE(p.dblVg, vg);
        QCOMPARE(p.dblVf, 12.6);
        QVERIFY(!p.blnCathode);
    }

    // Is = 0.25 Ia: the cathode current's gm is 1.25 times that of Ia, its ra 1/1.25 of it.
    void CathodeCurrent()
    {
        for (bool blnAnodeSwept : {true, false}) {
            const CurveFamily f = blnAnodeSwept ? AnodeFamily(0.25) : GridFamily(0.25);
            const Parameters p = ParametersAt(f, VaVg(250, -1.75));
            QVERIFY2(p.strError.empty(), p.strError.c_str());
            QVERIFY(p.blnCathode);
            QVERIFY(std::fabs(p.cathode.dblI / p.anode.dblI - 1.25) < 1e-9);
            QVERIFY(std::fabs(p.cathode.dblGm / p.anode.dblGm - 1.25) < 1e-9);
            QVERIFY(std::fabs(p.cathode.dblRa * 1.25 / p.anode.dblRa - 1) < 1e-9);
        }
    }

    // (Va, Ia): the grid voltage at which the current flows, then the parameters there.
    void PointGivenByCurrent()
    {
        const KorenTriode::Value m = KorenTriode().At(250, -1.75);
        for (bool blnAnodeSwept : {true, false}) {
            OperatingPoint point;
            point.dblVa = 250;
            point.dblIa = m.ia;
            const Parameters p = ParametersAt(blnAnodeSwept ? AnodeFamily() : GridFamily(), point);
            QVERIFY2(p.strError.empty(), p.strError.c_str());
            QVERIFY2(std::fabs(p.dblVg + 1.75) < 0.01, qPrintable(QString::number(p.dblVg)));
            CompareRelative(p.anode.dblI, m.ia, 0.005, "Ia");
            CompareRelative(p.anode.dblGm, m.dVg, 0.015, "gm");
        }
        // On a coarse grid, every current between the curves is found, and found exactly: the
        // reading across and along the curves runs on without a jump half-way between them.
        const CurveFamily coarseAnode = KorenFamily(true, Steps(-4, 0, 1), Steps(40, 400, 40));
        const CurveFamily coarseGrid = KorenFamily(false, Steps(120, 400, 40), Steps(-4, 0, 1));
        for (const CurveFamily* f : {&coarseAnode, &coarseGrid}) {
            for (double vg = -3.9; vg < -0.1; vg += 0.05) {
                OperatingPoint asked;
                asked.dblVa = 250;
                asked.dblIa = KorenTriode().At(250, vg).ia;
                const Parameters p = ParametersAt(*f, asked);
                QVERIFY2(p.strError.empty(), p.strError.c_str());
                QVERIFY2(std::fabs(p.anode.dblI - *asked.dblIa) < 1e-6 * *asked.dblIa,
                         qPrintable(QStringLiteral("Ia %1 mA asked, %2 mA at Vg %3 V")
                                        .arg(*asked.dblIa)
                                        .arg(p.anode.dblI)
                                        .arg(p.dblVg)));
            }
        }
        // (Vg, Ia): the anode voltage.
        OperatingPoint point;
        point.dblVg = -1.75;
        point.dblIa = m.ia;
        const Parameters p = ParametersAt(AnodeFamily(), point);
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        QVERIFY2(std::fabs(p.dblVa - 250) < 1, qPrintable(QString::number(p.dblVa)));
    }

    void Refusals_data()
    {
        QTest::addColumn<bool>("blnAnodeSwept");
        QTest::addColumn<OperatingPoint>("point");
        QTest::addColumn<QString>("strError");
        QTest::newRow("Va above the sweep")
            << true << VaVg(450, -2)
            << "The operating point Va 450 V lies outside the measured 20 to 400 V";
        QTest::newRow("Vg below the curves")
            << true << VaVg(250, -4.5)
            << "The operating point Vg -4.5 V lies outside the measured -4 to 0 V";
        QTest::newRow("Va below the curves of an Ia(Vg) family")
            << false << VaVg(90, -2)
            << "The operating point Va 90 V lies outside the measured 100 to 400 V";
        QTest::newRow("Vg above the sweep of an Ia(Vg) family")
            << false << VaVg(250, 0.5)
            << "The operating point Vg 0.5 V lies outside the measured -4 to 0 V";
        OperatingPoint current;
        current.dblVa = 250;
        current.dblIa = 50;
        QTest::newRow("a current not reached")
            << true << current
            << "The operating point Ia 50 mA lies outside the measured 0.004 to 6.809 mA at Va "
               "250 V";
        OperatingPoint one;
        one.dblVa = 250;
        QTest::newRow("one value")
            << true << one << "The operating point needs two of Va, Vg and Ia";
        OperatingPoint three = VaVg(250, -2);
        three.dblIa = 1;
        QTest::newRow("three values")
            << true << three << "The operating point needs two of Va, Vg and Ia, not three";
    }
    void Refusals()
    {
        QFETCH(bool, blnAnodeSwept);
        QFETCH(OperatingPoint, point);
        QFETCH(QString, strError);
        const Parameters p = ParametersAt(blnAnodeSwept ? AnodeFamily() : GridFamily(), point);
        QCOMPARE(QString::fromStdString(p.strError), strError);
    }

    // What the readings cannot vouch for, on families that show it: a point at cut-off is
    // refused, ra is a bound where the current hardly moves over the interval, a reading
    // between points is called interpolated, a clipped reading is left out.
    void WhatReadingsCannotVouchFor_data()
    {
        QTest::addColumn<int>("intCase");
        QTest::addColumn<OperatingPoint>("point");
        QTest::newRow("at cut-off: Ia within the resolution") << 0 << VaVg(40, -4);
        QTest::newRow("ra a bound: a flat curve in coarse steps") << 1 << VaVg(250, -2);
        QTest::newRow("on a measured point") << 2 << VaVg(240, -2);
        QTest::newRow("between the points") << 3 << VaVg(250, -1.75);
        QTest::newRow("a clipped reading left out") << 4 << VaVg(240, -2);
    }
    void WhatReadingsCannotVouchFor()
    {
        QFETCH(int, intCase);
        QFETCH(OperatingPoint, point);
        CurveFamily f = AnodeFamily();
        // Readings as a file keeps them, 0.01 mA; a pentode-like curve in 0.3 mA steps.
        for (Curve& c : f.curves)
            for (CurvePoint& p : c.points) {
                p.dblIa = std::floor(p.dblIa * 100) / 100;
                if (intCase == 1)
                    p.dblIa = 0.3 * std::round((20 + 10 * p.dblVg + 0.002 * p.dblVa) / 0.3);
            }
        const Parameters clean = ParametersAt(f, point);
        if (intCase == 4) {
            // The reading at 240 V on the -2 V curve, clipped far above what the tube drew.
            for (CurvePoint& p : f.curves[4].points)
                if (p.dblVa == 240) {
                    p.dblIa = 99;
                    p.blnIaClipped = true;
                }
        }
        const Parameters p = ParametersAt(f, point);
        switch (intCase) {
        case 0:
            QVERIFY2(p.strError.rfind("At cut-off: Ia 0.000 mA at Va 40 V, Vg -4 V is not above "
                                      "the current resolution 0.0100 mA",
                                      0) == 0,
                     p.strError.c_str());
            break;
        case 1:
            QVERIFY2(p.strError.empty(), p.strError.c_str());
            QVERIFY(p.anode.blnRaBound && std::isnan(p.anode.dblRa) && std::isnan(p.anode.dblMu));
            // 20 V over at most one step and the current's own: above 20 / (0.04 + 0.3) kOhm.
            QVERIFY2(p.anode.dblRaMin > 50 && p.anode.dblRaMin < 70,
                     qPrintable(QString::number(p.anode.dblRaMin)));
            QVERIFY(p.anode.dblResolution > 0.29 && p.anode.dblResolution < 0.31);
            break;
        case 2:
        case 3:
            QVERIFY2(p.strError.empty(), p.strError.c_str());
            QCOMPARE(p.blnInterpolated, intCase == 3);
            QVERIFY(!p.anode.blnRaBound);
            // The resolution, 0.01 mA, widens the spreads: a reading is good to one step.
            QVERIFY(p.anode.dblSpreadI >= 0.01);
            QVERIFY(p.anode.dblSpreadGm >= 0.01 / 0.5);
            break;
        case 4:
            QVERIFY2(p.strError.empty(), p.strError.c_str());
            QVERIFY(p.blnInterpolated); // the point measured there is gone
            QVERIFY(std::fabs(p.anode.dblI - clean.anode.dblI) < 0.05);
            QVERIFY(std::fabs(p.anode.dblGm / clean.anode.dblGm - 1) < 0.05);
            break;
        }
    }

    // A voltage asked for within one set-point step of a curve's applied value is that curve
    // (and one within a step of a sweep's end is that end); beyond a step, and on a family
    // that knows no step, the measured range holds exactly.
    void OnAStepValue_data()
    {
        QTest::addColumn<bool>("blnAnodeSwept");
        QTest::addColumn<bool>("blnSteps");
        QTest::addColumn<OperatingPoint>("point");
        QTest::addColumn<bool>("blnRead");
        QTest::newRow("Vg on the top curve") << true << true << VaVg(260, -1) << true;
        QTest::newRow("Vg on the top curve, no step") << true << false << VaVg(260, -1) << false;
        QTest::newRow("Vg beyond a step of the top curve")
            << true << true << VaVg(260, -1 + 1.5 / GridGain) << false;
        QTest::newRow("Vg on an inner curve") << true << true << VaVg(260, -2) << true;
        QTest::newRow("Va at the sweep's end") << true << true << VaVg(400, -2) << true;
        QTest::newRow("Va at the sweep's end, no step") << true << false << VaVg(400, -2) << false;
        QTest::newRow("Va on the top curve of an Ia(Vg) family")
            << false << true << VaVg(400, -2) << true;
        QTest::newRow("Vg at the sweep's end of an Ia(Vg) family")
            << false << true << VaVg(300, -1) << true;
        OperatingPoint current;
        current.dblVa = 400;
        current.dblIa = KorenTriode().At(AppliedAnode(400), -2).ia;
        QTest::newRow("Va on the top curve, at a current") << false << true << current << true;
    }
    void OnAStepValue()
    {
        QFETCH(bool, blnAnodeSwept);
        QFETCH(bool, blnSteps);
        QFETCH(OperatingPoint, point);
        QFETCH(bool, blnRead);
        const SetPointReadback applied = Converter();
        CurveFamily f =
            blnAnodeSwept
                ? KorenFamily(true, Steps(-3, -1, 0.5), Steps(100, 400, 20), 0, 1, &applied)
                : KorenFamily(false, Steps(200, 400, 50), Steps(-3, -1, 0.25), 0, 1, &applied);
        if (!blnSteps) {
            // Another tool's file: it gives the voltages the tube saw (here the applied ones),
            // and no set-point step.
            ApplySetPoints(f, applied);
            f.dblVaStep = f.dblVgStep = 0;
            f.origin.format = CurveFormat::Csv;
        }
        AsMeasured(f, applied);
        QCOMPARE(f.dblVgStep > 0, blnSteps);
        const Parameters p = ParametersAt(f, point);
        if (!blnRead) {
            QVERIFY2(p.strError.rfind("The operating point ", 0) == 0, p.strError.c_str());
            QVERIFY2(p.strError.find("lies outside the measured") != std::string::npos,
                     p.strError.c_str());
            return;
        }
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        // Read on the measured curve at its applied voltages: the model there.
        const double va = point.dblVa ? AppliedAnode(*point.dblVa) : 0;
        const double vg = point.dblVg ? AppliedGrid(*point.dblVg) : p.dblVg;
        QCOMPARE(p.dblVa, va);
        if (point.dblVg)
            QCOMPARE(p.dblVg, vg);
        const KorenTriode::Value m = KorenTriode().At(va, vg);
        CompareRelative(p.anode.dblI, m.ia, 0.01, "Ia");
        CompareRelative(p.anode.dblGm, m.dVg, 0.03, "gm");
    }

    // ra and mu as one rule tells them, from the slope along Va and its spread: a value, a
    // bound, or nothing with why; never negative.
    void RaAndMuTold_data()
    {
        QTest::addColumn<double>("dblRa");
        QTest::addColumn<double>("dblSpreadRa");
        QTest::addColumn<bool>("blnRaBound");
        QTest::addColumn<double>("dblGm");
        QTest::addColumn<Told::Kind>("ra");
        QTest::addColumn<Told::Kind>("mu");
        QTest::addColumn<QString>("strText");
        using K = Told::Kind;
        const double NaN = std::nan("");
        // 1/ra = 0.02 mA/V, spread 0.002 mA/V: ra 50 kOhm, spread 5.
        QTest::newRow("a value") << 50.0 << 5.0 << false << 2.0 << K::Value << K::Value
                                 << "ra 50.00 kOhm (spread 5.00), mu 100.0 (spread 0.0)";
        QTest::newRow("moves by less than three steps")
            << NaN << NaN << true << 2.0 << K::Bound << K::Bound
            << "ra > 120.00 kOhm, mu > 240.0 (the current moves by less than three resolution "
               "steps)";
        // 1/ra = 0.001, spread 0.003: the slope may be 0; ra above 1 / 0.004 kOhm.
        QTest::newRow("slope within its spread of 0")
            << 1000.0 << 3000.0 << false << 2.0 << K::Bound << K::Bound
            << "ra > 250.00 kOhm, mu > 500.0 (the slope along Va lies within its spread of 0)";
        // 1/ra = -0.001, spread 0.003: may be 0.002 at most.
        QTest::newRow("falling within its spread of 0")
            << -1000.0 << 3000.0 << false << 2.0 << K::Bound << K::Bound
            << "ra > 500.00 kOhm, mu > 1000.0 (the slope along Va lies within its spread of 0)";
        // 1/ra = -0.05, spread 0.005.
        QTest::newRow("the current falls")
            << -20.0 << 2.0 << false << 2.0 << K::Unknown << K::Unknown
            << "ra –, mu – (the current falls as Va rises)";
        QTest::newRow("not read") << NaN << NaN << false << 2.0 << K::Unknown << K::Unknown
                                  << "ra –, mu – (not read at this point)";
        QTest::newRow("gm below 0") << 50.0 << 5.0 << false << -0.5 << K::Value << K::Unknown
                                    << "ra 50.00 kOhm (spread 5.00), mu – (gm is not above 0)";
    }
    void RaAndMuTold()
    {
        QFETCH(double, dblRa);
        QFETCH(double, dblSpreadRa);
        QFETCH(bool, blnRaBound);
        QFETCH(double, dblGm);
        QFETCH(Told::Kind, ra);
        QFETCH(Told::Kind, mu);
        QFETCH(QString, strText);
        SmallSignal s;
        s.dblRa = dblRa;
        s.dblSpreadRa = dblSpreadRa;
        s.dblGm = dblGm;
        s.dblMu = dblGm * dblRa;
        s.dblSpreadMu = 0;
        s.blnRaBound = blnRaBound;
        s.dblRaMin = blnRaBound ? 120 : 0;
        s.dblMuMin = blnRaBound ? 240 : 0;
        const RaMu r = RaMuOf(s);
        QCOMPARE(r.ra.kind, ra);
        QCOMPARE(r.mu.kind, mu);
        for (const Told* t : {&r.ra, &r.mu}) {
            QVERIFY(t->kind == Told::Kind::Unknown || t->dblValue > 0);
            QCOMPARE(t->strWhy.empty(), t->kind == Told::Kind::Value);
        }
        QCOMPARE(QString::fromStdString(RaMuText(s, true)), strText);
    }

    // A curve along which the current falls (Ia = 5 + Vg - 0.005 Va, read in 0.01 mA steps: it
    // moves by ten steps over 20 V) was told as a negative ra; a flat one in coarse steps is a
    // bound.
    void RaOfMeasuredCurves()
    {
        CurveFamily falling = AnodeFamily();
        CurveFamily flat = AnodeFamily();
        for (CurveFamily* f : {&falling, &flat})
            for (Curve& c : f->curves)
                for (CurvePoint& p : c.points)
                    p.dblIa = f == &falling
                                  ? std::round((5 + p.dblVg - 0.005 * p.dblVa) * 100) / 100
                                  : 0.3 * std::round((20 + 10 * p.dblVg + 0.002 * p.dblVa) / 0.3);
        falling.dblIaStep = 0.01; // the converter step, as a run knows it
        const Parameters down = ParametersAt(falling, VaVg(250, -2));
        QVERIFY2(down.strError.empty(), down.strError.c_str());
        QVERIFY(down.anode.dblRa < 0); // what the slope says
        QCOMPARE(RaMuOf(down.anode).ra.kind, Told::Kind::Unknown);
        QCOMPARE(QString::fromStdString(RaMuText(down.anode, false)),
                 QStringLiteral("ra –, mu – (the current falls as Va rises)"));
        const Parameters level = ParametersAt(flat, VaVg(250, -2));
        QVERIFY2(level.strError.empty(), level.strError.c_str());
        QCOMPARE(RaMuOf(level.anode).ra.kind, Told::Kind::Bound);
        QVERIFY(QString::fromStdString(RaMuText(level.anode, false)).startsWith("ra > "));
    }

    // A family still being measured: the last curve reaches only part of the sweep. Points the
    // short curve does not reach are read from the curves that do; none is extrapolated.
    void CurveInProgress()
    {
        CurveFamily f = AnodeFamily();
        f.curves.back().points.resize(5); // Vg 0 up to Va 100 V
        const Parameters inside = ParametersAt(f, VaVg(250, -1.75));
        QVERIFY2(inside.strError.empty(), inside.strError.c_str());
        const Parameters beyond = ParametersAt(f, VaVg(250, -0.25));
        QCOMPARE(QString::fromStdString(beyond.strError),
                 QStringLiteral("The operating point Vg -0.25 V lies outside the measured -4 to "
                                "-0.5 V"));
    }

    // One curve: gm cannot be read across curves, and says so.
    void OneCurve()
    {
        const CurveFamily f = KorenFamily(true, {-2}, Steps(20, 400, 20));
        const Parameters p = ParametersAt(f, VaVg(250, -2));
        QCOMPARE(QString::fromStdString(p.strError),
                 QStringLiteral("gm needs two curves or more that reach Va 250 V; one was "
                                "measured there"));
    }

    // One Ia(Vg) curve (a bias test kept): gm along it as the model gives it, at a grid
    // voltage and at a current, and ra and mu not known rather than guessed.
    void OneGridCurve_data()
    {
        QTest::addColumn<OperatingPoint>("point");
        QTest::newRow("at a grid voltage") << VaVg(250, -1.9);
        OperatingPoint atCurrent;
        atCurrent.dblVa = 250;
        atCurrent.dblIa = KorenTriode().At(250, -1.9).ia;
        QTest::newRow("at a current") << atCurrent;
    }
    void OneGridCurve()
    {
        QFETCH(OperatingPoint, point);
        const CurveFamily f = KorenFamily(false, {250}, {-2.2, -2.0, -1.8, -1.6});
        const Parameters p = ParametersAt(f, point);
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        QVERIFY(std::abs(p.dblVg - -1.9) < 0.005);
        CompareRelative(p.anode.dblGm, KorenTriode().At(250, -1.9).dVg, 0.01, "gm");
        QVERIFY(std::isnan(p.anode.dblRa) && std::isnan(p.anode.dblMu));
        QCOMPARE(RaMuOf(p.anode).ra.kind, Told::Kind::Unknown);
    }

    // Ia(Vf): the emission slope, against a smooth model Ia = 5 (1 + tanh(Vf - 4)).
    void EmissionSlope()
    {
        CurveFamily f;
        f.swept = Electrode::Vf;
        f.stepped = Electrode::Vg;
        Curve c;
        c.dblStep = -1;
        for (double vf : Steps(0, 7, 0.25)) {
            CurvePoint pt;
            pt.dblVf = vf;
            pt.dblVg = -1;
            pt.dblVa = 200;
            pt.dblIa = 5 * (1 + std::tanh(vf - 4));
            c.points.push_back(pt);
        }
        f.curves.push_back(c);
        OperatingPoint point;
        point.dblVf = 4.1;
        const Parameters p = ParametersAt(f, point);
        QVERIFY2(p.strError.empty(), p.strError.c_str());
        QVERIFY(p.blnEmission);
        const double dblModel = 5 / std::pow(std::cosh(0.1), 2);
        CompareRelative(p.anode.dblEmission, dblModel, 0.015, "dIa/dVf");
        QVERIFY(std::isnan(p.anode.dblGm));
        QCOMPARE(p.dblVa, 200.0);
    }

    // A measured table of type 2 and of type 0 give the same parameters as the family.
    void FromTheTable()
    {
        for (int intType : {2, 0}) {
            const CurveFamily f = intType == 2 ? AnodeFamily() : GridFamily();
            const MeasMatrix m = MatrixFromFamily(f);
            CurveFamily fromTable = FamilyFromMatrix(m, intType, "current");
            QCOMPARE(fromTable.swept, f.swept);
            QCOMPARE(fromTable.curves.size(), f.curves.size());
            const Parameters a = ParametersAt(f, VaVg(250, -1.75));
            const Parameters b = ParametersAt(fromTable, VaVg(250, -1.75));
            QVERIFY2(b.strError.empty(), b.strError.c_str());
            QCOMPARE(b.anode.dblGm, a.anode.dblGm);
        }
    }
};

QTEST_APPLESS_MAIN(TstSmallSignal)
#include "tst_smallsignal.moc"
