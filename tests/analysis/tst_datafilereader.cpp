/*
 * Checks that measurement tables survive the way through a data file, and that faulty files are
 * refused with an exact message. TypeTable makes a table for one of five measurement types;
 * DataFileBytes turns it into text and ReadDataFile turns that back into a CurveFamily, which is
 * compared with the one FamilyFromMatrix builds straight from the table. FileWith supplies
 * hand-written text instead, for faults and edge cases the writer would not produce. The reader is
 * not told the type, so the swept and stepped electrodes have to come out of the values. Each test
 * builds its own data, so their order does not matter.
 */
#include "DataFile.h"
#include "DataFileReader.h"
#include "Decimals.h"
#include "FamilyBuild.h"

#include <QTest>
#include <cmath>

namespace
{

// A measured table of measurement type intType as a run leaves it: three curves of six points,
// the set-points in the columns the type puts them, currents that change from point to point.
MeasMatrix TypeTable(int intType)
{
    MeasMatrix m;
    // Start and end of the sweep, one row per type. Six points divide it into five steps: type 2
    // runs Va through 20, 60, 100, 140, 180 and 220 V.
    const double dblSweep[5][2] = {{-10, 0}, {-10, 0}, {20, 220}, {20, 220}, {0, 6.3}};
    // The stepped set-point of each of the three curves. They have one decimal at most, so they
    // pass through a file of two decimals unchanged.
    const double dblSteps[5][3] = {
        {100, 200, 300}, {100, 200, 300}, {-1, -2.5, -4}, {-1, -2.5, -4}, {-1, -2, -3}};
    int k = 0;
    for (int c = 0; c < 3; ++c) {
        const double S = dblSteps[intType][c];
        for (int i = 0; i <= 5; ++i) {
            const double V =
                dblSweep[intType][0] + i * (dblSweep[intType][1] - dblSweep[intType][0]) / 5;
            // Values for the electrodes the type holds still; the switch overwrites the swept and
            // the stepped ones. Type 0 thus keeps Vs at 150 V and Vf at 6.3 V.
            double vf = 6.3, vg = 0, vs = 150, va = 250;
            switch (intType) {
            case 0:
                vg = V, va = S;
                break;
            case 1:
                // Va and Vs must get the same value here and in type 3, since moving together is
                // what marks the pair as one electrode, VaVs.
                vg = V, va = vs = S;
                break;
            case 2:
                va = V, vg = S;
                break;
            case 3:
                va = vs = V, vg = S;
                break;
            case 4:
                vf = V, vg = S;
                break;
            }
            // Counted from 1, because curve number 0 takes a row out of the table;
            // InferenceWhereValuesDoNotTell uses that to drop curves.
            m(k, ColCurve) = c + 1;
            // The third decimal is there on purpose: 0.731 in the first row cannot come back from
            // the file whole, so RoundTrip notices how the writer shortens it.
            m(k, ColIa) = 0.731 * (k + 1) + 0.005 * c;
            m(k, ColIs) = intType == 1 || intType == 3 ? 0 : 0.113 * (k + 2);
            m(k, ColVf) = vf;
            m(k, ColVg) = vg;
            m(k, ColVs) = vs;
            m(k, ColVa) = va;
            ++k;
        }
    }
    return m;
}

std::string Bytes(const QByteArray& b)
{
    // The length is passed along, so a zero byte would not end the copy early.
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The header and two good lines, then lines as given.
std::string FileWith(const std::string& strLines)
{
    return "Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)         "
           "Vs (V)         Vf (V)\r\n"
           "1        1          1.5            0.2           -2              20             "
           "200            6.3 \r\n"
           "2        1          3.25           0.4           -2              40             "
           "200            6.3 \r\n" +
           strLines;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds;
// QFETCH then picks the row's values by column name.
class TstDataFileReader : public QObject
{
    Q_OBJECT

private slots:
    // What the writer writes comes back: every value as written (cut to two decimals), the
    // curves as measured, swept and stepped as the type has them; under a decimal point and a
    // decimal comma, with CR LF and with LF alone.
    void RoundTrip_data()
    {
        QTest::addColumn<int>("intType");
        QTest::addColumn<QString>("strLocale");
        QTest::addColumn<bool>("blnLf");
        for (int t = 0; t < 5; ++t) {
            QTest::addRow("type %d, point", t) << t << "C" << false;
            QTest::addRow("type %d, comma", t) << t << "de_DE" << false;
        }
        QTest::newRow("type 2, comma, LF") << 2 << "de_DE" << true;
        QTest::newRow("type 3, point, LF") << 3 << "C" << true;
    }
    void RoundTrip()
    {
        QFETCH(int, intType);
        QFETCH(QString, strLocale);
        QFETCH(bool, blnLf);
        const MeasMatrix m = TypeTable(intType);
        QByteArray bytes = DataFileBytes(m, QLocale(strLocale));
        // Proves that the locale reached the numbers. Without this check, the comma rows could
        // pass on text written with decimal points.
        QCOMPARE(bytes.contains(','), strLocale != QLatin1String("C"));
        if (blnLf)
            bytes.replace("\r\n", "\n");
        CurveFamily f;
        std::string strError;
        QVERIFY2(ReadDataFile(Bytes(bytes), "tube.ovd", f, strError), strError.c_str());
        Electrode swept, stepped;
        // The expected electrodes come from the type, those in f from the values read.
        QVERIFY(ElectrodesOfMeasType(intType, swept, stepped));
        QCOMPARE(f.swept, swept);
        QCOMPARE(f.stepped, stepped);
        QCOMPARE(f.strSource, std::string("tube.ovd"));
        QCOMPARE(f.curves.size(), size_t(3));
        // Built from the uncut table, hence the Decimals call around each expected value below;
        // dblStep needs none.
        const CurveFamily expected = FamilyFromMatrix(m, intType, "tube.ovd");
        for (size_t c = 0; c < 3; ++c) {
            QCOMPARE(f.curves[c].points.size(), size_t(6));
            QCOMPARE(f.curves[c].dblStep, expected.curves[c].dblStep);
            for (size_t i = 0; i < 6; ++i) {
                const CurvePoint& a = f.curves[c].points[i];
                const CurvePoint& b = expected.curves[c].points[i];
                QCOMPARE(a.dblIa, Decimals(b.dblIa, 2));
                QCOMPARE(a.dblIs, Decimals(b.dblIs, 2));
                QCOMPARE(a.dblVa, Decimals(b.dblVa, 2));
                QCOMPARE(a.dblVg, Decimals(b.dblVg, 2));
                QCOMPARE(a.dblVs, Decimals(b.dblVs, 2));
                QCOMPARE(a.dblVf, Decimals(b.dblVf, 2));
            }
        }
        // The table Store keeps holds the same curves.
        const CurveFamily stored = FamilyFromMatrix(MatrixFromFamily(f), intType, "stored");
        QCOMPARE(stored.curves.size(), f.curves.size());
        for (size_t c = 0; c < 3; ++c) {
            QCOMPARE(stored.curves[c].dblStep, f.curves[c].dblStep);
            // Ia grows from row to row, so a point lost or moved on the way through the matrix
            // would show as a different last value.
            QCOMPARE(stored.curves[c].points.back().dblIa, f.curves[c].points.back().dblIa);
        }
    }

    // An empty table is written as the header alone and read as a family without curves.
    void HeaderOnly()
    {
        CurveFamily f;
        // Starts with a curve in place, so that an empty result proves the reader replaced what
        // the family held.
        f.curves.resize(1);
        std::string strError;
        QVERIFY(ReadDataFile(Bytes(DataFileBytes(MeasMatrix(), QLocale::c())), "", f, strError));
        QVERIFY(f.curves.empty());
    }

    void Malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("strError");
        auto row = [](const char* name, const std::string& bytes, const char* error) {
            // The values must have exactly the types declared for the columns, QByteArray and
            // QString, hence the conversions.
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << QString::fromUtf8(error);
        };
        row("empty", "", "line 1: the file is empty");
        // The second line is faulty too, with three values, but the header is what gets reported.
        row("not a data file", "Hello\r\n1 2 3\r\n",
            "line 1: not the header of a data file (\"Point Curve Ia (mA) Is (mA) Vg (V) Va (V) "
            "Vs (V) Vf (V)\")");
        row("a value missing", FileWith("3 1 5.5 0.6 -2 60 200\r\n"),
            "line 4: 7 values where 8 are expected");
        row("a value too many", FileWith("3 1 5.5 0.6 -2 60 200 6.3 7\r\n"),
            "line 4: 9 values where 8 are expected");
        row("a current that is no number", FileWith("3 1 5.5.1 0.6 -2 60 200 6.3\r\n"),
            "line 4: the Ia value \"5.5.1\" is not a number");
        // The second character is the letter O, not a zero.
        row("a voltage that is no number", FileWith("3 1 5.5 0.6 -2 6O 200 6.3\r\n"),
            "line 4: the Va value \"6O\" is not a number");
        // Refused although common number parsers would take 2e2 as 200: the format has plain
        // decimals only.
        row("an exponent", FileWith("3 1 5.5 0.6 -2 60 2e2 6.3\r\n"),
            "line 4: the Vs value \"2e2\" is not a number");
        row("a point number that is no count", FileWith("x 1 5.5 0.6 -2 60 200 6.3\r\n"),
            "line 4: the point number \"x\" is not a whole number from 1");
        row("curve 0", FileWith("3 0 5.5 0.6 -2 60 200 6.3\r\n"),
            "line 4: the curve number \"0\" is not a whole number from 1");
        row("a point left out", FileWith("4 1 5.5 0.6 -2 60 200 6.3\r\n"),
            "line 4: point 4 of curve 1 follows point 2");
        row("a curve left out", FileWith("1 3 5.5 0.6 -4 20 200 6.3\r\n"),
            "line 4: curve 3 follows curve 1");
        row("a curve not from point 1", FileWith("2 2 5.5 0.6 -4 20 200 6.3\r\n"),
            "line 4: curve 2 starts with point 2; point 1 is expected");
        // The message names the blank line itself, not the data line after it. Blank lines at the
        // end are accepted, see Tolerated.
        row("a blank line inside", FileWith("\r\n3 1 5.5 0.6 -2 60 200 6.3\r\n"),
            "line 4: an empty line between the data lines");
        row("comma after points", FileWith("3 1 5,5 0.6 -2 60 200 6.3\r\n"),
            "line 4: the Ia value \"5,5\" has a decimal comma where line 2 has a decimal "
            "point");
        // Vg goes from -2 to -3 V inside curve 1, where Va is already changing.
        row("two voltages swept", FileWith("3 1 5.5 0.6 -3 60 200 6.3\r\n"),
            "line 4: more than one voltage changes within a curve (Va, Vg)");
        // Between the curves Vg goes from -2 to -4 V and Vs from 200 to 250 V. The line reported
        // is the one where the new curve starts.
        row("two voltages stepped",
            FileWith("1 2 5.5 0.6 -4 20 250 6.3\r\n2 2 6.5 0.6 -4 40 250 6.3\r\n"),
            "line 4: more than one voltage changes from curve to curve (Vg, Vs)");
        std::string strMany;
        for (int i = 3; i <= 201; ++i)
            strMany += std::to_string(i) + " 1 1 0 -2 " + std::to_string(20 + i) + " 200 6.3\n";
        row("more than 200 points", FileWith(strMany), "line 202: more than 200 points");
        // The instrument reads Ia up to 312.51 mA and Is up to 57.08 mA (minus half of that at
        // the bottom); a file's number beyond is no reading of it.
        row("an Ia no converter reads", FileWith("3 1 100000000000000 0.6 -2 60 200 6.3\r\n"),
            "line 4: the Ia value \"100000000000000\" mA is beyond what the instrument reads "
            "(-156.26 to 312.51 mA)");
        // This and the Is row below lie 0.02 mA outside the limits; CurrentsAtTheTop reads the
        // limits themselves, so a change to either bound shows up from both sides.
        row("an Ia just above the top", FileWith("3 1 312.53 0.6 -2 60 200 6.3\r\n"),
            "line 4: the Ia value \"312.53\" mA is beyond what the instrument reads "
            "(-156.26 to 312.51 mA)");
        row("an Is below the bottom", FileWith("3 1 5.5 -28.56 -2 60 200 6.3\r\n"),
            "line 4: the Is value \"-28.56\" mA is beyond what the instrument reads "
            "(-28.54 to 57.08 mA)");
        // Each control byte appears as a question mark, which keeps the message printable.
        row("binary", FileWith(std::string("3 1 \x01\x02 0.6 -2 60 200 6.3\r\n")),
            "line 4: the Ia value \"??\" is not a number");
    }
    void Malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, strError);
        CurveFamily f;
        // A mark that must still be there after the failed read.
        f.strSource = "kept";
        std::string strMessage;
        QVERIFY(!ReadDataFile(bytes.toStdString(), "bad.ovd", f, strMessage));
        // The text starts at the line number and leaves out the source name, though the reader was
        // given it.
        QCOMPARE(QString::fromStdString(strMessage), strError);
        QCOMPARE(f.strSource, std::string("kept")); // nothing taken over
    }

