#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "KorenFamily.h"
#include "Matching.h"

#include <QTest>

namespace
{

CurveFamily Reference(double dblScale = 1)
{
    return KorenFamily(true, Steps(-4, 0, 0.5), Steps(20, 400, 20), 0.2, dblScale);
}

OperatingPoint Point(double va, double vg)
{
    OperatingPoint p;
    p.dblVa = va;
    p.dblVg = vg;
    return p;
}

} // namespace

class TstMatching : public QObject
{
    Q_OBJECT

private slots:
    void Identical()
    {
        const Comparison c = CompareFamilies(Reference(), Reference(), Point(250, -1.75));
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QCOMPARE(c.ia.intPoints, 9 * 20);
        QCOMPARE(c.ia.dblMax, 0.0);
        QCOMPARE(c.is.dblMax, 0.0);
        QVERIFY(c.blnScreen);
        QCOMPARE(c.curves.size(), size_t(9));
        QCOMPARE(c.dblIaPercent, 0.0);
        QCOMPARE(c.dblGmPercent, 0.0);
        QVERIFY(c.blnMatched);
        QCOMPARE(QString::fromStdString(c.strVerdict),
                 QString::fromUtf8("Matched within 5 % at the same grid voltage (Vg -1.75 V, fixed "
                                   "bias): \u0394Ia 0.0 %, \u0394gm 0.0 %"));
    }

    // Every current 5 % higher: the largest difference is 5 % of the reference's largest
    // current, the RMS less; Ia and gm at the point are 5 % up; 5 % is within 5 %, not 4 %.
    void ScaledCopy()
    {
        const CurveFamily scaled = Reference(1.05);
        const Comparison c = CompareFamilies(Reference(), scaled, Point(250, -1.75));
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QVERIFY(std::fabs(c.ia.dblMaxPercent - 5) < 1e-9);
        QVERIFY(std::fabs(c.is.dblMaxPercent - 5) < 1e-9);
        QVERIFY(c.ia.dblRmsPercent > 0.5 && c.ia.dblRmsPercent < 5);
        QVERIFY(std::fabs(c.dblIaPercent - 5) < 1e-9);
        QVERIFY(std::fabs(c.dblGmPercent - 5) < 1e-9);
        QVERIFY(c.blnMatched);
        QCOMPARE(QString::fromStdString(c.strVerdict),
                 QString::fromUtf8("Matched within 5 % at the same grid voltage (Vg -1.75 V, fixed "
                                   "bias): \u0394Ia 5.0 %, \u0394gm 5.0 %"));
        const Comparison tight = CompareFamilies(Reference(), scaled, Point(250, -1.75), 4);
        QVERIFY(!tight.blnMatched);
        QCOMPARE(QString::fromStdString(tight.strVerdict),
                 QString::fromUtf8("Not matched within 4 % at the same grid voltage (Vg -1.75 V, "
                                   "fixed bias): \u0394Ia 5.0 %, \u0394gm 5.0 %"));
        // The copy as reference: the differences are negative.
        const Comparison back = CompareFamilies(scaled, Reference(), Point(250, -1.75));
        QVERIFY(std::fabs(back.dblIaPercent + 100 * 0.05 / 1.05) < 1e-9);
        // No point: the verdict is that of the largest difference.
        const Comparison curves = CompareFamilies(Reference(), scaled, std::nullopt, 2.5);
        QCOMPARE(QString::fromStdString(curves.strVerdict),
                 QString::fromUtf8("Not matched within 2.5 %: \u0394Ia 5.0 % at most"));
    }

    // Both views at the point: at the same grid voltage (fixed bias) and at the same current
    // (self bias). A tube whose curves lie 0.3 V over in grid voltage differs at the same Vg
    // in Ia and gm, but at the same current only by its grid voltage; a tube 5 % up needs a
    // more negative grid for the same current.
    void BiasViews_data()
    {
        QTest::addColumn<double>("dblScale");
        QTest::addColumn<double>("dblShift");
        QTest::addColumn<double>("dblVgDifference");
        QTest::addColumn<bool>("blnGmAlike");
        QTest::newRow("identical") << 1.0 << 0.0 << 0.0 << true;
        QTest::newRow("bias shifted") << 1.0 << 0.3 << 0.3 << true;
        QTest::newRow("5 % up") << 1.05 << 0.0 << -1.0 << false;
    }
    void BiasViews()
    {
        QFETCH(double, dblScale);
        QFETCH(double, dblShift);
        QFETCH(double, dblVgDifference);
        QFETCH(bool, blnGmAlike);
        CurveFamily other = Reference(dblScale);
        for (Curve& curve : other.curves)
            for (CurvePoint& p : curve.points)
                p.dblIa = KorenTriode{}.At(p.dblVa, p.dblVg - dblShift).ia * dblScale;
        const Comparison c = CompareFamilies(Reference(), other, Point(250, -1.75));
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QVERIFY(c.blnSelfBias);
        QCOMPARE(c.otherAtCurrent.dblVa, 250.0);
        QVERIFY(std::fabs(c.otherAtCurrent.anode.dblI - c.reference.anode.dblI) < 1e-6);
        if (dblVgDifference < 0) {
            QVERIFY(c.dblVgDifference < -0.01);
        } else {
            QVERIFY2(std::fabs(c.dblVgDifference - dblVgDifference) < 2e-3,
                     qPrintable(QString::number(c.dblVgDifference)));
        }
        // Read between curves 0.5 V apart: alike to within 1 %, against 24 % at the same Vg.
        QVERIFY2(
            (std::fabs(c.dblGmPercentAtCurrent) < 1) == blnGmAlike,
            qPrintable(QStringLiteral("%1 %2").arg(c.dblGmPercentAtCurrent).arg(c.dblGmPercent)));
        QCOMPARE(std::fabs(c.dblGmPercent) < 0.5, dblScale == 1 && dblShift == 0);
        QVERIFY(QString::fromStdString(c.strSelfBias)
                    .startsWith(QString::fromUtf8("At the same current (Ia %1 mA, self bias): "
                                                  "\u0394Vg ")
                                    .arg(FormatFixed(c.reference.anode.dblI, 3).c_str())));
    }

