/*
 * Checks how a result string, two status characters followed by eight fields of four hex digits,
 * becomes numbers. ReadHexField is tested on single fields, and DecodeResult on the whole string,
 * giving the two currents and the ranges they were read in. DeComposeString is tested for what it
 * leaves behind: the currents in one row of the matrix, the sense flags of that row and the label
 * texts in the view. The tests share no state: those that decode build their own tables and a
 * FakeView, so they can run in any order or alone.
 */
#include "FakeView.h"
#include "PointPanel.h"
#include "ResultString.h"

#include <QTest>

#include <cmath>

// Reading result fields and decoding a result string into the row's currents and the panel.
class TstResultString : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row, so the two names must change together.
    void readHexField_data();
    void readHexField();
    void decode_data();
    void decode();
    void decodeLabels_data();
    void decodeLabels();
    void onlyCurrentsOfTheRowChange();
    void rangeBoxReadAtEveryPoint();
    void rowOutsideTableIgnored();
    void senseAtLimit_data();
    void senseAtLimit();
};

namespace
{

// The worked example: status "00", fields 0200 0100 0080 0040 01F2 00F9 0300 0200.
const QString Example = QStringLiteral("000200010000800040") + QStringLiteral("01F200F903000200");

// Field k, counted from 1, starts at character 2 + 4 * (k - 1). Lengths are not checked here, so a
// field that is not four characters long shifts those after it.
QString Fields(const QString& strStatus, const QStringList& fields)
{
    return strStatus + fields.join(QString());
}

bool Near(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b));
}

} // namespace

// Up to four digits are read as a signed 16-bit number, and the longer rows as a signed 32-bit
// one. A character that is no digit ends the reading and keeps what came before it; blanks, tabs
// and line feeds are passed over.
void TstResultString::readHexField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");

    QTest::newRow("0200") << "0200" << 512.0;
    QTest::newRow("03FF") << "03FF" << 1023.0;
    QTest::newRow("lower case") << "03ff" << 1023.0;
    // 0xABCD is 43981, above 32767, so it wraps to 43981 - 65536 = -21555.
    QTest::newRow("mixed case") << "aBcD" << double(int16_t(0xABCD));
    QTest::newRow("FFFF is -1") << "FFFF" << -1.0;
    QTest::newRow("8000") << "8000" << -32768.0;
    QTest::newRow("7FFF") << "7FFF" << 32767.0;
    QTest::newRow("stops at G") << "12G4" << 18.0;
    QTest::newRow("G first") << "G123" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("short") << "1" << 1.0;
    // The digits on both sides of a blank join into one number: 0x12 = 18, not 1.
    QTest::newRow("blanks skipped") << " 1 2" << 18.0;
    QTest::newRow("tab and line feed skipped") << "\t1\n2" << 18.0;
    QTest::newRow("carriage return stops") << "1\r2" << 1.0;
    QTest::newRow("control character") << QString(QChar(1)) + "12" << 0.0;
    QTest::newRow("byte above 127") << QString(QChar(0xFF)) + "12" << 0.0;
    QTest::newRow("NUL stops") << QString("12") + QChar(0) + "3" << 18.0;
    QTest::newRow("minus is no digit") << "-1" << 0.0;
    // The 16-bit sign does not apply here: 0x123456 stays 1193046 instead of being cut to 0x3456.
    QTest::newRow("six digits") << "123456" << double(0x123456);
    QTest::newRow("eight digits") << "FFFFFFFF" << -1.0;
    // Only ABCDEF12 remains of the eighteen digits; its top bit is set, so the value is
    // -1412567278.
    QTest::newRow("many digits keep the last eight")
        << "1234567890ABCDEF12" << double(int32_t(0x90ABCDEF12 & 0xFFFFFFFF));
}

void TstResultString::readHexField()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QCOMPARE(ReadHexField(field), value);
}