    // One curve does not show what is stepped: a table of type 1 keeps Va=Vs, a file of one
    // curve swept in Vg takes Va; what the values show wins over what was given.
    void InferenceWhereValuesDoNotTell()
    {
        MeasMatrix m = TypeTable(1);
        // The first six rows are curve 1; clearing the curve number of the rest leaves a single
        // curve.
        for (int k = 6; k < MeasMatrix::Rows; ++k)
            m(k, ColCurve) = 0;
        CurveFamily f = FamilyFromMatrix(m, 1, "stored");
        std::string strError;
        // With one curve no voltage changes from curve to curve, so the stepped electrode given
        // with type 1 has to stay.
        QVERIFY(InferElectrodes(f, strError));
        QCOMPARE(f.swept, Electrode::Vg);
        QCOMPARE(f.stepped, Electrode::VaVs);
        QCOMPARE(f.curves.front().dblStep, 100.0);

        CurveFamily read;
        // The same table through a file loses its type. Va and Vs are both 100 V and nothing tells
        // them apart from a pair, so the reader settles for Va.
        QVERIFY(ReadDataFile(Bytes(DataFileBytes(m, QLocale::c())), "", read, strError));
        QCOMPARE(read.swept, Electrode::Vg);
        QCOMPARE(read.stepped, Electrode::Va);

        CurveFamily other = FamilyFromMatrix(TypeTable(2), 0, "stored"); // given as type 0
        QVERIFY(InferElectrodes(other, strError));
        QCOMPARE(other.swept, Electrode::Va);
        QCOMPARE(other.stepped, Electrode::Vg);
        // The step values must follow the corrected electrode: -2.5 is the Vg of curve 2, not its
        // anode voltage.
        QCOMPARE(other.curves[1].dblStep, -2.5);
    }

