// The instrument's side of the protocol: echoes, command grouping, results decoded by the
// program's own conversions, saturation, faults, escape and resynchronisation.
#include "CommandString.h"
#include "FakeView.h"
#include "PointPanel.h"
#include "ResultString.h"
#include "SimInstrument.h"
#include "SimScale.h"

#include <QTest>

#include <set>

namespace
{

// Feeds a text one character a millisecond from dblMs on; returns everything sent back.
std::string Feed(SimInstrument& sim, const std::string& strText, double& dblMs)
{
    std::string strOut;
    for (char c : strText) {
        strOut += sim.Receive(c, dblMs);
        dblMs += 1.0;
    }
    return strOut;
}

std::string Feed(SimInstrument& sim, const std::string& strText)
{
    double dblMs = 0;
    return Feed(sim, strText, dblMs);
}

// The program's command string for one set of voltages.
std::string Command(const QString& strCode, double dblVa, double dblVs, double dblVg, double dblVf,
                    bool blnWide)
{
    AppState st;
    FakeView view;
    st.tables.dblMatrix(0, 0) = -1;
    st.tables.dblMatrix(0, 3) = dblVf;
    st.tables.dblMatrix(0, 4) = dblVg;
    st.tables.dblMatrix(0, 5) = dblVs;
    st.tables.dblMatrix(0, 6) = dblVa;
    st.run.blnRangeRelais = blnWide;
    QString strCommand;
    ComposeMeasString(st, view, 0, strCommand, strCode);
    return strCommand.toStdString();
}

// The relay command as the program sends it.
std::string Relais(bool blnIaHigh, bool blnIsHigh, bool blnWide)
{
    const int intCode = 0x30 + (blnIaHigh ? 1 : 0) + (blnIsHigh ? 2 : 0) + (blnWide ? 0 : 4);
    return QString::number(intCode, 16).toUpper().toStdString() + "0000000000000000";
}

// Ia and Is (mA) as the program decodes a result with the range boxes as given.
std::pair<double, double> Decode(const std::string& strResult, bool blnIaHigh, bool blnIsHigh)
{
    AppState st;
    FakeView view;
    st.meas.blnIaHigh = blnIaHigh;
    st.meas.blnIsHigh = blnIsHigh;
    DeComposeString(st.meas, st.tables, view, 0, QString::fromStdString(strResult));
    return {st.tables.dblMatrix(0, 1), st.tables.dblMatrix(0, 2)};
}

std::string ResultOf(const std::string& strCommand, const std::string& strOut)
{
    return strOut.substr(strCommand.size());
}

// A power tube, whose currents reach beyond the low ranges.
SimOptions PowerTube()
{
    SimOptions options;
    options.strTube = "EL34";
    return options;
}

} // namespace

class TestSimInstrument : public QObject
{
    Q_OBJECT
private slots:
    void echoesEveryCharacterAndAnswersOnlyMeasure();
    void decodesBackToTheModel_data();
    void decodesBackToTheModel();
    void setPointsMatchTheProgramsCodes();
    void saturatesBeyondTheRange_data();
    void saturatesBeyondTheRange();
    void filamentOffGivesNoCurrent();
    void ignoresWhatMakesNoSense_data();
    void ignoresWhatMakesNoSense();
    void faults_data();
    void faults();
    void escapeResetsWithoutEcho();
    void dropsAStalePartialCommand();
    void noiseIsSeeded();
    void tubeIsDrawnFromTheSeed();
    void lotChangesTubeWithTheFilament();
    void heaterInrush_data();
    void heaterInrush();
    void logsDissipationAboveRating_data();
    void logsDissipationAboveRating();
};

