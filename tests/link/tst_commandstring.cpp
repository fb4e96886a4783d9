/*
 * Pins down how four voltages become the text sent to the instrument, from the single conversions
 * up to the whole command. Table rows feed the conversion functions first, then HexText alone,
 * then ComposeMeasString, which reads one row of the measurement matrix and fills both the command
 * string and the panel labels. The same rows also go through ComposeCommand, so the panel path and
 * the link's own frame cannot drift apart. FakeView records label texts, repaints and warnings,
 * which lets the tests run without a window.
 */
#include "CommandString.h"
#include "FakeView.h"
#include "PointPanel.h"

#include <QTest>

#include <cmath>
#include <limits>

// Volts-to-code conversions, their hexadecimal text and the composed command string with the
// set-point block of the panel.
class TstCommandString : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void hexText_data();
    void hexText();
    void compose_data();
    void compose();
    void composeLeavesPaintingToTheSend();
    void composeUsesLocaleSeparator();
};

namespace
{

// Selects the conversion for a row of codes_data. The grid appears twice because its code depends
// on the range as well as on the voltage.
enum Field { Va, Vs, VgNarrow, VgWide, Vf };

// Takes an int because the data column is one; the rows cast the enumerator so that the streamed
// type matches the column. Vf is reached through the default branch.
long long CodeFor(int intField, double dblVolts)
{
    switch (intField) {
    case Va:
        return VaCode(dblVolts);
    case Vs:
        return VsCode(dblVolts);
    case VgNarrow:
        return VgCode(dblVolts, false);
    case VgWide:
        return VgCode(dblVolts, true);
    default:
        return VfCode(dblVolts);
    }
}

} // namespace

void TstCommandString::codes_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("volts");
    QTest::addColumn<long long>("code");
    QTest::addColumn<QString>("hex");

    QTest::newRow("Va 0") << int(Va) << 0.0 << 0LL << "0000";
    // This row and the next sit on either side of the first step: 0.4 V still gives 0 and 0.41 V
    // gives 1, so rounding to nearest would fail here.
    QTest::newRow("Va 0.4 floors to 0") << int(Va) << 0.4 << 0LL << "0000";
    QTest::newRow("Va 0.41") << int(Va) << 0.41 << 1LL << "0001";
    QTest::newRow("Va 200") << int(Va) << 200.0 << 498LL << "01F2";
    QTest::newRow("Va 300") << int(Va) << 300.0 << 747LL << "02EB";
    QTest::newRow("Va 400") << int(Va) << 400.0 << 996LL << "03E4";
    QTest::newRow("Vs 100") << int(Vs) << 100.0 << 249LL << "00F9";
    QTest::newRow("Vs 250") << int(Vs) << 250.0 << 622LL << "026E";
    // The same 0 V gives 782 in the narrow range and 945 in the wide one, so a wrong range flag
    // shows up even at zero.
    QTest::newRow("Vg 0 narrow") << int(VgNarrow) << 0.0 << 782LL << "030E";
    QTest::newRow("Vg 0 wide") << int(VgWide) << 0.0 << 945LL << "03B1";
    QTest::newRow("Vg -2 narrow") << int(VgNarrow) << -2.0 << 685LL << "02AD";
    QTest::newRow("Vg -15 narrow") << int(VgNarrow) << -15.0 << 57LL << "0039";
    // Grid codes may fall below zero. The text is then the 16-bit two's complement: 65536 - 15 =
    // 65521, which is FFF1.
    QTest::newRow("Vg -16.5 narrow") << int(VgNarrow) << -16.5 << -15LL << "FFF1";
    QTest::newRow("Vg -40 wide") << int(VgWide) << -40.0 << 318LL << "013E";
    QTest::newRow("Vg -60 wide") << int(VgWide) << -60.0 << 5LL << "0005";
    QTest::newRow("Vg -61 wide") << int(VgWide) << -61.0 << -11LL << "FFF5";
    QTest::newRow("Vf 0") << int(Vf) << 0.0 << 0LL << "0000";
    // The heater code does not grow linearly: doubling 6.3 V to 12.6 V takes it from 106 to 427,
    // about four times as much.
    QTest::newRow("Vf 6.3") << int(Vf) << 6.3 << 106LL << "006A";
    QTest::newRow("Vf 12.6") << int(Vf) << 12.6 << 427LL << "01AB";
    QTest::newRow("Vf 19.5") << int(Vf) << 19.5 << 1024LL << "0400";
    // Beyond what the set-up limits allow: held at the 16-bit ends, never wrapped.
    QTest::newRow("Va 20000 held") << int(Va) << 20000.0 << 32767LL << "7FFF";
    QTest::newRow("Vg -5000 held") << int(VgNarrow) << -5000.0 << -32768LL << "8000";
    // NaN has no place in the code range, so the expected result is a fixed 0 rather than one of
    // the held ends.
    QTest::newRow("Va not a number")
        << int(Va) << std::numeric_limits<double>::quiet_NaN() << 0LL << "0000";
}

