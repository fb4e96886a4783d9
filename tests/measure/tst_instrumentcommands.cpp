/*
 * Runs the relay and filament commands against a FakeLink, whose port keeps the bytes written and
 * answers only as the test tells it to. A command is 18 characters long and goes out one at a
 * time, each waiting for its echo. A missing or wrong echo ends it, so the bytes written show how
 * far it got. Such a failure gives two warnings, first from the exchange and then from the
 * command. The run state stays as the caller set it.
 */
#include "FakeLink.h"
#include "InstrumentCommands.h"

#include <QStringList>
#include <QTest>

// The filament and range-relay commands: the strings they send, the panel labels, the grid
// range they decide, and the warnings after a failed exchange.
class TstInstrumentCommands : public QObject
{
    Q_OBJECT
private slots:
    void setRelais_data();
    void setRelais();
    void setRelaisFails();
    void turnOnFilament_data();
    void turnOnFilament();
    void turnOnFilamentFails_data();
    void turnOnFilamentFails();
    void turnOffFilament();
    void turnOffFilamentFails();
};

namespace
{

// These texts are compared whole and in order, so a change of wording in the commands has to be
// made here too.
const QString NoEcho = QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
const QString WrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
const QString OnFailed =
    QStringLiteral("The filament was not turned on due to a communication error with the Orvalo");
const QString OffFailed =
    QStringLiteral("The filament was not turned off due to a communication error with the Orvalo");
const QString RelaisFailed = QStringLiteral("The range relais may not have been set properly due "
                                            "to a communication problem with the Orvalo");

// Type 0 (Vg swept, Va stepped, Vs and Vf held): one curve from -4 to 0 V at Va 200 V.
void SweepSetUp(AppState& st, double dblVf)
{
    // Four intervals from -4 to 0 give five rows, -4, -3, -2, -1 and 0. With a count of 1, one
    // stepped voltage yields a single curve.
    st.setup.intMeasType = 0;
    st.setup.dblVar1Start = -4;
    st.setup.dblVar1Stop = 0;
    st.setup.intNintervals = 4;
    st.setup.dblVar2[0] = 200;
    st.setup.intVar2Count = 1;
    st.setup.dblConst1 = 100;
    st.setup.dblConst2 = dblVf;
}

// A table of pending rows with the given grid voltages, then the end marker, then a row
// beyond it that must not count.
void PlanGrid(AppState& st, const QList<double>& grid)
{
    // Curve -1 marks a pending row and 0 the end. The row after the end holds -50, which would
    // force the wide range if the scan ran past the marker. The table needs room for two rows more
    // than the list.
    int j = 0;
    for (double v : grid) {
        st.tables.dblMatrix(j, ColCurve) = -1;
        st.tables.dblMatrix(j, ColVg) = v;
        ++j;
    }
    st.tables.dblMatrix(j, ColCurve) = 0;
    st.tables.dblMatrix(j + 1, ColCurve) = -1;
    st.tables.dblMatrix(j + 1, ColVg) = -50;
}

} // namespace

void TstInstrumentCommands::setRelais_data()
{
    QTest::addColumn<bool>("ia20");
    QTest::addColumn<bool>("is5");
    QTest::addColumn<QList<double>>("grid");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QByteArray>("sent");

    // The -20 stands in the middle, so looking at just the first or last row would miss it.
    const QList<double> wide{-2, -4, -20, -6};
    const QList<double> narrow{-2, -4, -6};
    // The second digit is the sum of 1 for the high Ia range, 2 for the high Is range and 4 for
    // the narrow grid range: 37 has all three, 30 none. Sixteen zeros fill the command up to 18
    // characters.
    QTest::newRow("30") << false << false << wide << true << QByteArray("300000000000000000");
    QTest::newRow("31") << true << false << wide << true << QByteArray("310000000000000000");
    QTest::newRow("32") << false << true << wide << true << QByteArray("320000000000000000");
    QTest::newRow("33") << true << true << wide << true << QByteArray("330000000000000000");
    QTest::newRow("34") << false << false << narrow << false << QByteArray("340000000000000000");
    QTest::newRow("35") << true << false << narrow << false << QByteArray("350000000000000000");
    QTest::newRow("36") << false << true << narrow << false << QByteArray("360000000000000000");
    QTest::newRow("37") << true << true << narrow << false << QByteArray("370000000000000000");
    // The limit itself still counts as narrow; one pending row below -15 V is enough for wide, as
    // the next row shows.
    QTest::newRow("-15 V is narrow")
        << false << false << QList<double>{-15} << false << QByteArray("340000000000000000");
    QTest::newRow("just below -15 V")
        << false << false << QList<double>{0, -15.001} << true << QByteArray("300000000000000000");
    // The end marker stands in row 0 here, so no voltage is looked at and the range is narrow.
    QTest::newRow("empty table") << false << false << QList<double>{} << false
                                 << QByteArray("340000000000000000");
}