void TestSimInstrument::echoesEveryCharacterAndAnswersOnlyMeasure()
{
    SimInstrument sim(SimOptions{});
    for (const std::string& strCommand :
         {Relais(false, false, false), std::string("40000000000000006A"),
          Command("20", 200, 100, -2, 6.3, false)})
        QCOMPARE(Feed(sim, strCommand), strCommand);
    const std::string strMeasure = Command("10", 200, 100, -2, 6.3, false);
    const std::string strOut = Feed(sim, strMeasure);
    QCOMPARE(strOut.substr(0, 18), strMeasure);
    QCOMPARE(strOut.size(), size_t(18 + 34));
    // The result follows the echo of the last character at once, upper-case hexadecimal.
    double dblMs = 0;
    std::string strPartial = Feed(sim, strMeasure.substr(0, 17), dblMs);
    QCOMPARE(strPartial, strMeasure.substr(0, 17));
    QCOMPARE(sim.Receive(strMeasure[17], dblMs).size(), size_t(1 + 34));
    const std::string strResult = ResultOf(strMeasure, strOut);
    for (char c : strResult)
        QVERIFY2((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), strResult.c_str());
    // Fields 5 and 6 read back the codes of Va and Vs, fields 2 and 4 the fixed reference.
    QCOMPARE(strResult.substr(18, 8), strMeasure.substr(2, 8));
    QCOMPARE(strResult.substr(6, 4), Hex4(SimInstrument::SenseRefCode));
    QCOMPARE(sim.Commands().size(), size_t(5));
    QCOMPARE(sim.Commands()[3].intNumber, 4);
}

void TestSimInstrument::decodesBackToTheModel_data()
{
    QTest::addColumn<QString>("strTube");
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVs");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<bool>("blnIaHigh");
    QTest::addColumn<bool>("blnIsHigh");
    QTest::newRow("EL34 low ranges, wide grid")
        << "EL34" << 250.0 << 250.0 << -25.0 << false << false;
    QTest::newRow("EL34 high ranges, narrow grid")
        << "EL34" << 250.0 << 250.0 << -12.0 << true << true;
    QTest::newRow("EL34 triode-connected") << "EL34" << 150.0 << 150.0 << -20.0 << true << true;
    QTest::newRow("EL34 Ia high, Is low") << "EL34" << 300.0 << 200.0 << -14.0 << true << false;
    QTest::newRow("6L6GC high ranges") << "6L6GC" << 250.0 << 250.0 << -14.0 << true << true;
    QTest::newRow("12AX7 low range") << "12AX7" << 250.0 << 0.0 << -2.0 << false << false;
    QTest::newRow("12AU7 low range") << "12AU7" << 150.0 << 150.0 << -6.0 << false << false;
    QTest::newRow("12AU7 high range") << "12AU7" << 250.0 << 0.0 << -8.5 << true << false;
}

void TestSimInstrument::decodesBackToTheModel()
{
    QFETCH(QString, strTube);
    QFETCH(double, dblVa);
    QFETCH(double, dblVs);
    QFETCH(double, dblVg);
    QFETCH(bool, blnIaHigh);
    QFETCH(bool, blnIsHigh);
    SimOptions options;
    options.strTube = strTube.toStdString();
    SimInstrument sim(options);
    const bool blnWide = dblVg < -15;
    Feed(sim, Relais(blnIaHigh, blnIsHigh, blnWide));
    const std::string strMeasure = Command("10", dblVa, dblVs, dblVg, 6.3, blnWide);
    const std::string strResult = ResultOf(strMeasure, Feed(sim, strMeasure));
    QCOMPARE(strResult.substr(0, 2), std::string("00"));

    // The instrument drives what the program asked for, within one code below it.
    const SimSettings& s = sim.Settings();
    QVERIFY(s.VaVolts() <= dblVa + 1e-9 && s.VaVolts() > dblVa - SimScale::VoltsPerVaCode);
    const double dblGridStep =
        1.0 / SimScale::GridGain(blnWide ? SimScale::GridRWide : SimScale::GridRNarrow);
    QVERIFY2(s.VgVolts() <= dblVg + 1e-9 && s.VgVolts() > dblVg - dblGridStep,
             QByteArray::number(s.VgVolts()));

    const TubeCurrents model = sim.ModelCurrents();
    QVERIFY(model.dblIa > 0.1);
    const auto [dblIa, dblIs] = Decode(strResult, blnIaHigh, blnIsHigh);
    const double dblRa = blnIaHigh ? SimScale::RaHigh : SimScale::RaLow;
    const double dblRs = blnIsHigh ? SimScale::RsHigh : SimScale::RsLow;
    QVERIFY2(qAbs(dblIa - model.dblIa) <= SimScale::VoltsPerSenseCode / dblRa * 1000.0,
             qPrintable(QStringLiteral("Ia %1 model %2").arg(dblIa).arg(model.dblIa)));
    QVERIFY2(qAbs(dblIs - model.dblIs) <= SimScale::VoltsPerSenseCode / dblRs * 1000.0,
             qPrintable(QStringLiteral("Is %1 model %2").arg(dblIs).arg(model.dblIs)));
    if (strTube.startsWith(QLatin1String("12")))
        QCOMPARE(dblIs, 0.0);
}