    // What an editor may add or the writer write for a reading that was not a number.
    void Tolerated()
    {
        CurveFamily f;
        std::string strError;
        // Starts with the UTF-8 byte order mark, which must not count as part of the header, and
        // ends with blank lines.
        QVERIFY2(ReadDataFile("\xEF\xBB\xBF" + FileWith("3 1 NaN 0.6 -2 60 200 6.3\r\n\r\n\r\n"),
                              "", f, strError),
                 strError.c_str());
        // The point without a readable Ia is kept, so the numbering within the curve stays whole.
        QCOMPARE(f.curves.front().points.size(), size_t(3));
        QVERIFY(std::isnan(f.curves.front().points.back().dblIa));
        QCOMPARE(f.swept, Electrode::Va);
    }

    // The high ranges' tops as the decoder gives them (a reading cut to 0.01 mA) are read.
    void CurrentsAtTheTop()
    {
        CurveFamily f;
        std::string strError;
        // Both lines continue curve 1 and change only Va, so nothing but the currents is put to
        // the test.
        QVERIFY2(ReadDataFile(FileWith("3 1 312.51 57.08 -2 60 200 6.3\r\n"
                                       "4 1 -156.26 -28.54 -2 80 200 6.3\r\n"),
                              "", f, strError),
                 strError.c_str());
        // Index 2 is point 3, the first line added.
        QCOMPARE(f.curves.front().points[2].dblIa, 312.51);
        QCOMPARE(f.curves.front().points[3].dblIs, -28.54);
    }
};

// Supplies main without creating an application object. The moc include after it is needed because
// a class with Q_OBJECT is declared in a source file.
QTEST_APPLESS_MAIN(TstDataFileReader)
#include "tst_datafilereader.moc"