void TstInstrumentCommands::setRelais()
{
    QFETCH(bool, ia20);
    QFETCH(bool, is5);
    QFETCH(QList<double>, grid);
    QFETCH(bool, wide);
    QFETCH(QByteArray, sent);

    AppState st;
    // Starting from the opposite value catches a command that leaves the flag alone.
    st.run.blnRangeRelais = !wide; // decided afresh
    PlanGrid(st, grid);
    const MeasMatrix before = st.tables.dblMatrix;
    FakeLink link;
    link.port.EchoAll();
    st.meas.blnIaHigh = ia20;
    st.meas.blnIsHigh = is5;
    SetRelais(st.meas, st.tables, st.run, link.view, link.io);

    QCOMPARE(st.run.blnRangeRelais, wide);
    QCOMPARE(link.port.written, sent);
    QVERIFY(link.view.warnings.isEmpty());
    QVERIFY(st.tables.dblMatrix == before);
}

void TstInstrumentCommands::setRelaisFails()
{
    AppState st;
    st.run.intRunState = RunMeasuring;
    PlanGrid(st, {-20});
    FakeLink link; // nothing answers
    SetRelais(st.meas, st.tables, st.run, link.view, link.io);

    QCOMPARE(link.view.warnings, (QStringList{NoEcho, RelaisFailed}));
    QVERIFY(st.run.blnRangeRelais); // decided before the send, kept after the failure
    QCOMPARE(st.run.intRunState, int16_t(RunMeasuring));
    // Without an echo for the first character the second is not sent.
    QCOMPARE(link.port.written, QByteArray("3"));
}

// The codes fit 1024 * (Vf / 19.5)^2 cut to a whole number: 6.3 V gives 106.9, so 106, sent as
// 006A in the last four digits. 6.345 V gives 108.4, so 108 or 006C.
void TstInstrumentCommands::turnOnFilament_data()
{
    QTest::addColumn<double>("vf");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code");

    QTest::newRow("6.3 V") << 6.3 << QByteArray("40000000000000006A") << "6.3"
                           << "106";
    QTest::newRow("19.5 V") << 19.5 << QByteArray("400000000000000400") << "19.5"
                            << "1024";
    QTest::newRow("0 V is off") << 0.0 << QByteArray("400000000000000000") << "0"
                                << "0";
    QTest::newRow("6.345 V shown in full") << 6.345 << QByteArray("40000000000000006C") << "6.345"
                                           << "108";
}

void TstInstrumentCommands::turnOnFilament()
{
    QFETCH(double, vf);
    QFETCH(QByteArray, sent);
    QFETCH(QString, value);
    QFETCH(QString, code);

    AppState st;
    SweepSetUp(st, vf);
    st.tables.dblMatrix(0, ColVf) = 99; // a stale table: the set-up is composed first
    st.run.intRunState = RunFilamentOn;
    FakeLink link;
    link.port.EchoAll();
    // Placeholders in one label of each kind, so that the zeros expected later must have been
    // written by the command.
    for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblIntegerVs, Ctl::lblStringVg})
        link.view.C(ctl).strText = QStringLiteral("---");
    TurnOnFilament(st, link.view, link.io);

    QCOMPARE(link.port.written, sent);
    QVERIFY(link.view.warnings.isEmpty());
    // Row 0 is pending, row 4 ends the sweep at 0 V and row 5 carries the end marker, which
    // together show that the table was composed from the set-up.
    QCOMPARE(st.tables.dblMatrix.Curve(0), -1);
    QCOMPARE(st.tables.dblMatrix(0, ColVf), vf);
    QCOMPARE(st.tables.dblMatrix(4, ColVg), 0.0);
    QCOMPARE(st.tables.dblMatrix.Curve(5), 0);
    // Only the filament is driven: the other three voltages are sent and shown as zero, although
    // the set-up holds 200 V and 100 V.
    for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg})
        QCOMPARE(link.view.Text(ctl), QStringLiteral("0"));
    for (Ctl ctl : {Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg})
        QCOMPARE(link.view.Text(ctl), QStringLiteral("0"));
    for (Ctl ctl : {Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg})
        QCOMPARE(link.view.Text(ctl), QStringLiteral("0000"));
    QCOMPARE(link.view.Text(Ctl::lblValueVf), value);
    QCOMPARE(link.view.Text(Ctl::lblIntegerVf), code);
    QCOMPARE(link.view.Text(Ctl::lblStringVf), QString::fromLatin1(sent.right(4)));
    // The echo label collects the characters that came back, which after a full exchange equal the
    // command.
    QCOMPARE(link.view.Text(Ctl::lblStringEcho), QString::fromLatin1(sent));
    QCOMPARE(st.run.intRunState, int16_t(RunFilamentOn));
}