void TestSimInstrument::setPointsMatchTheProgramsCodes()
{
    // Half a code above what the instrument makes of a code, the program sends that code.
    for (int c = 0; c <= SimScale::CodeMax; ++c) {
        SimSettings s;
        s.intVaCode = s.intVsCode = s.intVgCode = s.intVfCode = c;
        QCOMPARE(VaCode(s.VaVolts() + 0.5 * SimScale::VoltsPerVaCode), c);
        QCOMPARE(VsCode(s.VsVolts() + 0.5 * SimScale::VoltsPerVaCode), c);
        QCOMPARE(VgCode(s.VgVolts() + 0.5 / SimScale::GridGain(SimScale::GridRWide), true), c);
        s.intRelais = SimScale::RelaisGridNarrow;
        QCOMPARE(VgCode(s.VgVolts() + 0.5 / SimScale::GridGain(SimScale::GridRNarrow), false), c);
        const double dblVfMid = std::sqrt((c + 0.5) * SimScale::FilamentFullScale / 1024.0);
        QCOMPARE(VfCode(dblVfMid), c);
        QVERIFY(s.VfVolts() < dblVfMid);
    }
}

void TestSimInstrument::saturatesBeyondTheRange_data()
{
    QTest::addColumn<bool>("blnIaHigh");
    QTest::addColumn<bool>("blnIsHigh");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<double>("dblV"); // Va = Vs
    // EL34 at Va = Vs = 250 V: about 100 mA anode and 15 mA screen current at -12 V; at 300 V
    // and the grid at 0 V about 345 mA anode current.
    QTest::newRow("both low ranges") << false << false << -12.0 << 250.0;
    QTest::newRow("Ia low range") << false << true << -12.0 << 250.0;
    QTest::newRow("Is low range") << true << false << -12.0 << 250.0;
    QTest::newRow("high ranges, grid at 0 V") << true << true << 0.0 << 300.0;
}

void TestSimInstrument::saturatesBeyondTheRange()
{
    QFETCH(bool, blnIaHigh);
    QFETCH(bool, blnIsHigh);
    QFETCH(double, dblVg);
    QFETCH(double, dblV);
    SimInstrument sim(PowerTube());
    Feed(sim, Relais(blnIaHigh, blnIsHigh, false));
    const std::string strMeasure = Command("10", dblV, dblV, dblVg, 6.3, false);
    const std::string strResult = ResultOf(strMeasure, Feed(sim, strMeasure));
    QCOMPARE(strResult.substr(0, 2), std::string("01"));
    const TubeCurrents model = sim.ModelCurrents();
    const auto [dblIa, dblIs] = Decode(strResult, blnIaHigh, blnIsHigh);
    const double dblIaMax = (SimScale::CodeMax - 0.5 * SimInstrument::SenseRefCode) *
                            SimScale::VoltsPerSenseCode /
                            (blnIaHigh ? SimScale::RaHigh : SimScale::RaLow) * 1000.0;
    const double dblIsMax = (SimScale::CodeMax - 0.5 * SimInstrument::SenseRefCode) *
                            SimScale::VoltsPerSenseCode /
                            (blnIsHigh ? SimScale::RsHigh : SimScale::RsLow) * 1000.0;
    // A clipped reading shows the top of its range, never more than the model's current.
    if (model.dblIa > dblIaMax) {
        QCOMPARE(strResult.substr(2, 4), std::string("03FF"));
        QVERIFY(qAbs(dblIa - dblIaMax) < 1e-9);
    }
    if (model.dblIs > dblIsMax) {
        QCOMPARE(strResult.substr(10, 4), std::string("03FF"));
        QVERIFY(qAbs(dblIs - dblIsMax) < 1e-9);
    }
    QVERIFY(model.dblIa > dblIaMax || model.dblIs > dblIsMax);
    QVERIFY(dblIa <= model.dblIa + dblIaMax / 1000 && dblIs <= model.dblIs + dblIsMax / 1000);
}

