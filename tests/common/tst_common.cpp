/*
 * Checks how shared helpers cut, round, print and read numbers, how the measurement matrix is laid
 * out in memory, and how command-line options are parsed. Most checks come in pairs: a slot ending
 * in _data fills a table of named rows, and the slot it is named after runs once per row and
 * compares the helper's result with that row. Where a function takes a locale, the test passes one
 * explicitly, so those results don't depend on the machine's settings. The slots share no state,
 * so a row can be added or removed without touching the other tests.
 */
#include "Decimals.h"
#include "FixedDecimals.h"
#include "MeasMatrix.h"
#include "NumberText.h"
#include "OptionTable.h"
#include "Rounding.h"

#include <QTest>
#include <cmath>
#include <limits>

// Qt Test finds the slots through the meta-object, so a new check must be declared under private
// slots to run. Each QFETCH must repeat the name and type of a column added in the matching _data
// slot, or the test aborts at run time.
class TstCommon : public QObject
{
    Q_OBJECT
private slots:
    void decimals_data();
    void decimals();
    void numberText_data();
    void numberText();
    void numberTextGerman();
    void fixedDecimals_data();
    void fixedDecimals();
    void readNumber_data();
    void readNumber();
    void readNumberOrCLocale_data();
    void readNumberOrCLocale();
    void toInt16_data();
    void toInt16();
    void matrixIsColumnMajor();
    void optionTable_data();
    void optionTable();
    void optionHead_data();
    void optionHead();
};

// Decimals cuts towards minus infinity and not towards zero, so positive and negative values
// behave differently: 12.3456 becomes 12.34, but -2.345 becomes -2.35.
void TstCommon::decimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("expected");
    QTest::newRow("neg cut down") << -2.345 << 2 << -2.35;
    QTest::newRow("pos cut") << 12.3456 << 2 << 12.34;
    QTest::newRow("one place") << 199.96 << 1 << 199.9;
    QTest::newRow("three places") << 3.4566337 << 3 << 3.456;
    QTest::newRow("neg one place") << -22.954545 << 1 << -23.0;
    // Even a tiny negative value drops a whole step: -0.001 at two places gives -0.01, not 0.
    QTest::newRow("small neg") << -0.001 << 2 << -0.01;
    QTest::newRow("whole") << 100.0 << 2 << 100.0;
    // One to three places are cut as asked. With 0 or 4 places the result is 0.0 whatever the
    // value, here 5.5, so a caller gets no other sign of an unsupported count.
    QTest::newRow("places 0") << 5.5 << 0 << 0.0;
    QTest::newRow("places 4") << 5.5 << 4 << 0.0;
}

void TstCommon::decimals()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, expected);
    // For doubles QCOMPARE allows a tiny relative difference, so -2.35 need not match to the last
    // bit. That tolerance vanishes at zero: the rows that expect 0.0 need exactly zero.
    QCOMPARE(Decimals(value, places), expected);
}

void TstCommon::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 400.0 << "400";
    QTest::newRow("negative") << -60.0 << "-60";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("6.3") << 6.3 << "6.3";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero must not reach the text.
    QTest::newRow("negative zero") << -0.0 << "0";
    // The text holds at most 15 significant digits, the last one rounded. This is also what turns
    // 0.1 + 0.2, stored as slightly more than 0.3, into a plain "0.3".
    QTest::newRow("third") << 10.0 / 3.0 << "3.33333333333333";
    QTest::newRow("two thirds") << 20.0 / 3.0 << "6.66666666666667";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
    // Very small and very large values are written out in full, never with an exponent, in these
    // rows.
    QTest::newRow("tiny") << 1.5e-7 << "0.00000015";
    QTest::newRow("huge") << 1e20 << "100000000000000000000";
    QTest::newRow("neg fraction") << -2.35 << "-2.35";
}

void TstCommon::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberText(value, QLocale::c()), expected);
}

void TstCommon::numberTextGerman()
{
    const QLocale de(QLocale::German, QLocale::Germany);
    QCOMPARE(NumberText(6.3, de), QStringLiteral("6,3"));
    QCOMPARE(NumberText(-1234.5, de), QStringLiteral("-1234,5")); // no group separator
    QCOMPARE(ReadNumber(QStringLiteral("6,3"), de), std::optional<double>(6.3));
    // In German the point is the group separator, and ReadNumber doesn't fall back to reading it
    // as a decimal point.
    QCOMPARE(ReadNumber(QStringLiteral("6.3"), de), std::nullopt);
}