void TstInstrumentCommands::turnOnFilamentFails_data()
{
    QTest::addColumn<int>("how"); // 0 no echo, 1 wrong echo, 2 port refused
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no echo") << 0 << QByteArray("4");
    QTest::newRow("wrong echo") << 1 << QByteArray("4");
    QTest::newRow("port refused") << 2 << QByteArray();
}

void TstInstrumentCommands::turnOnFilamentFails()
{
    QFETCH(int, how);
    QFETCH(QByteArray, written);

    AppState st;
    SweepSetUp(st, 6.3);
    st.run.intRunState = RunFilamentOn;
    FakeLink link;
    // Answers x to whatever is written, so the leading 4 already gets the wrong echo and nothing
    // follows it.
    if (how == 1)
        link.port.onWrite = [&link](char) { link.port.Feed("x"); };
    if (how == 2)
        link.port.strRefuse = QStringLiteral("Permission denied");
    TurnOnFilament(st, link.view, link.io);

    if (how == 0)
        QCOMPARE(link.view.warnings, (QStringList{NoEcho, OnFailed}));
    if (how == 1)
        QCOMPARE(link.view.warnings, (QStringList{WrongEcho, OnFailed}));
    // A port that cannot be opened: its own warning only, and nothing composed or shown.
    if (how == 2) {
        QCOMPARE(link.view.warnings.size(), 1);
        QVERIFY(link.view.warnings[0].contains(QStringLiteral("Permission denied")));
    }
    // With a refused port not even the first character goes out.
    QCOMPARE(link.port.written, written);
    // The panel keeps what was set before the send; the run state is the caller's.
    QCOMPARE(link.view.Text(Ctl::lblStringVf), how == 2 ? QString() : QStringLiteral("006A"));
    QCOMPARE(st.run.intRunState, int16_t(RunFilamentOn));
}

void TstInstrumentCommands::turnOffFilament()
{
    AppState st;
    SweepSetUp(st, 6.3);
    st.tables.dblMatrix(0, ColCurve) = 3;
    st.tables.dblMatrix(0, ColVf) = 99;
    const MeasMatrix before = st.tables.dblMatrix;
    FakeLink link;
    link.port.EchoAll();
    // Covers the value, integer and string labels of all four voltages, provided they stand
    // together in Ctl from lblValueVa to lblStringVf.
    for (int c = static_cast<int>(Ctl::lblValueVa); c <= static_cast<int>(Ctl::lblStringVf); ++c)
        link.view.C(static_cast<Ctl>(c)).strText = QStringLiteral("---");
    TurnOffFilament(link.view, link.io);

    // Off is the same command as on with the code 0, so all digits after the 4 are zero.
    QCOMPARE(link.port.written, QByteArray("400000000000000000"));
    QVERIFY(link.view.warnings.isEmpty());
    QVERIFY(st.tables.dblMatrix == before); // the table is not composed
    for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg, Ctl::lblValueVf,
                    Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg, Ctl::lblIntegerVf})
        QCOMPARE(link.view.Text(ctl), QStringLiteral("0"));
    for (Ctl ctl : {Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg, Ctl::lblStringVf})
        QCOMPARE(link.view.Text(ctl), QStringLiteral("0000"));
}

void TstInstrumentCommands::turnOffFilamentFails()
{
    AppState st;
    FakeLink link;
    // The character just written is already counted in the size, so the first two are echoed and
    // the third is not. The command stops there, with 400 written.
    link.port.onWrite = [&link](char c) {
        if (link.port.written.size() < 3)
            link.port.Feed(QByteArray(1, c));
    };
    TurnOffFilament(link.view, link.io);
    QCOMPARE(link.view.warnings, (QStringList{NoEcho, OffFailed}));
    QCOMPARE(link.port.written, QByteArray("400"));
    QCOMPARE(st.run.intRunState, int16_t(RunIdle));
}

QTEST_GUILESS_MAIN(TstInstrumentCommands)
#include "tst_instrumentcommands.moc"