void TestSimInstrument::filamentOffGivesNoCurrent()
{
    SimInstrument sim(PowerTube());
    Feed(sim, Relais(true, true, false));
    Feed(sim, "40000000000000006A");
    QVERIFY(sim.Settings().FilamentOn());
    Feed(sim, "400000000000000000");
    QVERIFY(!sim.Settings().FilamentOn());
    // "40" leaves the supplies alone; a measure with Vf "0000" keeps the filament off.
    const std::string strMeasure = Command("10", 250, 250, -10, 0, false);
    const std::string strResult = ResultOf(strMeasure, Feed(sim, strMeasure));
    QCOMPARE(Decode(strResult, true, true), std::make_pair(0.0, 0.0));
    QCOMPARE(strResult.substr(0, 2), std::string("00"));
    // Below half the rated heater voltage the cathode does not emit either.
    const std::string strCold = Command("10", 250, 250, -10, 3.0, false);
    QCOMPARE(Decode(ResultOf(strCold, Feed(sim, strCold)), true, true), std::make_pair(0.0, 0.0));
    const std::string strWarm = Command("10", 250, 250, -10, 6.3, false);
    QVERIFY(Decode(ResultOf(strWarm, Feed(sim, strWarm)), true, true).first > 50.0);
}

void TestSimInstrument::ignoresWhatMakesNoSense_data()
{
    QTest::addColumn<QString>("strCommand");
    QTest::newRow("unknown code 50") << "5001F200F902AD006A";
    QTest::newRow("relay code 38") << "380000000000000000";
    QTest::newRow("letters as code") << "XY01F200F902AD006A";
    QTest::newRow("measure with a bad field") << "1001F200G902AD006A";
    QTest::newRow("measure with a blank") << "1001F2 0F902AD006A";
}

void TestSimInstrument::ignoresWhatMakesNoSense()
{
    QFETCH(QString, strCommand);
    SimInstrument sim(SimOptions{});
    Feed(sim, Relais(true, false, false));
    const SimSettings before = sim.Settings();
    const std::string strText = strCommand.toStdString();
    QCOMPARE(Feed(sim, strText), strText); // echoed, no result
    QCOMPARE(sim.Settings().intRelais, before.intRelais);
    QCOMPARE(sim.Settings().intVaCode, before.intVaCode);
    QVERIFY(QString::fromStdString(sim.Commands().back().strNote).startsWith("ignored"));
    // The next command is in step.
    const std::string strMeasure = Command("10", 200, 100, -2, 6.3, false);
    QCOMPARE(Feed(sim, strMeasure).size(), size_t(18 + 34));
}

void TestSimInstrument::faults_data()
{
    QTest::addColumn<QString>("strFault");
    QTest::addColumn<int>("intM");
    QTest::addColumn<int>("intN");
    QTest::newRow("no echo from char 5 of command 2") << "noecho" << 2 << 5;
    QTest::newRow("no echo from char 1 of command 1") << "noecho" << 1 << 1;
    QTest::newRow("wrong echo at char 5 of command 2") << "wrong" << 2 << 5;
    QTest::newRow("wrong echo at char 18 of command 3") << "wrong" << 3 << 18;
    QTest::newRow("result of command 2 cut after 20") << "cut" << 2 << 20;
    QTest::newRow("result of command 3 cut after 0") << "cut" << 3 << 0;
    QTest::newRow("every result cut after 33") << "cut" << 0 << 33;
    QTest::newRow("echo of char 5 of command 2 lost") << "lose" << 2 << 5;
    QTest::newRow("result of command 3 garbled") << "garble" << 3 << 0;
}