// The fixed-decimal rules side by side: where they agree, and the cases that tell them apart.
void TstCommon::fixedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");       // FormatFixed and FixedText
    QTest::addColumn<QString>("orExponent");  // FixedOrExponentText
    QTest::addColumn<QString>("qtFixed");     // QtFixedText
    QTest::addColumn<QString>("printfFixed"); // PrintfFixed
    QTest::addColumn<QString>("number");      // FormatNumber
    const double dblNan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("plain") << 2.5 << 2 << "2.50"
                           << "2.50"
                           << "2.50"
                           << "2.50"
                           << "2.5";
    QTest::newRow("rounded") << -12.3456 << 3 << "-12.346"
                             << "-12.346"
                             << "-12.346"
                             << "-12.346"
                             << "-12.346";
    QTest::newRow("whole") << 450.0 << 1 << "450.0"
                           << "450.0"
                           << "450.0"
                           << "450.0"
                           << "450";
    // The value rounds to zero at three decimals. FormatFixed, FixedText and FixedOrExponentText
    // drop the minus sign left over from rounding, while QtFixedText and PrintfFixed keep it, so
    // swapping one for another changes the output.
    QTest::newRow("minus zero") << -0.0001 << 3 << "0.000"
                                << "0.000"
                                << "-0.000"
                                << "-0.000"
                                << "0";
    QTest::newRow("not finite") << dblNan << 2 << "-"
                                << "-"
                                << "nan"
                                << "nan"
                                << "-";
    // Only FixedOrExponentText changes its form for a large value, and it then ignores the two
    // decimals asked for.
    QTest::newRow("a million") << 2.5e6 << 2 << "2500000.00"
                               << "2.5e+06"
                               << "2500000.00"
                               << "2500000.00"
                               << "2500000";
}

void TstCommon::fixedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    QFETCH(QString, orExponent);
    QFETCH(QString, qtFixed);
    QFETCH(QString, printfFixed);
    QFETCH(QString, number);
    QCOMPARE(QString::fromStdString(FormatFixed(value, decimals)), fixed);
    // FixedText is compared with the same column as FormatFixed, so the two must agree in every
    // row.
    QCOMPARE(FixedText(value, decimals), fixed);
    QCOMPARE(FixedOrExponentText(value, decimals), orExponent);
    QCOMPARE(QtFixedText(value, decimals), qtFixed);
    QCOMPARE(QString::fromStdString(PrintfFixed(value, decimals)), printfFixed);
    // FormatNumber is given no decimal count. It drops trailing zeros, so 450.0 reads "450" even
    // in the row that asks the others for one decimal.
    QCOMPARE(QString::fromStdString(FormatNumber(value)), number);
}

void TstCommon::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "200" << true << 200.0;
    QTest::newRow("blanks") << "  -10 " << true << -10.0;
    QTest::newRow("plus") << "+5" << true << 5.0;
    QTest::newRow("fraction") << "0.5" << true << 0.5;
    QTest::newRow("exponent") << "1e2" << true << 100.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank only") << "   " << false << 0.0;
    QTest::newRow("letters") << "x" << false << 0.0;
    QTest::newRow("trailing junk") << "12a" << false << 0.0;
    // Qt's own conversions accept "nan" and "inf" as numbers. Here both are refused, as is a value
    // too large for a double.
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("group separator") << "1,000" << false << 0.0;
}

void TstCommon::readNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    const auto value = ReadNumber(text, QLocale::c());
    QCOMPARE(value.has_value(), ok);
    // The 0.0 in the refused rows only fills the column; there is no value to compare it with.
    if (ok)
        QCOMPARE(*value, expected);
}

// The model's fields: a decimal point is read under every locale, besides the locale's own.
void TstCommon::readNumberOrCLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma") << "6,3" << true << 6.3;
    QTest::newRow("point") << " 6.3 " << true << 6.3;
    // The point is a correctly placed group separator here. ReadNumberOrCLocale accepts it, but
    // ReadNumber must refuse the same text, as the last check of readNumberOrCLocale shows.
    QTest::newRow("group separator") << "1.000,5" << true << 1000.5;
    QTest::newRow("exponent") << "2,5e-3" << true << 0.0025;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "x" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
}

