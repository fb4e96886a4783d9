// What readings can vouch for: clipped readings found in a file's curves, and the current
// resolution from the converter step or from the readings.
#include "Readings.h"

#include <QTest>

namespace
{

// One curve of Ia readings in sweep order (Is the same list reversed when blnScreen).
CurveFamily OneCurve(const QList<double>& readings, bool blnScreen)
{
    CurveFamily f;
    Curve c;
    for (double dbl : readings) {
        CurvePoint p;
        (blnScreen ? p.dblIs : p.dblIa) = dbl;
        c.points.push_back(p);
    }
    f.curves.push_back(c);
    return f;
}

} // namespace

class TestReadings : public QObject
{
    Q_OBJECT
private slots:
    void clippedReadings_data();
    void clippedReadings();
    void resolution_data();
    void resolution();
};

void TestReadings::clippedReadings_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<bool>("blnScreen");
    QTest::addColumn<QString>("strClipped"); // one character per point: x clipped
    QTest::newRow("two equal at the end") << QList<double>{1, 5, 9, 9} << false << "..xx";
    QTest::newRow("three equal at the start (a screen falling with Va)")
        << QList<double>{56, 56, 56, 40, 30} << true << "xxx..";
    QTest::newRow("one at the top is a reading") << QList<double>{1, 5, 9} << false << "...";
    QTest::newRow("equal readings at the low end are not clipped")
        << QList<double>{0, 0, 0, 3, 7} << false << ".....";
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << false << "...";
    QTest::newRow("equal, but below another curve's top")
        << QList<double>{1, 4, 4} << false << "...";
}

void TestReadings::clippedReadings()
{
    QFETCH(QList<double>, readings);
    QFETCH(bool, blnScreen);
    QFETCH(QString, strClipped);
    CurveFamily f = OneCurve(readings, blnScreen);
    if (QTest::currentDataTag() == QByteArray("equal, but below another curve's top")) {
        Curve higher;
        CurvePoint p;
        p.dblIa = 6;
        higher.points = {p, p};
        higher.points[0].dblIa = 2;
        f.curves.push_back(higher);
    }
    const int intMarked = MarkClippedReadings(f);
    QString strSeen;
    for (const CurvePoint& p : f.curves[0].points)
        strSeen += (blnScreen ? p.blnIsClipped : p.blnIaClipped) ? 'x' : '.';
    QCOMPARE(strSeen, strClipped);
    QCOMPARE(intMarked, int(strClipped.count('x')));
    QCOMPARE(ClippedPointCount(f), intMarked);
}

void TestReadings::resolution_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("dblKnownStep");
    QTest::addColumn<double>("dblResolution");
    QTest::newRow("smallest difference of two-decimal readings")
        << QList<double>{0.5, 0.52, 0.55, 1.2, 0.5} << 0.0 << 0.02;
    QTest::newRow("the converter step where known")
        << QList<double>{0.5, 0.52, 0.55} << 0.0228 << 0.0228;
    QTest::newRow("one reading") << QList<double>{0.5} << 0.0 << 0.0;
}

void TestReadings::resolution()
{
    QFETCH(QList<double>, readings);
    QFETCH(double, dblKnownStep);
    QFETCH(double, dblResolution);
    CurveFamily f = OneCurve(readings, false);
    f.dblIaStep = dblKnownStep;
    QVERIFY(std::fabs(CurrentResolution(f, Current::Ia) - dblResolution) < 1e-12);
}

QTEST_APPLESS_MAIN(TestReadings)
#include "tst_readings.moc"