void TestSimInstrument::faults()
{
    QFETCH(QString, strFault);
    QFETCH(int, intM);
    QFETCH(int, intN);
    SimOptions options;
    if (strFault == "noecho") {
        options.intNoEchoCommand = intM;
        options.intNoEchoChar = intN;
    } else if (strFault == "wrong") {
        options.intWrongEchoCommand = intM;
        options.intWrongEchoChar = intN;
    } else if (strFault == "lose") {
        options.intLoseEchoCommand = intM;
        options.intLoseEchoChar = intN;
    } else if (strFault == "garble") {
        options.intGarbleResultCommand = intM;
    } else {
        options.intCutResultCommand = intM;
        options.intCutResultAfter = intN;
    }
    SimInstrument faulty(options);
    SimInstrument sound(SimOptions{});
    // Four measures, each echoed and answered: 52 characters back from a sound instrument.
    const std::string strMeasure = Command("10", 200, 200, -5, 6.3, false);
    double dblMs = 0;
    for (int intCommand = 1; intCommand <= 4; ++intCommand) {
        const std::string strGood = Feed(sound, strMeasure, dblMs);
        std::string strOut;
        for (int p = 1; p <= 18; ++p) {
            const std::string strChar = faulty.Receive(strMeasure[p - 1], dblMs++);
            const bool blnSilent =
                strFault == "noecho" && (intCommand > intM || (intCommand == intM && p >= intN));
            const bool blnLost = strFault == "lose" && intCommand == intM && p == intN;
            if (blnSilent || blnLost) {
                QVERIFY(strChar.empty());
            } else if (strFault == "wrong" && intCommand == intM && p == intN) {
                QVERIFY(!strChar.empty() && strChar[0] != strMeasure[p - 1]);
            } else {
                QVERIFY(!strChar.empty());
                QCOMPARE(strChar[0], strMeasure[p - 1]);
            }
            strOut += strChar;
        }
        const std::string strResult = strOut.size() >= 18 ? strOut.substr(18) : std::string();
        const bool blnCut = strFault == "cut" && (intM == 0 || intM == intCommand);
        const size_t intEchoes = strFault == "lose" && intCommand == intM ? 17 : 18;
        const std::string strAnswer =
            strOut.size() >= intEchoes ? strOut.substr(intEchoes) : std::string();
        if (strFault == "noecho" && intCommand >= intM)
            QVERIFY(strResult.empty());
        else if (strFault == "lose")
            QCOMPARE(strAnswer, strGood.substr(18));
        else if (strFault == "garble" && intCommand == intM)
            QCOMPARE(strResult, strGood.substr(18, 6) + "G" + strGood.substr(25));
        else if (blnCut)
            QCOMPARE(strResult, strGood.substr(18, intN));
        else
            QCOMPARE(strResult, strGood.substr(18));
    }
    // The instrument acts on what it receives, whatever it sends.
    QCOMPARE(faulty.Settings().intVaCode, sound.Settings().intVaCode);
}

void TestSimInstrument::escapeResetsWithoutEcho()
{
    SimInstrument sim(SimOptions{});
    Feed(sim, Relais(true, true, false));
    Feed(sim, Command("20", 200, 200, -5, 6.3, false));
    QCOMPARE(Feed(sim, "10012"), std::string("10012")); // a command cut short
    QCOMPARE(Feed(sim, "'"), std::string());
    QCOMPARE(sim.Settings().intVaCode, 0);
    QCOMPARE(sim.Settings().intRelais, 0);
    QVERIFY(!sim.Settings().FilamentOn());
    // The next command starts fresh and its number follows the cut one.
    const std::string strMeasure = Command("10", 200, 200, -5, 6.3, false);
    QCOMPARE(Feed(sim, strMeasure).size(), size_t(18 + 34));
    QCOMPARE(sim.Commands().back().intNumber, 4);
    QCOMPARE(sim.Commands().back().strReceived, strMeasure);
}