void TstCommon::readNumberOrCLocale()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    const QLocale de(QLocale::German, QLocale::Germany);
    const std::optional<double> value = ReadNumberOrCLocale(text, de);
    QCOMPARE(value.has_value(), ok);
    if (ok)
        QCOMPARE(*value, expected);
    // ReadNumber keeps to the locale alone.
    if (text.contains(QLatin1Char('.')))
        QCOMPARE(ReadNumber(text, de), std::nullopt);
}

void TstCommon::toInt16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    QTest::newRow("2.5 to even") << 2.5 << true << 2;
    QTest::newRow("3.5 to even") << 3.5 << true << 4;
    QTest::newRow("-2.5 to even") << -2.5 << true << -2;
    QTest::newRow("0.4") << 0.4 << true << 0;
    QTest::newRow("top") << 32767.0 << true << 32767;
    // The range applies to the rounded value: 32767.4 rounds to 32767 and fits, but 32767.5 would
    // round to 32768 and is refused. Refusal is an empty result, not a value clamped to the limit.
    QTest::newRow("top half rounds down") << 32767.4 << true << 32767;
    QTest::newRow("above") << 32767.5 << false << 0;
    QTest::newRow("bottom") << -32768.0 << true << -32768;
    QTest::newRow("below") << -32768.6 << false << 0;
    QTest::newRow("far above") << 1e9 << false << 0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0;
}

void TstCommon::toInt16()
{
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    const auto result = ToInt16(value);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(int(*result), expected);
}

void TstCommon::matrixIsColumnMajor()
{
    // A column's 201 rows lie next to each other, so an element sits at row + 201 * column. Va is
    // column 6, which puts row 5 at index 1211; Ia is column 1, which puts the last row, 200, at
    // 401.
    MeasMatrix m;
    m(5, ColVa) = 200.0;
    m(200, ColIa) = 1.5;
    m(3, ColCurve) = -2.5;
    QCOMPARE(m.Values()[5 + 201 * 6], 200.0);
    QCOMPARE(m.Values()[200 + 201 * 1], 1.5);
    // Curve returns a whole number although the column stores a double: -2.5 comes back as -2, not
    // -3. A row that was never written reads as 0.
    QCOMPARE(m.Curve(3), -2);
    QCOMPARE(m.Curve(0), 0);
}

void TstCommon::optionTable_data()
{
    // blnOnce: each "--name" once; blnDash: "-x" outside the table is an unknown option.
    // taken: what the handlers saw, in order; a "bad" value or plain argument is refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("blnOnce");
    QTest::addColumn<bool>("blnDash");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("error");
    // The typed parameter lets each row give its arguments as a braced list, which cannot stand
    // directly after the << operator.
    const auto row = [](const char* name, const QStringList& args, bool blnOnce, bool blnDash,
                        const char* taken, const char* error) {
        QTest::newRow(name) << args << blnOnce << blnDash << QString::fromLatin1(taken)
                            << QString::fromLatin1(error);
    };
    row("value next", {"--out", "a.pdf", "f"}, false, false, "out=a.pdf plain=f ", "");
    row("value after =", {"--out=a=b", "f"}, false, false, "out=a=b plain=f ", "");
    // An empty value after "=" counts as given, unlike an option at the end of the line with
    // nothing after it.
    row("empty value after =", {"--out="}, false, false, "out= ", "");
    row("value may look like an option", {"--out", "--json"}, false, false, "out=--json ", "");
    row("missing value", {"f", "--out"}, false, false, "plain=f ", "--out needs a value");
    // The handler sees the value before refusing it, so "out=bad" is recorded. Parsing stops there
    // and --json is never taken.
    row("refused value", {"--out=bad", "--json"}, false, false, "out=bad ", "out refused");
    row("flag", {"--json", "-h"}, false, false, "json h ", "");
    row("flag with a value is unknown", {"--json=1"}, false, false, "", "unknown --json=1");
    row("prefix of an option is unknown", {"--outfile", "x"}, false, false, "",
        "unknown --outfile");
    row("unknown stops the line", {"--bogus", "--json"}, false, false, "", "unknown --bogus");
    row("short outside the table is plain", {"-x", "-"}, false, false, "plain=-x plain=- ", "");
    row("short outside the table is unknown", {"-x"}, false, true, "", "unknown -x");
    row("lone dash is plain", {"-"}, false, true, "plain=- ", "");
    // Only the first "--" ends the options. Whatever follows is plain, including a second "--",
    // even with both rules switched on.
    row("-- ends the options", {"--json", "--", "--out", "-h", "--"}, true, true,
        "json plain=--out plain=-h plain=-- ", "");
    row("repeat allowed", {"--json", "--json", "--out=a", "--out", "b"}, false, false,
        "json json out=a out=b ", "");
    // Both spellings count as the same option. The repeat is refused before its handler runs, so
    // "out=b" is missing from what was taken.
    row("repeat refused", {"--out=a", "--json", "--out", "b"}, true, false, "out=a json ",
        "--out is given twice; give it once");
    row("repeat of a flag refused", {"--json", "--json"}, true, false, "json ",
        "--json is given twice; give it once");
    row("short form is not counted", {"-h", "-h"}, true, true, "h h ", "");
    row("refused plain argument", {"f", "bad", "--json"}, false, false, "plain=f plain=bad ",
        "plain refused");
}