void TstCommandString::codes()
{
    QFETCH(int, field);
    QFETCH(double, volts);
    QFETCH(long long, code);
    QFETCH(QString, hex);
    QCOMPARE(CodeFor(field, volts), code);
    // Converts the computed code, not the expected one, so the two functions are tested as a
    // chain.
    QCOMPARE(HexText(CodeFor(field, volts)), hex);
}

void TstCommandString::hexText_data()
{
    QTest::addColumn<long long>("code");
    QTest::addColumn<QString>("hex");
    QTest::newRow("18") << 18LL << "0012";
    QTest::newRow("0") << 0LL << "0000";
    QTest::newRow("-15") << -15LL << "FFF1";
    QTest::newRow("-1") << -1LL << "FFFF";
    QTest::newRow("-32768") << -32768LL << "8000";
    QTest::newRow("upper case") << 0xABCLL << "0ABC";
}

void TstCommandString::hexText()
{
    QFETCH(long long, code);
    QFETCH(QString, hex);
    QCOMPARE(HexText(code), hex);
}

void TstCommandString::compose_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QList<double>>("volts"); // Va, Vs, Vg, Vf
    QTest::addColumn<QString>("string");
    QTest::addColumn<QStringList>("values"); // value labels Va, Vs, Vg, Vf
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("worked example")
        << "10" << false << QList<double>{200, 100, -2, 6.3} << "1001F200F902AD006A"
        << QStringList{"200", "100", "-2", "6.3"} << QStringList{"498", "249", "685", "106"};
    QTest::newRow("wide range") << "10" << true << QList<double>{300, 250, -40, 12.6}
                                << "1002EB026E013E01AB" << QStringList{"300", "250", "-40", "12.6"}
                                << QStringList{"747", "622", "318", "427"};
    QTest::newRow("set voltages, negative grid code")
        << "20" << false << QList<double>{0, 0, -16.5, 0} << "2000000000FFF10000"
        << QStringList{"0", "0", "-16.5", "0"} << QStringList{"0", "0", "-15", "0"};
    // The labels cut towards the lower value, to one decimal for Va and Vs and two for Vg and Vf,
    // hence -2.345 shows as -2.35. The codes come from the uncut volts: 0.41 shows as 0.4 but
    // keeps code 1, where 0.4 itself would give 0.
    QTest::newRow("value labels truncate")
        << "10" << false << QList<double>{199.96, 0.41, -2.345, 6.345} << "1001F20001029D006C"
        << QStringList{"199.9", "0.4", "-2.35", "6.34"} << QStringList{"498", "1", "669", "108"};
}