void TestSimInstrument::dropsAStalePartialCommand()
{
    const std::string strMeasure = Command("10", 200, 200, -5, 6.3, false);
    for (int intResyncMs : {1000, 0}) {
        SimOptions options;
        options.intResyncMs = intResyncMs;
        SimInstrument sim(options);
        double dblMs = 0;
        Feed(sim, "10012", dblMs); // the program gave up after a wrong echo
        dblMs += 1500;
        const std::string strOut = Feed(sim, strMeasure, dblMs);
        if (intResyncMs > 0) {
            QCOMPARE(strOut.size(), size_t(18 + 34));
            QCOMPARE(sim.Commands().size(), size_t(2));
        } else {
            // Grouping goes on: the 13th character ends the old command, whose result then
            // stands where the program expects the echo of its 14th character.
            QCOMPARE(strOut.substr(0, 13), strMeasure.substr(0, 13));
            QVERIFY(strOut.substr(13, 5) != strMeasure.substr(13, 5));
        }
    }
}

void TestSimInstrument::noiseIsSeeded()
{
    const std::string strMeasure = Command("10", 250, 250, -25, 6.3, true);
    auto Results = [&](double dblNoise, uint32_t intSeed) {
        SimOptions options;
        options.dblNoise = dblNoise;
        options.intSeed = intSeed;
        SimInstrument sim(options);
        Feed(sim, Relais(false, false, true));
        std::string strAll;
        for (int k = 0; k < 8; ++k)
            strAll += ResultOf(strMeasure, Feed(sim, strMeasure)) + "\n";
        return strAll;
    };
    const std::string strQuiet = Results(0, 1);
    QCOMPARE(strQuiet.substr(0, 35), strQuiet.substr(35, 35));
    QCOMPARE(Results(3, 7), Results(3, 7));
    QVERIFY(Results(3, 7) != Results(3, 8));
    QVERIFY(Results(3, 7) != strQuiet);
}

// With a tolerance the socket holds one tube of the type, the same for the same seed; the
// currents of two seeds differ by no more than the perveance and mu allow; without one, any
// seed gives the type itself.
void TestSimInstrument::tubeIsDrawnFromTheSeed()
{
    const std::string strMeasure = Command("10", 250, 250, -12, 6.3, true);
    auto Reading = [&](double dblTolerancePct, uint32_t intSeed) {
        SimOptions options = PowerTube();
        options.dblTolerancePct = dblTolerancePct;
        options.intSeed = intSeed;
        SimInstrument sim(options);
        Feed(sim, Relais(true, true, true));
        return ResultOf(strMeasure, Feed(sim, strMeasure));
    };
    const std::string strType = Reading(0, 1);
    QCOMPARE(Reading(0, 9), strType);
    QCOMPARE(Reading(5, 3), Reading(5, 3));
    // The tubes at the corners of the tolerance bound every reading (give or take a step of
    // the converter, 0.31 mA in the high range).
    const TubeParams& type = *FindTube("EL34");
    const SimSettings applied = [&] {
        SimInstrument sim(PowerTube());
        Feed(sim, Relais(true, true, true) + strMeasure);
        return sim.Settings();
    }();
    double dblLow = 1e9, dblHigh = 0;
    for (double dblP : {-0.05, 0.05})
        for (double dblM : {-0.05, 0.05}) {
            const double dblIa =
                TubeModelCurrents(IndividualTube(type, {dblP, dblM}), applied.VaVolts(),
                                  applied.VsVolts(), applied.VgVolts(), applied.VfVolts())
                    .dblIa;
            dblLow = std::min(dblLow, dblIa);
            dblHigh = std::max(dblHigh, dblIa);
        }
    std::set<std::string> results;
    for (uint32_t intSeed = 1; intSeed <= 12; ++intSeed) {
        const std::string strResult = Reading(5, intSeed);
        results.insert(strResult);
        const double dblIa = Decode(strResult, true, true).first;
        QVERIFY2(
            dblIa > dblLow - 0.35 && dblIa < dblHigh + 0.35,
            qPrintable(QStringLiteral("%1 mA outside %2..%3").arg(dblIa).arg(dblLow).arg(dblHigh)));
    }
    QVERIFY(results.size() >= 10); // a reading's converter step may hide a small difference
    SimOptions options = PowerTube();
    options.dblTolerancePct = 5;
    options.intSeed = 4;
    const SimInstrument sim(options);
    const TubeSpread spread = DrawSpread(5, 4);
    QCOMPARE(sim.Spread().dblMu, spread.dblMu);
    QCOMPARE(sim.Tube().dblMu, FindTube("EL34")->dblMu * (1 + spread.dblMu));
}