void TstCommon::optionTable()
{
    QFETCH(QStringList, args);
    QFETCH(bool, blnOnce);
    QFETCH(bool, blnDash);
    QFETCH(QString, taken);
    QFETCH(QString, error);
    QString strTaken;
    // Builds a handler that records its name and value, then returns an error text; an empty text
    // means parsing goes on. Flags pass an empty value, which is why they appear as "json " alone.
    const auto take = [&strTaken](const char* name, const char* refused) {
        return [&strTaken, name, refused](const QString& strValue) {
            strTaken += QString::fromLatin1(name) + strValue + QLatin1Char(' ');
            return strValue == QLatin1String("bad") ? QString::fromLatin1(refused) : QString();
        };
    };
    const std::vector<OptionRow> rows = {
        {"--out", true, take("out=", "out refused")},
        {"--json", false, take("json", "")},
        {"-h", false, take("h", "")},
    };
    const OptionRules rules{blnOnce, blnDash, QStringLiteral("unknown %1")};
    QCOMPARE(ParseOptions(args, rows, rules, take("plain=", "plain refused")), error);
    // Compared after the parse because the handlers fill strTaken while it runs. This also proves
    // that nothing was taken after an error.
    QCOMPARE(strTaken, taken);
}

void TstCommon::optionHead_data()
{
    // Each head option sets its own flag and no other; the program's rows still read.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("flags"); // h: help, v: version, j: json, o: the program's --out
    QTest::addColumn<QString>("error");
    const auto row = [](const char* name, const QStringList& args, const char* flags,
                        const char* error) {
        QTest::newRow(name) << args << QString::fromLatin1(flags) << QString::fromLatin1(error);
    };
    row("none", {"f"}, "", "");
    row("--help", {"--help"}, "h", "");
    row("-h", {"-h"}, "h", "");
    row("--version", {"--version"}, "v", "");
    row("--json", {"--json", "f"}, "j", "");
    // The letters come out in the fixed order h, v, j, o, not in the order of the arguments.
    row("head among own rows", {"--out=a", "--json", "-h", "--version"}, "hvjo", "");
    row("head flags take no value", {"--help=1"}, "", "unknown --help=1");
    row("own rows after the head", {"--out"}, "", "--out needs a value");
    row("head once like the rest", {"--json", "--json"}, "j",
        "--json is given twice; give it once");
}

void TstCommon::optionHead()
{
    QFETCH(QStringList, args);
    QFETCH(QString, flags);
    QFETCH(QString, error);
    bool blnHelp = false, blnVersion = false, blnJson = false;
    QString strOut;
    const std::vector<OptionRow> rows = {{"--out", true, TakeOutput("--out", strOut)}};
    const OptionRules rules{true, true, QStringLiteral("unknown %1")};
    // The last argument accepts every plain argument by returning no error, so "f" in the rows
    // leaves no trace.
    QCOMPARE(ParseOptions(args, HeadAndRows(blnHelp, blnVersion, blnJson, rows), rules,
                          [](const QString&) { return QString(); }),
             error);
    QString strSet;
    // The pairs copy the flags, so this list has to be built after ParseOptions has set them.
    for (const auto& [blnFlag, c] : {std::pair{blnHelp, 'h'}, std::pair{blnVersion, 'v'},
                                     std::pair{blnJson, 'j'}, std::pair{!strOut.isEmpty(), 'o'}})
        if (blnFlag)
            strSet += QLatin1Char(c);
    QCOMPARE(strSet, flags);
}

// Starts the tests without an application object, so a slot that needs an event loop would not
// work here. The .moc include has to follow because the Q_OBJECT class is defined in a source
// file.
QTEST_APPLESS_MAIN(TstCommon)
#include "tst_common.moc"
