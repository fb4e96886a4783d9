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
                 QString::fromUtf8("Matched within 5 %: \u0394Ia 0.0 %, \u0394gm 0.0 %"));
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
                 QString::fromUtf8("Matched within 5 %: \u0394Ia 5.0 %, \u0394gm 5.0 %"));
        const Comparison tight = CompareFamilies(Reference(), scaled, Point(250, -1.75), 4);
        QVERIFY(!tight.blnMatched);
        QCOMPARE(QString::fromStdString(tight.strVerdict),
                 QString::fromUtf8("Not matched within 4 %: \u0394Ia 5.0 %, \u0394gm 5.0 %"));
        // The copy as reference: the differences are negative.
        const Comparison back = CompareFamilies(scaled, Reference(), Point(250, -1.75));
        QVERIFY(std::fabs(back.dblIaPercent + 100 * 0.05 / 1.05) < 1e-9);
        // No point: the verdict is that of the largest difference.
        const Comparison curves = CompareFamilies(Reference(), scaled, std::nullopt, 2.5);
        QCOMPARE(QString::fromStdString(curves.strVerdict),
                 QString::fromUtf8("Not matched within 2.5 %: \u0394Ia 5.0 % at most"));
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
