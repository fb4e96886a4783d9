/*
 * Checks how the text of curve files becomes a CurveFamily: the tracer's lines and the program's
 * own CSV are read through ReadCurveFile, and the format is told apart by DetectCurveFormat.
 * Malformed input is held to the exact message with its line number. Further tests put curves into
 * sweep order with OrderSweeps and compare families with themselves through CompareFamilies, where
 * the expected difference is exactly zero. The inputs are strings and families built in memory, so
 * no test needs a file on disk or the result of another.
 */
#include "CsvCurveReader.h"
#include "CsvFile.h"
#include "CurveFile.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "Matching.h"
#include "SweepOrder.h"
#include "TracerFileReader.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <map>

namespace
{

// The two-supply tracer's file of an ECC88: two curves (grid set 0 and -2 V) of three points,
// the third point of the first held by the anode supply's current limit, temperatures missing
// on some lines, the grid's measured voltage written with either sign, CR LF line ends.
const std::string TracerFile = "% Sample: ECC88 no. 3\r\n"
                               "% Date: 2026-11-02 14:05\r\n"
                               "%\r\n"
                               "150 0.05 149.98 0.00213 0 0 0.001 0 1e-06 0 24.5\r\n"
                               "200 0.05 199.97 0.00801 0 0 0.001 0 2e-06 0 24.6\r\n"
                               "250 0.05 243.1 0.05 1 0 0.001 0 2e-06 0 NA\r\n"
                               "150 0.05 150.01 1.2e-4 0 -2 0.001 2.001 0 0 24.7\r\n"
                               "200 0.05 200.02 0.0021 0 -2 0.001 -1.999 0 0 NA\r\n"
                               "250 0.05 249.99 5.1e-3 0 -2 0.001 2.0 0 0 NA\r\n"
                               "\r\n";

// The family's point k (curve after curve).
const CurvePoint& PointAt(const CurveFamily& f, size_t k)
{
    // Counts k down by the length of each curve passed: with curves of three points, k = 4 is
    // point 1 of the second curve.
    for (const Curve& c : f.curves) {
        if (k < c.points.size())
            return c.points[k];
        k -= c.points.size();
    }
    // Static, so that the reference returned for a k past the last point stays valid after the
    // call.
    static const CurvePoint none;
    return none;
}

// The length is passed along, so a zero byte in the data does not cut the string short.
std::string Bytes(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

// Screen and heater voltages are fixed, since the tests using this vary only Va, Vg and Ia.
CurvePoint Point(double va, double vg, double ia)
{
    CurvePoint p;
    p.dblVa = va;
    p.dblVg = vg;
    p.dblVs = 150;
    p.dblVf = 6.3;
    p.dblIa = ia;
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, to fill the table of rows. Because Q_OBJECT stands in a .cpp file, the moc output has to
// be included at the end.
class TstCurveFile : public QObject
{
    Q_OBJECT

private slots:
    // Every point as the tube saw it: Va measured, Vg the mean of what the grid saw along the
    // curve (negative whichever sign the supply wrote), Ia in mA, the limited point clipped and
    // only it; one curve per grid set value; the sample and the date from the comments.
    void TracerPointForPoint()
    {
        CurveFamily f;
        std::string strError;
        QVERIFY2(ReadCurveFile(TracerFile, "/data/tubes/ecc88-3.txt", f, strError),
                 strError.c_str());
        QCOMPARE(f.origin.format, CurveFormat::PsuTracer);
        // The family keeps the bare file name, without the directories of the path passed in.
        QCOMPARE(f.origin.strFileName, std::string("ecc88-3.txt"));
        QCOMPARE(f.origin.strSample, std::string("ECC88 no. 3"));
        QCOMPARE(f.origin.strDate, std::string("2026-11-02 14:05"));
        QVERIFY(IsForeign(f));
        QCOMPARE(f.swept, Electrode::Va);
        QCOMPARE(f.stepped, Electrode::Vg);
        QCOMPARE(f.curves.size(), size_t(2));
        QCOMPARE(f.curves[0].points.size(), size_t(3));
        QCOMPARE(f.curves[1].points.size(), size_t(3));
        QCOMPARE(f.curves[0].dblStep, 0.0);
        struct Expected {
            double va, vg, ia;
            bool blnClipped;
        };
        // Currents in the file are in A: 0.00213 becomes 2.13 mA. The third point stands at 0.05
        // A, the set current of its supply, with the limiter flag 1, hence 50 mA and clipped. In
        // the second curve the grid reads 2.001, -1.999 and 2.0, whose magnitudes average to 2,
        // hence Vg -2.
        const Expected expected[] = {{149.98, 0, 2.13, false}, {199.97, 0, 8.01, false},
                                     {243.1, 0, 50, true},     {150.01, -2, 0.12, false},
                                     {200.02, -2, 2.1, false}, {249.99, -2, 5.1, false}};
        for (size_t k = 0; k < 6; ++k) {
            const CurvePoint& p = PointAt(f, k);
            QCOMPARE(p.dblVa, expected[k].va);
            // An absolute tolerance, because the expected value may be 0, where the relative
            // comparison QCOMPARE makes of doubles leaves no room for rounding.
            QVERIFY(std::fabs(p.dblVg - expected[k].vg) < 1e-12);
            // Three points a curve, so k / 3 is the curve; each point carries the same Vg as its
            // curve's step.
            QCOMPARE(p.dblVg, f.curves[k / 3].dblStep);
            QVERIFY2(std::fabs(p.dblIa - expected[k].ia) < 1e-12, qPrintable(QString::number(k)));
            QCOMPARE(p.blnIaClipped, expected[k].blnClipped);
            QCOMPARE(p.blnIsClipped, false);
            QCOMPARE(p.dblIs, 0.0);
        }
    }

    // Curves by the grid's set value wherever its lines stand; a file of data lines alone.
    void TracerCurvesBySetValue()
    {
        // The lines alternate between grid set values -1 and -3, so a reader that began a new
        // curve at every change would return four curves instead of two.
        const std::string bytes = "100 0.1 100 0.001 0 -1 0.01 -1 0 0 NA\n"
                                  "100 0.1 100 0.0005 0 -3 0.01 -3 0 0 NA\n"
                                  "200 0.1 200 0.004 0 -1 0.01 -1 0 0 NA\n"
                                  "200 0.1 200 0.002 0 -3 0.01 -3 0 0 NA\n";
        CurveFamily f;
        std::string strError;
        QVERIFY2(ReadCurveFile(bytes, "x", f, strError), strError.c_str());
        QCOMPARE(f.curves.size(), size_t(2));
        QCOMPARE(f.curves[0].dblStep, -1.0);
        // The last point of the -1 V curve is the third line of the file, 0.004 A or 4 mA; the
        // first of the -3 V curve is the second line, 0.0005 A or 0.5 mA.
        QCOMPARE(f.curves[0].points.back().dblIa, 4.0);
        QCOMPARE(f.curves[1].dblStep, -3.0);
        QCOMPARE(f.curves[1].points.front().dblIa, 0.5);
        QVERIFY(f.origin.strSample.empty());
    }

    void TracerMalformed_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("strError");
        const std::string head = "% 6N23P\r\n150 0.05 149.98 0.00213 0 -1 0.001 1 0 0 NA\r\n";
        QTest::newRow("a value missing")
            << head + "150 0.05 149.98 0.00213 0 -1 0.001 1 0 0\r\n"
            << "line 3: 10 values where 11 are expected (set voltage, set current, voltage, "
               "current and limiter flag of each supply, then the temperature)";
        QTest::newRow("a voltage that is no number")
            << head + "150 0.05 14g.98 0.00213 0 -1 0.001 1 0 0 NA\r\n"
            << "line 3: the supply 1 voltage \"14g.98\" is not a number";
        // NA is accepted only for the temperature, the last value of a line; a measured current
        // has to be a number.
        QTest::newRow("NA where a current is measured")
            << head + "150 0.05 149.98 NA 0 -1 0.001 1 0 0 NA\r\n"
            << "line 3: the supply 1 current \"NA\" is not a number";
        // Written as a number but too large for a double, so it is refused instead of being read
        // as infinity.
        QTest::newRow("infinity") << head + "150 0.05 149.98 1e999 0 -1 0.001 1 0 0 NA\r\n"
                                  << "line 3: the supply 1 current \"1e999\" is not a number";
        QTest::newRow("a decimal comma") << head + "150 0.05 149,98 0.002 0 -1 0.001 1 0 0 20\r\n"
                                         << "line 3: the supply 1 voltage \"149,98\" is not a "
                                            "number";
        QTest::newRow("comments alone") << std::string("% 6N23P\r\n% 2026-01-02\r\n")
                                        << "line 3: no measured points (one line a point of 11 "
                                           "values)";
    }
    void TracerMalformed()
    {
        QFETCH(std::string, bytes);
        QFETCH(QString, strError);
        CurveFamily f;
        // A marker to show that a failed read leaves the caller's family as it was.
        f.strSource = "kept";
        std::string strMessage;
        QVERIFY(!ReadCurveFile(bytes, "bad.dat", f, strMessage));
        QCOMPARE(QString::fromStdString(strMessage), strError);
        QCOMPARE(f.strSource, std::string("kept"));
    }

    // The content decides, whatever the file is called; where it tells nothing, the ending
    // chooses whose message names the fault.
    void Detection_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("strName");
        QTest::addColumn<int>("intFormat");
        // A data file as the program writes it, from a family without curves, so the format has to
        // be recognised without any measured point.
        const std::string ovd = Bytes(DataFileBytes(MatrixFromFamily(CurveFamily{}), QLocale::c()));
        const std::string csv = "point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\r\n";
        QTest::newRow("tracer's file as .txt")
            << TracerFile << "tube.txt" << int(CurveFormat::PsuTracer);
        // An empty line and a leading blank come before the values, and the ending is that of
        // another format; the content still wins.
        QTest::newRow("tracer's lines alone as .ovd")
            << std::string("\n 100 0.1 100 0.001 0 -1 0.01 -1 0 0 NA\n") << "tube.ovd"
            << int(CurveFormat::PsuTracer);
        QTest::newRow("data file as .dat") << ovd << "tube.dat" << int(CurveFormat::Instrument);
        QTest::newRow("CSV as .txt") << csv << "tube.txt" << int(CurveFormat::Csv);
        // A byte order mark, a quoted name, POINT in capitals, the columns in another order and
        // one extra column: none of them may hide the header.
        QTest::newRow("CSV quoted, other order, other case")
            << std::string("\xEF\xBB\xBF\"Curve\",POINT,Va_V,Vg_V,Vs_V,Vf_V,Ia_mA,Is_mA,note\n")
            << "x" << int(CurveFormat::Csv);
        // The ending is in capitals here, so it has to be matched without regard to case.
        QTest::newRow("unknown as .DAT")
            << std::string("hello\n") << "T.DAT" << int(CurveFormat::PsuTracer);
        QTest::newRow("unknown as .csv")
            << std::string("hello\n") << "t.csv" << int(CurveFormat::Csv);
        // An ending that belongs to neither of the other two formats falls back to the
        // instrument's data file.
        QTest::newRow("unknown as .txt")
            << std::string("hello\n") << "t.txt" << int(CurveFormat::Instrument);
    }
    void Detection()
    {
        QFETCH(std::string, bytes);
        QFETCH(QString, strName);
        QFETCH(int, intFormat);
        QCOMPARE(int(DetectCurveFormat(bytes, strName.toStdString())), intFormat);
    }

    // The CSV this program writes (Export CSV) comes back as the family it was written from:
    // every point, a current that was not a number, the swept and stepped voltages.
    void CsvRoundTrip_data()
    {
        QTest::addColumn<int>("intType");
        // One row for each measurement type that CsvRoundTrip builds a table for, 0 to 4.
        for (int t = 0; t < 5; ++t)
            QTest::addRow("type %d", t) << t;
    }
    void CsvRoundTrip()
    {
        QFETCH(int, intType);
        MeasMatrix m;
        int k = 0;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 7; ++i, ++k) {
                // Types 0 and 1 sweep Vg from -1 to -7 V with Va stepped 100.5, 150.5, 200.5;
                // types 2 and 3 sweep Va from 3 to 21 V with Vg stepped -1.1, -2.2, -3.3. Type 4
                // keeps those Vg steps, holds Va at 250 and sweeps Vf instead.
                const double x = 0.1 * (i + 1) * (intType == 0 || intType == 1 ? -10 : 30);
                const double s = intType == 0 || intType == 1 ? 100.5 + 50 * c : -1.1 * (c + 1);
                m(k, ColCurve) = c + 1;
                m(k, ColVa) = intType >= 2 && intType <= 3 ? x : intType == 4 ? 250 : s;
                m(k, ColVg) = intType >= 2 ? s : x;
                // In types 1 and 3 the screen voltage follows the anode voltage, so two columns
                // change together within the table; the reader has to accept this and still find
                // the same swept and stepped voltages.
                m(k, ColVs) = intType == 1 ? s : intType == 3 ? x : 150;
                m(k, ColVf) = intType == 4 ? 0.9 * (i + 1) : 6.3;
                // Row 5, the sixth point of the first curve, has no valid current. The division by
                // 7 gives the others long fractions, so digits lost in the text would show.
                m(k, ColIa) = k == 5 ? std::nan("") : 0.1 + 0.37 * k * k / 7.0;
                m(k, ColIs) = intType == 1 || intType == 3 ? 0 : 0.0123 * k;
            }
        const CurveFamily written = FamilyFromMatrix(m, intType, "t");
        CurveFamily read;
        std::string strError;
        QVERIFY2(ReadCurveFile(Bytes(CsvBytes(CsvPointsOfTable(m))), "t.csv", read, strError),
                 strError.c_str());
        QCOMPARE(read.origin.format, CurveFormat::Csv);
        QCOMPARE(read.swept, written.swept);
        QCOMPARE(read.stepped, written.stepped);
        QCOMPARE(read.curves.size(), written.curves.size());
        for (size_t c = 0; c < read.curves.size(); ++c) {
            QCOMPARE(read.curves[c].dblStep, written.curves[c].dblStep);
            QCOMPARE(read.curves[c].points.size(), written.curves[c].points.size());
            for (size_t i = 0; i < read.curves[c].points.size(); ++i) {
                const CurvePoint& a = read.curves[c].points[i];
                const CurvePoint& b = written.curves[c].points[i];
                // NaN does not equal itself under ==, so the two sides are first compared for
                // being NaN and by value only where the written one is a number.
                QCOMPARE(std::isnan(a.dblIa), std::isnan(b.dblIa));
                if (!std::isnan(b.dblIa))
                    QCOMPARE(a.dblIa, b.dblIa);
                QCOMPARE(a.dblIs, b.dblIs);
                QCOMPARE(a.dblVa, b.dblVa);
                QCOMPARE(a.dblVg, b.dblVg);
                QCOMPARE(a.dblVs, b.dblVs);
                QCOMPARE(a.dblVf, b.dblVf);
            }
        }
    }