// A lot in one socket: the filament switched off and on again ("40") puts the next seed's tube
// in the socket, as if started with that seed; without --lot it stays the same tube, and a
// point's Vf going to 0 and back (a run's own commands) changes no tube.
void TestSimInstrument::lotChangesTubeWithTheFilament()
{
    const std::string strOn = Command("40", 0, 0, 0, 6.3, true);
    const std::string strOff = Command("40", 0, 0, 0, 0, true);
    const std::string strMeasure = Command("10", 250, 250, -12, 6.3, true);
    const std::string strDark = Command("20", 250, 250, -12, 0, true);
    auto Options = [](uint32_t intSeed, bool blnLot) {
        SimOptions options = PowerTube();
        options.dblTolerancePct = 5;
        options.intSeed = intSeed;
        options.blnLot = blnLot;
        return options;
    };
    auto Reading = [&](SimInstrument& sim) { return ResultOf(strMeasure, Feed(sim, strMeasure)); };
    std::vector<std::string> fresh; // each seed's tube, started with that seed
    for (uint32_t intSeed = 3; intSeed <= 6; ++intSeed) {
        SimInstrument sim(Options(intSeed, false));
        Feed(sim, Relais(true, true, true) + strOn);
        fresh.push_back(Reading(sim));
    }
    QVERIFY(fresh[0] != fresh[1] && fresh[1] != fresh[2]);
    SimInstrument lot(Options(3, true));
    Feed(lot, Relais(true, true, true) + strOn);
    QCOMPARE(Reading(lot), fresh[0]);
    Feed(lot, strDark); // Vf 0 within a point, then back at the next measure: the same tube
    QCOMPARE(Reading(lot), fresh[0]);
    Feed(lot, strOn); // on while on: the same tube
    QCOMPARE(Reading(lot), fresh[0]);
    for (size_t k = 1; k < fresh.size(); ++k) {
        Feed(lot, strOff + strOn);
        QCOMPARE(Reading(lot), fresh[k]);
        QVERIFY2(lot.Commands()[lot.Commands().size() - 2].strNote.find(
                     "next tube of the lot: EL34 of seed " + std::to_string(3 + k)) !=
                     std::string::npos,
                 lot.Commands()[lot.Commands().size() - 2].strNote.c_str());
    }
    // The escape switches the filament off too: the next switch-on is the next tube.
    lot.Receive(SimInstrument::EscapeChar, 1e6);
    Feed(lot, Relais(true, true, true) + strOn);
    SimInstrument seventh(Options(7, false));
    Feed(seventh, Relais(true, true, true) + strOn);
    QCOMPARE(Reading(lot), Reading(seventh));
    SimInstrument same(Options(3, false));
    Feed(same, Relais(true, true, true) + strOn + strOff + strOn);
    QCOMPARE(Reading(same), fresh[0]);
}