void TstResultString::decode_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ia20");
    QTest::addColumn<bool>("is5");
    QTest::addColumn<double>("ia");
    QTest::addColumn<double>("is");

    // Ia is field 1 less half of field 2, each code times 0.0067512357: 512 gives 3.456633 and 256
    // gives 1.728316, so 2.592474 / 296.1 * 1000 = 8.755402. Is comes from fields 3 and 4 in the
    // same way, with its own divisor.
    QTest::newRow("example, low ranges") << Example << false << false << 8.755402 << 0.486941;
    // The high range changes only the divisor, 22.1 in place of 296.1: 2.592474 / 22.1 * 1000 =
    // 117.3065. Is must stay as it was, since each flag acts on its own current.
    QTest::newRow("example, Ia > 20 mA") << Example << true << false << 117.306538 << 0.486941;
    QTest::newRow("example, Is > 5 mA") << Example << false << true << 8.755402 << 5.356352;
    QTest::newRow("example, both high") << Example << true << true << 117.306538 << 5.356352;
    const QStringList zeros(8, QStringLiteral("0000"));
    QTest::newRow("all zero") << Fields("00", zeros) << false << false << 0.0 << 0.0;
    // With the other fields at 0, the current rests on field 1 alone: 1023 * 0.0067512357 =
    // 6.906514, and / 296.1 * 1000 gives 23.324937.
    QStringList full = zeros;
    full[0] = QStringLiteral("03FF");
    QTest::newRow("field 1 full scale") << Fields("00", full) << false << false << 23.324937 << 0.0;
    QTest::newRow("field 1 full scale, high")
        << Fields("00", full) << true << false << 312.51195 << 0.0;
    QStringList neg = zeros;
    neg[0] = QStringLiteral("FFFF");
    QTest::newRow("field 1 FFFF") << Fields("00", neg) << false << false
                                  << -0.0067512357 / 296.1 * 1000 << 0.0;
    QTest::newRow("lower case") << Example.toLower() << false << false << 8.755402 << 0.486941;
    // The status and eight fields fill 34 characters; what follows them must not reach the
    // currents.
    QTest::newRow("longer than 34")
        << Example + QStringLiteral("FFFFFFFF") << false << false << 8.755402 << 0.486941;
    // Cut short: field 2 holds "01", field 3 onwards nothing.
    QTest::newRow("cut in field 2")
        << Example.left(8) << false << false
        << (3.4566326530612246 - 0.5 * 0.006751235650510204) / 296.1 * 1000 << 0.0;
    QTest::newRow("empty") << QString() << false << false << 0.0 << 0.0;
}

void TstResultString::decode()
{
    QFETCH(QString, result);
    QFETCH(bool, ia20);
    QFETCH(bool, is5);
    QFETCH(double, ia);
    QFETCH(double, is);

    AppState st;
    FakeView view;
    // The ranges are not part of the string: they come from the options and must be set before the
    // decoding.
    st.meas.blnIaHigh = ia20;
    st.meas.blnIsHigh = is5;
    DeComposeString(st.meas, st.tables, view, 3, result);
    QVERIFY2(Near(st.tables.dblMatrix(3, ColIa), ia),
             qPrintable(QString::number(st.tables.dblMatrix(3, ColIa), 'g', 12)));
    QVERIFY2(Near(st.tables.dblMatrix(3, ColIs), is),
             qPrintable(QString::number(st.tables.dblMatrix(3, ColIs), 'g', 12)));
    // Holds for the full scale, cut and empty rows too: decoding them raises no warning.
    QVERIFY(view.warnings.isEmpty());
    // The link's reading alone: the same currents, in the ranges it is given.
    const ResultReading reading = DecodeResult(result, ia20, is5);
    QCOMPARE(reading.dblIa, st.tables.dblMatrix(3, ColIa));
    QCOMPARE(reading.dblIs, st.tables.dblMatrix(3, ColIs));
    QCOMPARE(reading.sense.blnIaHigh, ia20);
    QCOMPARE(reading.sense.blnIsHigh, is5);
}