void TstCommandString::compose()
{
    QFETCH(QString, command);
    QFETCH(bool, wide);
    QFETCH(QList<double>, volts);
    QFETCH(QString, string);
    QFETCH(QStringList, values);
    QFETCH(QStringList, codes);

    AppState st;
    st.run.blnRangeRelais = wide;
    // A row other than 0 shows that the index passed in is really used.
    const int i = 7;
    st.tables.dblMatrix(i, ColVa) = volts[0];
    st.tables.dblMatrix(i, ColVs) = volts[1];
    st.tables.dblMatrix(i, ColVg) = volts[2];
    st.tables.dblMatrix(i, ColVf) = volts[3];
    const MeasMatrix before = st.tables.dblMatrix;
    FakeView view;
    // Old text must be replaced; appending to it would break both the comparison and the length of
    // 18.
    QString strCommandString = QStringLiteral("old");
    ComposeMeasString(st, view, i, strCommandString, command);

    QCOMPARE(strCommandString, string);
    QCOMPARE(strCommandString.size(), 18);
    // The three label arrays share the order Va, Vs, Vg, Vf with the data columns, so one k
    // addresses the same quantity in all of them.
    const Ctl valueLabels[] = {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg, Ctl::lblValueVf};
    const Ctl codeLabels[] = {Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg,
                              Ctl::lblIntegerVf};
    const Ctl hexLabels[] = {Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg,
                             Ctl::lblStringVf};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(view.Text(valueLabels[k]), values[k]);
        QCOMPARE(view.Text(codeLabels[k]), codes[k]);
        // Skips the two command characters, then four per field: k = 2 reads from position 10,
        // which is 02AD in the worked example.
        QCOMPARE(view.Text(hexLabels[k]), string.mid(2 + 4 * k, 4));
    }
    // Composing only reads the set-points; cutting a value for its label must not write back into
    // the matrix.
    QVERIFY(st.tables.dblMatrix == before);
    QVERIFY(view.warnings.isEmpty());

    // The link's frame alone: the same characters, and the set-points and codes they stand for.
    const CommandFrame frame =
        ComposeCommand(command, volts[0], volts[1], volts[2], volts[3], wide);
    QCOMPARE(frame.strText, string);
    const double dblSet[] = {frame.dblVa, frame.dblVs, frame.dblVg, frame.dblVf};
    const long long intCodes[] = {frame.intVa, frame.intVs, frame.intVg, frame.intVf};
    for (int k = 0; k < 4; ++k) {
        // The frame carries the set-points uncut, 199.96 and not the 199.9 of the label.
        QCOMPARE(dblSet[k], volts[k]);
        QCOMPARE(intCodes[k], codes[k].toLongLong());
    }
}

void TstCommandString::composeLeavesPaintingToTheSend()
{
    AppState st;
    st.tables.dblMatrix(0, ColVa) = 200;
    FakeView view;
    QString strCommandString;
    ComposeMeasString(st, view, 0, strCommandString, CmdMeasure);

    // The twelve labels of the block are set; none is repainted before the command goes out
    // (its first character repaints the block with the send label).
    QCOMPARE(view.Logged(QStringLiteral("text:")).size(), 12);
    QVERIFY(view.Logged(QStringLiteral("repaint:")).isEmpty());
    QCOMPARE(view.Text(Ctl::lblValueVa), QStringLiteral("200"));
}

void TstCommandString::composeUsesLocaleSeparator()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppState st;
    st.tables.dblMatrix(0, ColVf) = 6.3;
    st.tables.dblMatrix(0, ColVg) = -2.345;
    FakeView view;
    QString strCommandString;
    ComposeMeasString(st, view, 0, strCommandString, CmdMeasure);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the German default in place for the rest of the process.
    QLocale::setDefault(saved);
    QCOMPARE(view.Text(Ctl::lblValueVf), QStringLiteral("6,3"));
    QCOMPARE(view.Text(Ctl::lblValueVg), QStringLiteral("-2,35"));
}

QTEST_GUILESS_MAIN(TstCommandString)
#include "tst_commandstring.moc"