    // Measured voltages wander a little within a curve: still read, the step the curve's mean;
    // two voltages that really change together are refused as in the data file.
    void CsvMeasuredVoltages()
    {
        const std::string header = "point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\n";
        CurveFamily f;
        std::string strError;
        QVERIFY2(ReadCurveFile(header + "1,1,1,0,-2.01,0,100,0\n2,1,4,0,-1.99,0,200,0\n"
                                        "3,1,9,0,-2.0,0,300,0\n1,2,0.5,0,-4.0,0,100,0\n"
                                        "2,2,2,0,-4.02,0,200,0\n",
                               "m.csv", f, strError),
                 strError.c_str());
        QCOMPARE(f.swept, Electrode::Va);
        QCOMPARE(f.stepped, Electrode::Vg);
        // The mean of -2.01, -1.99 and -2.0 is -2.0, and that of -4.0 and -4.02 is -4.01.
        QVERIFY(std::fabs(f.curves[0].dblStep - -2.0) < 1e-12);
        QVERIFY(std::fabs(f.curves[1].dblStep - -4.01) < 1e-12);
        // The wandering readings are replaced by the mean, so every point of a curve lies exactly
        // on its step.
        QCOMPARE(f.curves[1].points[0].dblVg, f.curves[1].dblStep);
        QCOMPARE(f.curves[1].points[1].dblVg, f.curves[1].dblStep);
        QVERIFY(!ReadCurveFile(header + "1,1,1,0,-2,0,100,0\n2,1,4,0,-12,0,200,0\n", "m.csv", f,
                               strError));
        QCOMPARE(QString::fromStdString(strError),
                 QStringLiteral("line 3: more than one voltage changes within a curve (Va, Vg)"));
    }

