// One tube drawn from a type within a tolerance: repeatable for a seed, bounded by the
// tolerance, spread as stated over many seeds, and seen in the currents as a perveance and an
// amplification factor.
#include "TubeDraw.h"
#include "TubeModel.h"

#include <QTest>

#include <cmath>
#include <set>

namespace
{

// The small-signal amplification factor of the model at a point: gm times ra.
double ModelMu(const TubeParams& tube, double dblVa, double dblVs, double dblVg)
{
    auto Ia = [&](double dblA, double dblG) {
        return TubeModelCurrents(tube, dblA, dblVs, dblG, tube.dblVfRated).dblIa;
    };
    const double dblGm = (Ia(dblVa, dblVg + 0.01) - Ia(dblVa, dblVg - 0.01)) / 0.02;
    const double dblGa = (Ia(dblVa + 0.1, dblVg) - Ia(dblVa - 0.1, dblVg)) / 0.2;
    return dblGm / dblGa;
}

} // namespace

class TestTubeDraw : public QObject
{
    Q_OBJECT
private slots:
    void sameSeedSameTube();
    void noToleranceIsTheType();
    void spreadOverManySeeds_data();
    void spreadOverManySeeds();
    void currentsFollowTheSpread_data();
    void currentsFollowTheSpread();
};

void TestTubeDraw::sameSeedSameTube()
{
    std::set<std::pair<double, double>> drawn;
    for (uint32_t intSeed = 0; intSeed < 200; ++intSeed) {
        const TubeSpread a = DrawSpread(5, intSeed), b = DrawSpread(5, intSeed);
        QCOMPARE(a.dblPerveance, b.dblPerveance);
        QCOMPARE(a.dblMu, b.dblMu);
        drawn.insert({a.dblPerveance, a.dblMu});
    }
    QCOMPARE(drawn.size(), size_t(200)); // every seed its own tube
    // The same on every platform: the generator's raw output, not a library's distribution.
    const TubeSpread first = DrawSpread(10, 1);
    QVERIFY(std::abs(first.dblPerveance) <= 0.1 && std::abs(first.dblMu) <= 0.1);
    QCOMPARE(QString::number(first.dblPerveance, 'f', 9),
             QString::number(DrawSpread(10, 1).dblPerveance, 'f', 9));
}

void TestTubeDraw::noToleranceIsTheType()
{
    for (const TubeParams& type : TubeTable) {
        const TubeSpread spread = DrawSpread(0, 42);
        QCOMPARE(spread.dblPerveance, 0.0);
        QCOMPARE(spread.dblMu, 0.0);
        const TubeParams tube = IndividualTube(type, spread);
        QCOMPARE(TubeModelCurrents(tube, 250, 250, -5, 6.3).dblIa,
                 TubeModelCurrents(type, 250, 250, -5, 6.3).dblIa);
        QCOMPARE(tube.dblKg1, type.dblKg1);
        QCOMPARE(tube.dblMu, type.dblMu);
    }
}

// Over 4000 seeds each share lies within the tolerance, averages 0, has the standard deviation
// of a normal distribution of sigma tolerance / 2 cut at 2 sigma (0.4398 of the tolerance),
// about 71.5 % of the tubes lie within half the tolerance, and the perveance and mu are drawn
// independently.
void TestTubeDraw::spreadOverManySeeds_data()
{
    QTest::addColumn<double>("dblTolerancePct");
    QTest::newRow("1 %") << 1.0;
    QTest::newRow("5 %") << 5.0;
    QTest::newRow("20 %") << 20.0;
}

