// What readings can vouch for: clipped readings found in a file's curves, and the current
// resolution from the converter step or from the readings.
#include "Readings.h"

#include <QTest>

namespace
{

// One curve of Ia readings in sweep order (Is the same list reversed when blnScreen).
CurveFamily OneCurve(const QList<double>& readings, bool blnScreen)
{
    // Only the current chosen by blnScreen is set on each point; the other keeps CurvePoint's
    // default.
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

// Qt Test runs each _data slot before the test of the same name, then that test once per row.
class TestReadings : public QObject
{
    Q_OBJECT
private slots:
    void clippedReadings_data();
    void clippedReadings();
    void resolution_data();
    void resolution();
    void flaggedReadings_data();
    void flaggedReadings();
};

void TestReadings::clippedReadings_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<bool>("blnScreen");
    QTest::addColumn<QString>("strClipped"); // one character per point: x clipped
    // The top value 9 occurs twice, and both points count as clipped, the first included.
    QTest::newRow("two equal at the end") << QList<double>{1, 5, 9, 9} << false << "..xx";
    QTest::newRow("three equal at the start (a screen falling with Va)")
        << QList<double>{56, 56, 56, 40, 30} << true << "xxx..";
    // The top 9 occurs once, so nothing shows that the reading was cut off there.
    QTest::newRow("one at the top is a reading") << QList<double>{1, 5, 9} << false << "...";
    // The repeated 0 lies below the curve's top of 7; a repeat counts only at the top.
    QTest::newRow("equal readings at the low end are not clipped")
        << QList<double>{0, 0, 0, 3, 7} << false << ".....";
    // Here the repeated value is also the top, yet a top of zero marks nothing.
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
    // A row holds one list, so the row that needs a second curve is recognised by its tag. Rename
    // it in one place only and 4, 4 becomes the family's top, which fails the row.
    if (QTest::currentDataTag() == QByteArray("equal, but below another curve's top")) {
        Curve higher;
        CurvePoint p;
        p.dblIa = 6;
        // Both points start at 6 and the first is then lowered to 2: the family's top is a single
        // 6, above the repeated 4.
        higher.points = {p, p};
        higher.points[0].dblIa = 2;
        f.curves.push_back(higher);
    }
    const int intMarked = MarkClippedReadings(f);
    QString strSeen;
    for (const CurvePoint& p : f.curves[0].points)
        strSeen += (blnScreen ? p.blnIsClipped : p.blnIaClipped) ? 'x' : '.';
    QCOMPARE(strSeen, strClipped);
    // The count covers the whole family, so a mark on the added higher curve would fail here
    // though strSeen shows the first curve only.
    QCOMPARE(intMarked, int(strClipped.count('x')));
    QCOMPARE(ClippedPointCount(f), intMarked);
}

void TestReadings::resolution_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("dblKnownStep");
    QTest::addColumn<double>("dblResolution");
    // The repeated 0.5 differs by 0, which must not be taken as the smallest step; 0.52 - 0.5
    // gives 0.02.
    QTest::newRow("smallest difference of two-decimal readings")
        << QList<double>{0.5, 0.52, 0.55, 1.2, 0.5} << 0.0 << 0.02;
    // The known step is returned although the readings themselves differ by as little as 0.02.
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
    // A tolerance is needed because 0.52 - 0.5 is not exactly 0.02 in binary floating point.
    QVERIFY(std::fabs(CurrentResolution(f, Current::Ia) - dblResolution) < 1e-12);
}

void TestReadings::flaggedReadings_data()
{
    // Two curves of three points: Ia 1 2 3 | 0 5 6, Is 1 1 1 | 0 1 1. A flag is "N:a", "N:s"
    // or "N:as", N counting the points from 0; a point marked before carries a "*".
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("strIa"); // per point: x clipped
    QTest::addColumn<QString>("strIs");
    QTest::addColumn<int>("intMarked");
    // Point 4 is curve 4 / 3 = 1, point 4 % 3 = 1: the reading Ia 5.
    QTest::newRow("Ia on the second curve") << QStringList{"4:a"} << "....x."
                                            << "......" << 1;
    QTest::newRow("Is alone") << QStringList{"1:s"} << "......"
                              << ".x...." << 1;
    // One flag marks two currents and counts 2: the result counts marked readings, not points.
    QTest::newRow("both currents") << QStringList{"2:as"} << "..x..."
                                   << "..x..." << 2;
    // Point 3 opens the second curve, where Ia and Is are both 0.
    QTest::newRow("at cut-off it marks nothing") << QStringList{"3:as"} << "......"
                                                 << "......" << 0;
    // Index 6 is one past the last point; it is skipped and the flag after it still applies.
    QTest::newRow("beyond the points") << QStringList{"6:a", "0:a"} << "x....."
                                       << "......" << 1;
    QTest::newRow("marked before stays, not counted") << QStringList{"*5:a", "5:a"} << ".....x"
                                                      << "......" << 0;
}

void TestReadings::flaggedReadings()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, strIa);
    QFETCH(QString, strIs);
    QFETCH(int, intMarked);
    CurveFamily f = OneCurve({1, 2, 3}, false);
    f.curves.push_back(OneCurve({0, 5, 6}, false).curves.front());
    // Is is 0 just where Ia is 0, so that one point is at cut-off for both currents.
    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < 3; ++k)
            f.curves[c].points[k].dblIs = c == 1 && k == 0 ? 0.0 : 1.0;
    std::vector<LimitFlag> limits;
    for (QString strFlag : flags) {
        const bool blnBefore = strFlag.startsWith('*');
        if (blnBefore)
            strFlag.remove(0, 1);
        const QStringList parts = strFlag.split(':');
        const size_t intPoint = parts[0].toUInt();
        // A starred entry indexes the curves directly, so it must lie within 0 to 5, and it sets
        // the Ia mark whatever its letters say.
        if (blnBefore)
            f.curves[intPoint / 3].points[intPoint % 3].blnIaClipped = true;
        else
            limits.push_back({intPoint, parts[1].contains('a'), parts[1].contains('s')});
    }
    // This call also sets the marks in f, so it must come before the strings are built.
    QCOMPARE(MarkFlaggedReadings(f, limits), intMarked);
    QString strGotIa, strGotIs;
    for (const Curve& c : f.curves)
        for (const CurvePoint& p : c.points) {
            strGotIa += p.blnIaClipped ? 'x' : '.';
            strGotIs += p.blnIsClipped ? 'x' : '.';
        }
    QCOMPARE(strGotIa, strIa);
    QCOMPARE(strGotIs, strIs);
}

QTEST_APPLESS_MAIN(TestReadings)
#include "tst_readings.moc"