// The value labels are rounded down, not to the nearest: 3.456633 shows as 3.456, and -0.00675 as
// -0.007.
void TstResultString::decodeLabels_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("strs");
    QTest::addColumn<QStringList>("ints");
    QTest::addColumn<QStringList>("vals");

    QTest::newRow("worked example")
        << Example << "00"
        << QStringList{"0200", "0100", "0080", "0040", "01F2", "00F9", "0300", "0200"}
        << QStringList{"512", "256", "128", "64", "498", "249", "768", "512"}
        << QStringList{"3.456", "1.728", "0.864", "0.432", "199.8", "99.9", "-23", "-22.5"};
    QTest::newRow("all zero") << Fields("7F", QStringList(8, "0000")) << "7F"
                              << QStringList(8, "0000") << QStringList(8, "0")
                              << QStringList{"0", "0", "0", "0", "0", "0", "-106.9", "-50"};
    // Fields 7 and 8 have an offset, so code 0 is not 0: they run from -106.9 and -50 up to 5 at
    // code 1024. Code 768 in field 7 gives -106.9 + 768 * 111.9 / 1024 = -22.975, shown as -23.
    QTest::newRow("full scale of fields 7 and 8")
        << Fields("00", {"0000", "0000", "0000", "0000", "0000", "0000", "0400", "0400"}) << "00"
        << QStringList{"0000", "0000", "0000", "0000", "0000", "0000", "0400", "0400"}
        << QStringList{"0", "0", "0", "0", "0", "0", "1024", "1024"}
        << QStringList{"0", "0", "0", "0", "0", "0", "5", "5"};
    // The status takes "0A" and field 1 the remaining "12G", shown as received but read as 18.
    // Missing fields show an empty text and count as code 0, hence -106.9 and -50 at the end.
    QTest::newRow("cut short") << QStringLiteral("0A12G") << "0A"
                               << QStringList{"12G", "", "", "", "", "", "", ""}
                               << QStringList{"18", "0", "0", "0", "0", "0", "0", "0"}
                               << QStringList{"0.121", "0", "0", "0", "0", "0", "-106.9", "-50"};
    QTest::newRow("one character")
        << QStringLiteral("0") << "0" << QStringList(8, "") << QStringList(8, "0")
        << QStringList{"0", "0", "0", "0", "0", "0", "-106.9", "-50"};
    QTest::newRow("FFFF in field 1")
        << Fields("00", {"FFFF", "0000", "0000", "0000", "0000", "0000", "0400", "0400"}) << "00"
        << QStringList{"FFFF", "0000", "0000", "0000", "0000", "0000", "0400", "0400"}
        << QStringList{"-1", "0", "0", "0", "0", "0", "1024", "1024"}
        << QStringList{"-0.007", "0", "0", "0", "0", "0", "5", "5"};
}

void TstResultString::decodeLabels()
{
    QFETCH(QString, result);
    QFETCH(QString, status);
    QFETCH(QStringList, strs);
    QFETCH(QStringList, ints);
    QFETCH(QStringList, vals);

    AppState st;
    FakeView view;
    DeComposeString(st.meas, st.tables, view, 0, result);
    QCOMPARE(view.Text(Ctl::lblStat), status);
    // Label numbers count from 1 as the fields do, the lists from 0.
    for (int k = 1; k <= 8; ++k) {
        QCOMPARE(view.Text(LblStr(k)), strs[k - 1]);
        QCOMPARE(view.Text(LblInt(k)), ints[k - 1]);
        QCOMPARE(view.Text(LblVal(k)), vals[k - 1]);
    }
    QVERIFY(view.Logged(QStringLiteral("repaint:")).isEmpty()); // shown with the next redraw
}

void TstResultString::onlyCurrentsOfTheRowChange()
{
    AppState st;
    // Gives every cell a value other than 0, so that a stray write, even of a zero, shows in the
    // comparison.
    for (int r = 0; r < MeasMatrix::Rows; ++r)
        for (int c = 0; c < MeasMatrix::Cols; ++c)
            st.tables.dblMatrix(r, c) = r * 10 + c + 0.5;
    MeasMatrix expected = st.tables.dblMatrix;
    FakeView view;
    DeComposeString(st.meas, st.tables, view, 5, Example);
    expected(5, ColIa) = st.tables.dblMatrix(5, ColIa);
    expected(5, ColIs) = st.tables.dblMatrix(5, ColIs);
    // The two cells were copied from the result, so the comparison below cannot tell whether they
    // were written; this can, as an untouched cell of row 5 would hold 50.5 or more.
    QVERIFY(Near(expected(5, ColIa), 8.755402));
    QVERIFY(st.tables.dblMatrix == expected);
}

void TstResultString::rangeBoxReadAtEveryPoint()
{
    AppState st;
    FakeView view;
    DeComposeString(st.meas, st.tables, view, 0, Example);
    st.meas.blnIaHigh = true;
    DeComposeString(st.meas, st.tables, view, 1, Example);
    // Checked after the second decoding: changing the range must not rescale a row already taken.
    QVERIFY(Near(st.tables.dblMatrix(0, ColIa), 8.755402));
    QVERIFY(Near(st.tables.dblMatrix(1, ColIa), 117.306538));
}