void TestTubeDraw::spreadOverManySeeds()
{
    QFETCH(double, dblTolerancePct);
    const double dblBound = dblTolerancePct / 100.0;
    const int intCount = 4000;
    double dblSum[2] = {0, 0}, dblSquares[2] = {0, 0}, dblProduct = 0;
    int intWithinHalf[2] = {0, 0};
    for (int k = 0; k < intCount; ++k) {
        const TubeSpread s = DrawSpread(dblTolerancePct, uint32_t(1000 + k));
        const double dblShare[2] = {s.dblPerveance, s.dblMu};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(std::abs(dblShare[i]) <= dblBound);
            dblSum[i] += dblShare[i];
            dblSquares[i] += dblShare[i] * dblShare[i];
            intWithinHalf[i] += std::abs(dblShare[i]) <= dblBound / 2 ? 1 : 0;
        }
        dblProduct += s.dblPerveance * s.dblMu;
    }
    double dblSd[2];
    for (int i = 0; i < 2; ++i) {
        const double dblMean = dblSum[i] / intCount;
        dblSd[i] = std::sqrt(dblSquares[i] / intCount - dblMean * dblMean);
        QVERIFY2(std::abs(dblMean) < 0.025 * dblBound, qPrintable(QString::number(dblMean)));
        QVERIFY2(std::abs(dblSd[i] / dblBound - 0.4398) < 0.02,
                 qPrintable(QString::number(dblSd[i] / dblBound)));
        const double dblHalf = double(intWithinHalf[i]) / intCount;
        QVERIFY2(std::abs(dblHalf - 0.7152) < 0.03, qPrintable(QString::number(dblHalf)));
    }
    const double dblCorrelation =
        (dblProduct / intCount - dblSum[0] / intCount * dblSum[1] / intCount) /
        (dblSd[0] * dblSd[1]);
    QVERIFY2(std::abs(dblCorrelation) < 0.06, qPrintable(QString::number(dblCorrelation)));
}

// A perveance share scales the currents by as much at every point. A share of the equations' mu
// moves the amplification factor gm * ra read from the curves the same way, by a good part of
// the share (at these points a quarter of it for the 12AU7, most of it for the 12AX7).
void TestTubeDraw::currentsFollowTheSpread_data()
{
    QTest::addColumn<QString>("strTube");
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVs");
    QTest::addColumn<double>("dblVg");
    QTest::newRow("12AU7") << "12AU7" << 250.0 << 0.0 << -8.5;
    QTest::newRow("12AX7") << "12AX7" << 250.0 << 0.0 << -2.0;
    QTest::newRow("300B") << "300B" << 250.0 << 0.0 << -50.0;
    QTest::newRow("EL34") << "EL34" << 250.0 << 250.0 << -12.2;
}

void TestTubeDraw::currentsFollowTheSpread()
{
    QFETCH(QString, strTube);
    QFETCH(double, dblVa);
    QFETCH(double, dblVs);
    QFETCH(double, dblVg);
    const TubeParams& type = *FindTube(strTube.toStdString());
    const TubeCurrents nominal = TubeModelCurrents(type, dblVa, dblVs, dblVg, type.dblVfRated);
    for (double dblShare : {-0.08, -0.02, 0.03, 0.1}) {
        const TubeParams richer = IndividualTube(type, TubeSpread{dblShare, 0.0});
        const TubeCurrents c = TubeModelCurrents(richer, dblVa, dblVs, dblVg, type.dblVfRated);
        QVERIFY(std::abs(c.dblIa / nominal.dblIa - (1 + dblShare)) < 1e-9);
        if (type.blnPentode)
            QVERIFY(std::abs(c.dblIs / nominal.dblIs - (1 + dblShare)) < 1e-9);
    }
    if (type.blnPentode)
        return; // a pentode's mu is its screen grid's, not seen as gm * ra at the anode
    const double dblMuNominal = ModelMu(type, dblVa, dblVs, dblVg);
    for (double dblShare : {-0.1, -0.03, 0.05, 0.1}) {
        const TubeParams tube = IndividualTube(type, TubeSpread{0.0, dblShare});
        const double dblRatio = ModelMu(tube, dblVa, dblVs, dblVg) / dblMuNominal;
        const double dblPart = (dblRatio - 1) / dblShare;
        QVERIFY2(
            dblPart > 0.2 && dblPart < 1.05,
            qPrintable(QStringLiteral("mu x %1 for a share of %2").arg(dblRatio).arg(dblShare)));
    }
}

QTEST_GUILESS_MAIN(TestTubeDraw)
#include "tst_tubedraw.moc"