// The heater's current in the log: the full filament voltage on a cold heater draws about
// four times its rated current; the soft start's rising "40" commands, a second apart, keep
// every step well below that; a heater that has warmed draws its rated current.
void TestSimInstrument::heaterInrush_data()
{
    QTest::addColumn<QList<int>>("codes");  // filament codes, one a second
    QTest::addColumn<double>("dblPeakLow"); // the highest step current over the rated one
    QTest::addColumn<double>("dblPeakHigh");
    QTest::newRow("at once") << QList<int>{106} << 3.9 << 4.0;
    QTest::newRow("soft start over 3 s") << QList<int>{53, 70, 88, 106} << 2.5 << 3.0;
    QTest::newRow("soft start over 10 s")
        << QList<int>{53, 58, 63, 68, 74, 79, 84, 90, 95, 100, 106} << 2.0 << 2.9;
}

void TestSimInstrument::heaterInrush()
{
    QFETCH(QList<int>, codes);
    QFETCH(double, dblPeakLow);
    QFETCH(double, dblPeakHigh);
    SimOptions options;
    options.strTube = "EL34";
    SimInstrument sim(options);
    QVERIFY(sim.Rating());
    QCOMPARE(sim.Rating()->dblIfRated, 1.5);
    double dblMs = 0;
    double dblPeak = 0;
    for (int intCode : codes) {
        const double dblStart = dblMs;
        Feed(sim, "40000000000000" + Hex4(intCode), dblMs);
        const std::string strNote = sim.Commands().back().strNote;
        const size_t at = strNote.find(" V ");
        QVERIFY2(at != std::string::npos, strNote.c_str());
        const double dblAmps = std::stod(strNote.substr(at + 3));
        dblPeak = std::max(dblPeak, dblAmps / 1.5);
        QCOMPARE(strNote.find("inrush") != std::string::npos, dblAmps > 1.8);
        dblMs = dblStart + 1000;
    }
    QVERIFY2(dblPeak >= dblPeakLow && dblPeak <= dblPeakHigh, qPrintable(QString::number(dblPeak)));
    // Warm after half a minute at its voltage: a point's command with the same filament code
    // draws nothing new, and switching off and on again at once finds the heater still hot.
    Feed(sim, "400000000000000000", dblMs += 30000);
    Feed(sim, "40000000000000006A", dblMs += 10);
    const std::string strNote = sim.Commands().back().strNote;
    QVERIFY2(strNote.find("inrush") == std::string::npos, strNote.c_str());
}

// A point whose anode or screen dissipation is above the tube's rating is logged with both
// figures; one inside the rating is not.
void TestSimInstrument::logsDissipationAboveRating_data()
{
    QTest::addColumn<QString>("strTube");
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVs");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<QString>("strNote"); // empty: none
    QTest::newRow("EL34 at 400 V, Vg 0") << "EL34" << 400.0 << 250.0 << 0.0 << "anode dissipation";
    QTest::newRow("EL34 at 250 V, Vg -40") << "EL34" << 250.0 << 250.0 << -40.0 << "";
    QTest::newRow("EL34 screen at 400 V, anode at 20 V")
        << "EL34" << 20.0 << 400.0 << 0.0 << "screen dissipation";
    QTest::newRow("12AU7 at 400 V, Vg 0")
        << "12AU7" << 400.0 << 0.0 << 0.0 << "above its rating of 5.5 W";
}

void TestSimInstrument::logsDissipationAboveRating()
{
    QFETCH(QString, strTube);
    QFETCH(double, dblVa);
    QFETCH(double, dblVs);
    QFETCH(double, dblVg);
    QFETCH(QString, strNote);
    SimOptions options;
    options.strTube = strTube.toStdString();
    SimInstrument sim(options);
    Feed(sim, Relais(true, true, true) + Command("20", dblVa, dblVs, dblVg, 6.3, true));
    const std::string strLogged = sim.Commands().back().strNote;
    if (strNote.isEmpty())
        QVERIFY2(strLogged.find("dissipation") == std::string::npos, strLogged.c_str());
    else
        QVERIFY2(strLogged.find(strNote.toStdString()) != std::string::npos, strLogged.c_str());
}

QTEST_GUILESS_MAIN(TestSimInstrument)
#include "tst_siminstrument.moc"