    // A current the other tube does not reach at that anode voltage: the self-bias view says so,
    // the fixed-bias verdict stands.
    void SelfBiasOutside()
    {
        const Comparison c = CompareFamilies(Reference(), Reference(0.5), Point(400, 0));
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QVERIFY(!c.blnSelfBias);
        QVERIFY(std::isnan(c.dblVgDifference));
        QVERIFY(QString::fromStdString(c.strSelfBias).contains("not read"));
        QVERIFY(!c.blnMatched);
    }

    // A point given by its current is found on the reference; both are read at that Vg.
    void PointByCurrent()
    {
        OperatingPoint p;
        p.dblVa = 250;
        p.dblIa = 1.2;
        const Comparison c = CompareFamilies(Reference(), Reference(1.05), p);
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QCOMPARE(c.other.dblVg, c.reference.dblVg);
        QVERIFY(std::fabs(c.dblIaPercent - 5) < 1e-6);
    }

    // Another grid (Va every 10 V, Vg every 0.25 V over part of the range) is read by
    // interpolation: the same tube differs by little, only on the common range.
    void OtherGrid()
    {
        const CurveFamily fine = KorenFamily(true, Steps(-3, -1, 0.25), Steps(100, 300, 10), 0.2);
        const Comparison c = CompareFamilies(Reference(), fine, Point(250, -1.75));
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QCOMPARE(c.ia.intPoints, 9 * 21);
        QVERIFY2(c.ia.dblMaxPercent < 0.5, qPrintable(QString::number(c.ia.dblMaxPercent)));
        QVERIFY(std::fabs(c.dblIaPercent) < 0.5);
        QVERIFY(std::fabs(c.dblGmPercent) < 1.5);
        QVERIFY(c.blnMatched);
    }

    void Refused_data()
    {
        QTest::addColumn<bool>("blnGridSwept");
        QTest::addColumn<double>("dblVaFrom");
        QTest::addColumn<double>("dblVgFrom");
        QTest::addColumn<QString>("strError");
        QTest::newRow("other electrodes")
            << true << 20.0 << -4.0
            << "The families cannot be compared: the reference is Ia(Va) per Vg, the other "
               "Ia(Vg) per Va";
        QTest::newRow("no common anode range")
            << false << 420.0 << -4.0
            << "The families have no common range: Va 20 to 400 V in the reference, 420 to "
               "800 V here";
        QTest::newRow("no common grid range")
            << false << 20.0 << -10.0
            << "The families have no common range: Vg -4 to 0 V in the reference, -10 to -6 V "
               "here";
    }
    void Refused()
    {
        QFETCH(bool, blnGridSwept);
        QFETCH(double, dblVaFrom);
        QFETCH(double, dblVgFrom);
        QFETCH(QString, strError);
        const CurveFamily other =
            blnGridSwept ? KorenFamily(false, Steps(dblVaFrom, 400, 20), Steps(dblVgFrom, 0, 0.5))
                         : KorenFamily(true, Steps(dblVgFrom, dblVgFrom + 4, 0.5),
                                       Steps(dblVaFrom, dblVaFrom + 380, 20));
        const Comparison c = CompareFamilies(Reference(), other, std::nullopt);
        QCOMPARE(QString::fromStdString(c.strError), strError);
    }

    // An operating point outside the other family refuses the comparison with its reason.
    void PointOutside()
    {
        const CurveFamily low = KorenFamily(true, Steps(-4, 0, 0.5), Steps(20, 200, 20));
        const Comparison c = CompareFamilies(Reference(), low, Point(250, -1.75));
        QCOMPARE(QString::fromStdString(c.strError),
                 QStringLiteral("The operating point Va 250 V lies outside the measured 20 to "
                                "200 V"));
    }
};

QTEST_APPLESS_MAIN(TstMatching)
#include "tst_matching.moc"