void TstResultString::rowOutsideTableIgnored()
{
    AppState st;
    const MeasMatrix before = st.tables.dblMatrix;
    FakeView view;
    // One row before the table and one past its end. The matrix stays as it was, yet the panel
    // still shows the decoded values.
    DeComposeString(st.meas, st.tables, view, -1, Example);
    DeComposeString(st.meas, st.tables, view, MeasMatrix::Rows, Example);
    QVERIFY(st.tables.dblMatrix == before);
    QCOMPARE(view.Text(Ctl::lblVal1), QStringLiteral("3.456"));
}

// Which current had a sense reading at the converter's limit, and in which range: either of
// its two fields at code 0 or 1023 (or outside the 10 bits), received whole.
void TstResultString::senseAtLimit_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ia20");
    QTest::addColumn<bool>("is5");
    QTest::addColumn<bool>("iaAtLimit");
    QTest::addColumn<bool>("isAtLimit");

    // Starts from the fields of the example, codes 512, 256, 128 and 64 in the sense fields, none
    // at a limit, so a flag can only come from the field replaced. intField counts from 1.
    const auto With = [](int intField, const QString& strText) {
        QStringList fields{"0200", "0100", "0080", "0040", "01F2", "00F9", "0300", "0200"};
        fields[intField - 1] = strText;
        return Fields(QStringLiteral("00"), fields);
    };
    QTest::newRow("example") << Example << false << false << false << false;
    QTest::newRow("field 1 at 1022") << With(1, "03FE") << false << false << false << false;
    QTest::newRow("field 1 at 1023") << With(1, "03FF") << false << false << true << false;
    QTest::newRow("field 1 at 1023, high") << With(1, "03FF") << true << false << true << false;
    QTest::newRow("field 1 at 1") << With(1, "0001") << false << false << false << false;
    QTest::newRow("field 1 at 0") << With(1, "0000") << false << false << true << false;
    QTest::newRow("field 2 at 1023") << With(2, "03ff") << false << false << true << false;
    QTest::newRow("field 3 at 1023") << With(3, "03FF") << false << true << false << true;
    QTest::newRow("field 4 at 0") << With(4, "0000") << false << false << false << true;
    // 0400 is 1024, one past the largest 10-bit code, and FFFF in the next row reads as -1, below
    // the smallest.
    QTest::newRow("field 1 beyond 10 bits") << With(1, "0400") << false << false << true << false;
    QTest::newRow("field 1 FFFF") << With(1, "FFFF") << false << false << true << false;
    QTest::newRow("voltage fields at 0") << With(5, "0000") << false << false << false << false;
    // A result cut after field 2: the missing Is fields read 0, which is not an overload.
    QTest::newRow("cut after field 2") << Example.left(10) << false << false << false << false;
    QTest::newRow("cut in field 1") << QStringLiteral("0003") << false << false << false << false;
}

void TstResultString::senseAtLimit()
{
    QFETCH(QString, result);
    QFETCH(bool, ia20);
    QFETCH(bool, is5);
    QFETCH(bool, iaAtLimit);
    QFETCH(bool, isAtLimit);

    TableState tables;
    // Starting from true shows that a decoding clears old flags as well as setting new ones.
    tables.rowSense[4] = {true, true, true, true}; // left from an earlier decoding
    FakeView view;
    const MeasOptions meas{.blnIaHigh = ia20, .blnIsHigh = is5};
    DeComposeString(meas, tables, view, 4, result);
    const RowSense& sense = tables.rowSense[4];
    QCOMPARE(sense.blnIaAtLimit, iaAtLimit);
    QCOMPARE(sense.blnIsAtLimit, isAtLimit);
    QCOMPARE(sense.blnIaHigh, ia20);
    QCOMPARE(sense.blnIsHigh, is5);
    // The rows on either side keep their default flags, so only the decoded row is written.
    QVERIFY(!tables.rowSense[3].blnIaAtLimit && !tables.rowSense[5].blnIaAtLimit);
    QVERIFY(view.warnings.isEmpty()); // the run warns once at its end, not each decoding
}

// No GUI application is needed, as FakeView stands in for the panel. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstResultString)
#include "tst_resultstring.moc"