    void CsvMalformed_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("strError");
        const std::string header = "point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\r\n";
        QTest::newRow("a column missing")
            << std::string("point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V\r\n1,1,1,0,-2,0,100\r\n")
            << "line 1: not the header of a CSV file of curves "
               "(point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V)";
        // The first data line is whole and the second lacks a field, so the count is checked on
        // every line and not only on the first.
        QTest::newRow("a field missing") << header + "1,1,1,0,-2,0,100,6.3\r\n1,1,1,0,-2,0,6.3\r\n"
                                         << "line 3: 7 fields where the header has 8";
        QTest::newRow("a voltage empty") << header + "1,1,1,0,,0,100,6.3\r\n"
                                         << "line 2: the Vg_V value \"\" is not a number";
        QTest::newRow("curve 0") << header + "1,0,1,0,-2,0,100,6.3\r\n"
                                 << "line 2: the curve \"0\" is not a whole number from 1";
        QTest::newRow("a quote not closed") << header + "1,1,\"1,0,-2,0,100,6.3\r\n"
                                            << "line 2: a quote that is not closed";
        // As with the tracer's comments alone, the line named is the one after the last line
        // present.
        QTest::newRow("header alone") << header << "line 2: no measured points after the header";
    }
    void CsvMalformed()
    {
        QFETCH(std::string, bytes);
        QFETCH(QString, strError);
        CurveFamily f;
        std::string strMessage;
        QVERIFY(!ReadCurveFile(bytes, "bad.csv", f, strMessage));
        QCOMPARE(QString::fromStdString(strMessage), strError);
    }

    // A curve listed out of the order of its swept voltage, or measuring one voltage twice,
    // becomes one point a voltage in rising order, repeats averaged; a clean sweep either way
    // and a curve whose swept voltage never changes stay as they are.
    void SweepOrder_data()
    {
        QTest::addColumn<std::vector<double>>("dblVg");
        QTest::addColumn<std::vector<double>>("dblIa");
        QTest::addColumn<std::vector<bool>>("blnClipped");
        QTest::addColumn<std::vector<double>>("dblVgOut");
        QTest::addColumn<std::vector<double>>("dblIaOut");
        QTest::addColumn<std::vector<bool>>("blnClippedOut");
        using D = std::vector<double>;
        using B = std::vector<bool>;
        // Stands for a reading that is missing, to show how repeats are averaged around it.
        const double nan = std::nan("");
        QTest::newRow("rising") << D{-4, -3, -2} << D{1, 2, 3} << B{0, 0, 0} << D{-4, -3, -2}
                                << D{1, 2, 3} << B{0, 0, 0};
        QTest::newRow("falling") << D{-2, -3, -4} << D{3, 2, 1} << B{0, 0, 0} << D{-2, -3, -4}
                                 << D{3, 2, 1} << B{0, 0, 0};
        // The clipped flag belongs to the point at -2 V and has to move with it when the points
        // are sorted.
        QTest::newRow("unsorted") << D{-3, -4, -2} << D{2, 1, 3} << B{0, 0, 1} << D{-4, -3, -2}
                                  << D{1, 2, 3} << B{0, 0, 1};
        // The two readings at -3 V give (2 + 2.5) / 2 = 2.25, and one clipped reading is enough to
        // mark the merged point as clipped.
        QTest::newRow("repeated") << D{-4, -3, -3, -2} << D{1, 2, 2.5, 3} << B{0, 1, 0, 0}
                                  << D{-4, -3, -2} << D{1, 2.25, 3} << B{0, 1, 0};
        // A sweep there and back: the first and last points share -4 V and average to 1.25,
        // although they are not neighbours in the list.
        QTest::newRow("up and down")
            << D{-4, -2, -4} << D{1, 3, 1.5} << B{0, 0, 0} << D{-4, -2} << D{1.25, 3} << B{0, 0};
        // The NaN at -2 V is left out of the mean, so the other reading, 3, stands alone instead
        // of being spoilt by it.
        QTest::newRow("a repeat not a number")
            << D{-2, -3, -2} << D{nan, 2, 3} << B{0, 0, 0} << D{-3, -2} << D{2, 3} << B{0, 0};
        QTest::newRow("not swept") << D{-2, -2, -2} << D{1, 2, 3} << B{0, 0, 0} << D{-2, -2, -2}
                                   << D{1, 2, 3} << B{0, 0, 0};
    }
    void SweepOrder()
    {
        QFETCH(std::vector<double>, dblVg);
        QFETCH(std::vector<double>, dblIa);
        QFETCH(std::vector<bool>, blnClipped);
        QFETCH(std::vector<double>, dblVgOut);
        QFETCH(std::vector<double>, dblIaOut);
        QFETCH(std::vector<bool>, blnClippedOut);
        CurveFamily f;
        f.swept = Electrode::Vg;
        f.stepped = Electrode::Va;
        f.curves.resize(1);
        for (size_t i = 0; i < dblVg.size(); ++i) {
            f.curves[0].points.push_back(Point(250, dblVg[i], dblIa[i]));
            f.curves[0].points.back().blnIaClipped = blnClipped[i];
        }
        // In each row that is to change, the list of voltages changes too, so comparing the
        // voltages is enough to tell whether OrderSweeps should report one curve changed or none.
        const bool blnChange = dblVgOut != dblVg;
        QCOMPARE(OrderSweeps(f), blnChange ? 1 : 0);
        const std::vector<CurvePoint>& points = f.curves[0].points;
        QCOMPARE(points.size(), dblVgOut.size());
        for (size_t i = 0; i < points.size(); ++i) {
            QCOMPARE(points[i].dblVg, dblVgOut[i]);
            QCOMPARE(points[i].dblIa, dblIaOut[i]);
            // An element of std::vector<bool> is a proxy object and not a bool, so it is converted
            // to give both sides one type.
            QCOMPARE(points[i].blnIaClipped, bool(blnClippedOut[i]));
            QCOMPARE(points[i].dblVa, 250.0);
        }
    }

    // Seeded random curves of few distinct voltages in any order against the plain rule: the
    // distinct voltages rising, each point the mean of its repeats, clipped if one was; a
    // curve that rises or falls throughout as it was.
    void SweepOrderAtScale()
    {
        // A fixed seed gives the same 3000 cases on every run, so a failure can be repeated.
        QRandomGenerator rng(20270104);
        for (int intCase = 0; intCase < 3000; ++intCase) {
            CurveFamily f;
            f.swept = Electrode::Va;
            f.stepped = Electrode::Vg;
            f.curves.resize(1);
            const int intPoints = 1 + int(rng.bounded(12));
            // The voltages are whole multiples of 20 from 20 to 160, so repeats are equal to the
            // last bit and can serve as map keys; the map also lists them in the rising order
            // expected of the result.
            std::map<double, std::vector<const CurvePoint*>> byVa;
            for (int i = 0; i < intPoints; ++i) {
                CurvePoint p = Point(20.0 * (1 + rng.bounded(8)), -2, rng.bounded(50.0));
                p.blnIaClipped = rng.bounded(5) == 0;
                f.curves[0].points.push_back(p);
            }
            // A copy taken before OrderSweeps changes the curve: byVa keeps pointers into it,
            // which would not survive a change to the family's own points.
            const std::vector<CurvePoint> before = f.curves[0].points;
            for (const CurvePoint& p : before)
                byVa[p.dblVa].push_back(&p);
            // Strict comparisons, so a voltage listed twice in a row makes the curve neither
            // rising nor falling. A single point leaves both true and counts as unchanged.
            bool blnRising = true, blnFalling = true;
            for (size_t i = 1; i < before.size(); ++i) {
                blnRising = blnRising && before[i].dblVa > before[i - 1].dblVa;
                blnFalling = blnFalling && before[i].dblVa < before[i - 1].dblVa;
            }
            OrderSweeps(f);
            const std::vector<CurvePoint>& after = f.curves[0].points;
            if (blnRising || blnFalling || byVa.size() == 1) { // one voltage: not swept
                QCOMPARE(after.size(), before.size());
                for (size_t i = 0; i < after.size(); ++i)
                    QCOMPARE(after[i].dblIa, before[i].dblIa);
                continue;
            }
            QCOMPARE(after.size(), byVa.size());
            size_t k = 0;
            for (const auto& [dblVa, points] : byVa) {
                double dblSum = 0;
                bool blnClipped = false;
                for (const CurvePoint* p : points) {
                    dblSum += p->dblIa;
                    blnClipped = blnClipped || p->blnIaClipped;
                }
                QCOMPARE(after[k].dblVa, dblVa);
                // The sum may be added up in another order than inside OrderSweeps, so the means
                // may differ in the last digits.
                QVERIFY(std::fabs(after[k].dblIa - dblSum / double(points.size())) < 1e-12);
                QCOMPARE(after[k].blnIaClipped, blnClipped);
                ++k;
            }
        }
    }

    // The fault as a user met it: a file whose curve lists Vg out of order with a repeat is
    // compared with itself; as the analysis reads it, it matches itself exactly.
    void UnsortedMatchesItself()
    {
        CurveFamily f;
        f.swept = Electrode::Vg;
        f.stepped = Electrode::Va;
        // -3 is listed twice and apart from its repeat, with the other voltages out of order
        // around it.
        const double dblVg[] = {-1, -3, -2, -3, 0, -4, -0.5};
        for (double va : {150.0, 250.0}) {
            Curve c;
            c.dblStep = va;
            for (double vg : dblVg)
                c.points.push_back(Point(va, vg, std::pow(std::max(0.0, va / 30 + vg), 1.5)));
            f.curves.push_back(c);
        }
        // Has to come before the comparison, which is handed the curves in rising order of Vg with
        // the two readings at -3 V merged into one.
        OrderSweeps(f);
        OperatingPoint point;
        // The operating point lies between the curves, at Va 200 with curves at 150 and 250, so
        // the comparison has to interpolate there.
        point.dblVa = 200.0;
        point.dblVg = -2.0;
        const Comparison c = CompareFamilies(f, f, point);
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        QVERIFY(c.blnMatched);
        QCOMPARE(c.dblIaPercent, 0.0);
        QCOMPARE(c.ia.dblRmsPercent, 0.0);
    }

    // A point held by a supply's limit inside a curve is a bound, left out of the comparison
    // as the surface leaves it out: the tube matches itself.
    void LimitedPointMatchesItself()
    {
        // The second line has the limiter flag of the grid's supply set, not the anode's, and its
        // 9 mA stands out between 1 and 4 mA.
        const std::string bytes = "100 0.1 100 0.001 0 -1 0.01 -1 0 0 NA\n"
                                  "150 0.1 150 0.009 0 -1 0.01 -1 0 1 NA\n"
                                  "200 0.1 200 0.004 0 -1 0.01 -1 0 0 NA\n"
                                  "100 0.1 100 0.0005 0 -3 0.01 -3 0 0 NA\n"
                                  "150 0.1 150 0.001 0 -3 0.01 -3 0 0 NA\n"
                                  "200 0.1 200 0.002 0 -3 0.01 -3 0 0 NA\n";
        CurveFamily f;
        std::string strError;
        QVERIFY2(ReadCurveFile(bytes, "x.dat", f, strError), strError.c_str());
        // The limit of either supply marks the anode current as clipped; without this the count
        // below would prove nothing.
        QVERIFY(f.curves[0].points[1].blnIaClipped);
        const Comparison c = CompareFamilies(f, f, std::nullopt);
        QVERIFY2(c.strError.empty(), c.strError.c_str());
        // Six points less the limited one.
        QCOMPARE(c.ia.intPoints, 5);
        QCOMPARE(c.ia.dblMax, 0.0);
    }
};

// None of the tests needs an application object or an event loop, so the main function is the one
// that creates none.
QTEST_APPLESS_MAIN(TstCurveFile)
#include "tst_curvefile.moc"
