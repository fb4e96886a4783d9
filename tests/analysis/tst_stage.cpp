// Stages solved on a model (Koren's or Dempwolf-Zoelzer's) against ngspice running the exported
// deck (the same model's subcircuit in the same circuit): operating point and gain within 1 %, THD
// and H2 within 10 % of ngspice's Fourier analysis. Then what the solver refuses and how the load
// lines lie.
#include "ModelFixtures.h"
#include "Stage.h"
#include "StageSpec.h"
#include "StageSpice.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace
{

// 0 12AX7, 1 12AU7, 2 EL34, 3 EL34 whose screen takes more below the knee, 4 EL34 without a
// screen voltage, 5 the Dempwolf-Zoelzer 12AX7.
StageTube Tube(int intTube)
{
    // Triodes leave the screen voltage at 0 and the Dempwolf-Zoelzer tube returns before it is
    // set. An index other than 0, 1 or 5 falls through to the EL34 parameters, so a new tube needs
    // its own branch here as well as a new number in the list above.
    StageTube t;
    if (intTube == 5) {
        t.kind = TubeModelKind::Dempwolf;
        t.params = Dempwolf12AX7();
        return t;
    }
    t.kind = intTube >= 2 ? TubeModelKind::Pentode : TubeModelKind::Triode;
    t.params = intTube == 0 ? Triode12AX7() : intTube == 1 ? Triode12AU7() : PentodeEL34();
    if (intTube == 3) {
        t.params.dblKs = 1.5;
        t.params.dblKvs = 40;
    }
    // Only 2 and 3 get a screen voltage. Tube 4 is a pentode with 0 V on purpose: the refusal row
    // "pentode without a screen voltage" depends on it.
    t.dblVs = intTube == 2 || intTube == 3 ? 250 : 0;
    return t;
}

// What ngspice printed: the echoed values by name and the Fourier table.
struct SpiceStage {
    // Stays false on each early return of RunDeck, so a caller must test it before it reads the
    // values.
    bool blnOk = false;
    QString strLog;
    QMap<QString, double> values;    // Va, Vg, Ia_mA, gain
    // NAN marks a figure that was not found in the log. A comparison with NAN is false, so a
    // missing THD or harmonic fails the tolerance check instead of passing as 0.
    double dblThd = NAN;             // %
    double dblH2 = NAN, dblH3 = NAN; // normalised magnitudes, %
};

// Writes the deck into a temporary directory, runs ngspice on it in batch mode and picks the
// results out of the printed text with regular expressions. The directory and all that ngspice
// leaves in it vanish when the function returns; only the log and the parsed numbers survive.
SpiceStage RunDeck(const QString& strDeck)
{
    SpiceStage run;
    QTemporaryDir dir;
    QFile file(dir.filePath("stage.cir"));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(strDeck.toUtf8()) != strDeck.toUtf8().size())
        return run;
    // Closing flushes QFile's buffer. Without it ngspice could open a deck that is still empty or
    // cut short.
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path()); // no start-up file of the user's
    process.setProcessEnvironment(env);
    // Errors and results land in one log, which the test prints when a value is missing.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The deck ends without "quit", for people who run it interactively: no input, no prompt.
    process.setStandardInputFile(QProcess::nullDevice());
    // The bare file name resolves against the working directory set above, so the two must stay
    // together.
    process.start("ngspice", {"-b", "stage.cir"});
    if (!process.waitForFinished(30000)) {
        // The second, short wait lets the killed process end before the QProcess object and the
        // temporary directory are destroyed.
        process.kill();
        process.waitForFinished(1000);
        run.strLog = "ngspice did not finish within 30 s";
        return run;
    }
    run.strLog = QString::fromUtf8(process.readAll());
    // Multiline mode lets ^ and $ match at each line of the log, so a name counts only when "name
    // = value" fills the whole line. A name printed twice keeps its last value, because the loop
    // below overwrites the map entry.
    const QRegularExpression value(QStringLiteral("^(Va|Vg|Ia_mA|Is_mA|gain) = (\\S+)$"),
                                   QRegularExpression::MultilineOption);
    for (auto it = value.globalMatch(run.strLog); it.hasNext();) {
        const auto m = it.next();
        run.values[m.captured(1)] = m.captured(2).toDouble();
    }
    const auto thd = QRegularExpression(QStringLiteral("THD: (\\S+) %")).match(run.strLog);
    if (thd.hasMatch())
        run.dblThd = thd.captured(1).toDouble();
    // "Harmonic Frequency Magnitude Phase Norm.Mag Norm.Phase" rows.
    for (int h : {2, 3}) {
        // For h = 2 the pattern looks for a row beginning " 2" with frequency 2000, so it relies
        // on a 1 kHz fundamental in the deck. The two \S+ columns after the frequency, magnitude
        // and phase, are skipped and the normalised magnitude is captured.
        const auto row =
            QRegularExpression(
                QStringLiteral("^ %1\\s+%2\\s+\\S+\\s+\\S+\\s+(\\S+)").arg(h).arg(h * 1000),
                QRegularExpression::MultilineOption)
                .match(run.strLog);
        // The table gives a ratio to the fundamental, while SolveStage reports percent: 0.0123
        // becomes 1.23. Without a matching row the field keeps its NAN.
        if (row.hasMatch())
            (h == 2 ? run.dblH2 : run.dblH3) = 100 * row.captured(1).toDouble();
    }
    // Batch mode ends with status 1 when the deck has no analysis lines of its own; what it
    // printed decides.
    run.blnOk = process.exitStatus() == QProcess::NormalExit && run.values.contains("gain");
    // A run without a "gain" line comes back with blnOk false but with its log filled, so the
    // caller can show what ngspice said.
    return run;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase first, then each test, once per row where
// a slot of the same name ending in _data supplies rows. Renaming a test without its _data slot
// separates it from its rows.
class TestStage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ngspiceAgrees_data();
    void ngspiceAgrees();
    void refusals_data();
    void refusals();
    void headroomIsWhereTheGridReachesZero();
    void loadLinesThroughThePoint();
    void extrapolationNoted_data();
    void extrapolationNoted();
    void pentodeTakesTheFamilysScreen();
    void implausibleFitNoted();
    void specText_data();
    void specText();
};

void TestStage::initTestCase()
{
    // A failure here stops the whole class, including the tests that never start ngspice, so a
    // missing simulator cannot be mistaken for a passed comparison.
    QVERIFY2(!QStandardPaths::findExecutable("ngspice").isEmpty(),
             "ngspice is not on the PATH (Debian package ngspice)");
}

void TestStage::ngspiceAgrees_data()
{
    // Each row streams its values in the order of these columns, and QFETCH looks them up by name
    // and exact type. A whole number for a double column must therefore be written as 250.0 or
    // 100e3.
    QTest::addColumn<int>("intTube"); // as Tube()
    QTest::addColumn<double>("dblBplus");
    QTest::addColumn<double>("dblRa");
    QTest::addColumn<double>("dblRk"); // 0: fixed bias
    QTest::addColumn<bool>("blnBypassed");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<double>("dblRl");
    QTest::addColumn<double>("dblSwing");
    QTest::addColumn<bool>("blnCaps"); // the model with its capacitances and grid stopper
    QTest::newRow("12AX7 bypassed")
        << 0 << 250.0 << 100e3 << 1.5e3 << true << 0.0 << 0.0 << 5.0 << false;
    QTest::newRow("12AX7 unbypassed")
        << 0 << 250.0 << 100e3 << 1.5e3 << false << 0.0 << 0.0 << 5.0 << false;
    QTest::newRow("12AX7 fixed bias")
        << 0 << 250.0 << 100e3 << 0.0 << true << -1.5 << 0.0 << 10.0 << false;
    QTest::newRow("12AX7 bypassed, loaded")
        << 0 << 250.0 << 100e3 << 1.5e3 << true << 0.0 << 220e3 << 20.0 << false;
    // The only row with capacitances and grid stopper. SolveStage is not given them, so the row
    // shows that they leave the results alone: even 1000 pF behind 2000 ohm is a time constant of
    // 2 microseconds against the 1 ms period of the signal.
    QTest::newRow("12AX7 loaded, capacitances")
        << 0 << 250.0 << 100e3 << 1.5e3 << true << 0.0 << 47e3 << 10.0 << true;
    QTest::newRow("12AX7 of Dempwolf-Zoelzer bypassed, loaded")
        << 5 << 250.0 << 100e3 << 1.5e3 << true << 0.0 << 220e3 << 20.0 << false;
    QTest::newRow("12AX7 of Dempwolf-Zoelzer fixed bias")
        << 5 << 250.0 << 100e3 << 0.0 << true << -1.5 << 0.0 << 10.0 << false;
    QTest::newRow("12AU7 unbypassed, loaded")
        << 1 << 300.0 << 22e3 << 1e3 << false << 0.0 << 100e3 << 20.0 << false;
    QTest::newRow("EL34 bypassed, loaded")
        << 2 << 300.0 << 4.7e3 << 470.0 << true << 0.0 << 10e3 << 30.0 << false;
    QTest::newRow("EL34 unbypassed")
        << 2 << 300.0 << 4.7e3 << 470.0 << false << 0.0 << 0.0 << 30.0 << false;
    QTest::newRow("EL34, screen by Va, unbypassed, loaded")
        << 3 << 300.0 << 4.7e3 << 470.0 << false << 0.0 << 10e3 << 50.0 << false;
    QTest::newRow("EL34 fixed bias, loaded")
        << 2 << 350.0 << 3.3e3 << 0.0 << true << -14.0 << 10e3 << 50.0 << false;
}

void TestStage::ngspiceAgrees()
{
    QFETCH(int, intTube);
    QFETCH(double, dblBplus);
    QFETCH(double, dblRa);
    QFETCH(double, dblRk);
    QFETCH(bool, blnBypassed);
    QFETCH(double, dblVg);
    QFETCH(double, dblRl);
    QFETCH(double, dblSwing);
    QFETCH(bool, blnCaps);
    const StageTube tube = Tube(intTube);
    StageCircuit c;
    c.dblBplus = dblBplus;
    c.dblRa = dblRa;
    // The bias type is not a column of its own: Rk 0 selects fixed bias, and only then does the
    // dblVg column matter to the row.
    c.bias = dblRk > 0 ? StageBias::Cathode : StageBias::Fixed;
    c.dblRk = dblRk;
    c.blnBypassed = blnBypassed;
    c.dblVgFixed = dblVg;
    c.dblRl = dblRl;
    // The stage is solved before the deck is written because StageDeckText takes the result as
    // well as the circuit. A refused stage therefore has to end the test here.
    const StageResult r = SolveStage(tube, c, dblSwing);
    QVERIFY2(r.blnOk, r.strError.c_str());
    QVERIFY(r.blnDistortion);

    SpiceModelInfo model;
    model.strName = "STAGE_TUBE";
    model.kind = tube.kind;
    model.params = tube.params;
    model.blnGridDiode = true;
    model.dblGridStopper = blnCaps ? 2000 : 0;
    if (blnCaps)
        model.caps = {1.6e-12, 1.7e-12, 0.46e-12, 0};
    const SpiceStage spice = RunDeck(QString::fromStdString(StageDeckText(model, tube, c, r)));
    QVERIFY2(spice.blnOk, qPrintable(spice.strLog));
    // Reading an absent key from a const QMap yields 0, which would look like a wrong result.
    // Checking the keys first makes the failure show the ngspice log instead.
    for (const char* strKey : {"Va", "Vg", "Ia_mA", "gain"})
        QVERIFY2(spice.values.contains(strKey), qPrintable(spice.strLog));

    // The tolerance scales with ngspice's value: at 168.9 V, 1 % allows about 1.69 V either way.
    // The sign counts too, so a gain of 60 against -60 fails. If either side is NAN the comparison
    // is false and the check fails.
    auto within = [](double dblOurs, double dblTheirs, double dblRelative, const char* strWhat) {
        const bool blnOk = std::fabs(dblOurs - dblTheirs) <= dblRelative * std::fabs(dblTheirs);
        if (!blnOk)
            qWarning("%s: %.6g here, %.6g in ngspice", strWhat, dblOurs, dblTheirs);
        return blnOk;
    };
    QVERIFY(within(r.dblVa, spice.values["Va"], 0.01, "Va"));
    QVERIFY(within(r.dblVg, spice.values["Vg"], 0.01, "Vg"));
    QVERIFY(within(r.dblIa, spice.values["Ia_mA"], 0.01, "Ia"));
    QVERIFY(within(r.dblGain, spice.values["gain"], 0.01, "gain"));
    // Screen current is compared for pentodes only. The NAN default makes a missing Is_mA fail
    // rather than compare with 0.
    if (tube.kind == TubeModelKind::Pentode)
        QVERIFY(within(r.dblIs, spice.values.value("Is_mA", NAN), 0.01, "Is"));
    // The 10 % is relative to the distortion figure itself, not percentage points: against 2 % THD
    // from ngspice, 1.8 to 2.2 % passes. H3 is only logged below, not checked.
    QVERIFY(within(r.dblThd, spice.dblThd, 0.10, "THD"));
    QVERIFY(within(r.dblH2, spice.dblH2, 0.10, "H2"));
    qInfo("Va %.3f V, Vg %.4f V, Ia %.4f mA, gain %.3f, THD %.4f %% (ngspice %.4f %%), H2 %.4f "
          "%% (%.4f %%), H3 %.4f %% (%.4f %%)",
          r.dblVa, r.dblVg, r.dblIa, r.dblGain, r.dblThd, spice.dblThd, r.dblH2, spice.dblH2,
          r.dblH3, spice.dblH3);
}

void TestStage::refusals_data()
{
    // The expected text is a fragment looked for inside the message, so wording around it may
    // change without breaking a row.
    QTest::addColumn<int>("intTube");
    QTest::addColumn<double>("dblBplus");
    QTest::addColumn<double>("dblRa");
    QTest::addColumn<double>("dblRk"); // 0: fixed bias
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<double>("dblRl");
    QTest::addColumn<double>("dblSwing");
    QTest::addColumn<QString>("strExpected");
    QTest::newRow("B+ below 1 V") << 0 << 0.5 << 100e3 << 1.5e3 << 0.0 << 0.0 << 1.0
                                  << "B+ 0.5 V lies outside 1 to 1000 V";
    QTest::newRow("B+ above 1000 V") << 0 << 1200.0 << 100e3 << 1.5e3 << 0.0 << 0.0 << 1.0
                                     << "B+ 1200 V lies outside 1 to 1000 V";
    QTest::newRow("Ra 0") << 0 << 250.0 << 0.0 << 1.5e3 << 0.0 << 0.0 << 1.0 << "Ra 0 ohm";
    QTest::newRow("Rk negative") << 0 << 250.0 << 100e3 << -1.0 << 0.0 << 0.0 << 1.0
                                 << "a resistor must be above 0";
    QTest::newRow("RL negative") << 0 << 250.0 << 100e3 << 1.5e3 << 0.0 << -5.0 << 1.0
                                 << "RL -5 ohm";
    // Rk 0 switches this row to fixed bias, so its Vg of 0 V is what gets refused.
    QTest::newRow("fixed bias at 0 V")
        << 0 << 250.0 << 100e3 << 0.0 << 0.0 << 0.0 << 1.0 << "not below 0 V";
    QTest::newRow("cut off") << 0 << 250.0 << 100e3 << 0.0 << -8.0 << 0.0 << 1.0 << "cut off";
    // The anode can rise by at most Ia times Ra before the tube cuts off. With about 0.8 mA in
    // 100k that is some 80 V, far short of the 150 V asked for.
    QTest::newRow("swing beyond the headroom")
        << 0 << 250.0 << 100e3 << 1.5e3 << 0.0 << 0.0 << 150.0 << "beyond the headroom";
    QTest::newRow("pentode without a screen voltage")
        << 4 << 300.0 << 4.7e3 << 470.0 << 0.0 << 0.0 << 1.0 << "screen voltage";
}

void TestStage::refusals()
{
    QFETCH(int, intTube);
    QFETCH(double, dblBplus);
    QFETCH(double, dblRa);
    QFETCH(double, dblRk);
    QFETCH(double, dblVg);
    QFETCH(double, dblRl);
    QFETCH(double, dblSwing);
    QFETCH(QString, strExpected);
    const StageTube tube = Tube(intTube);
    StageCircuit c;
    c.dblBplus = dblBplus;
    c.dblRa = dblRa;
    // Unlike ngspiceAgrees, this tests for != 0 and not > 0. The row with Rk -1 must reach the
    // solver as cathode bias; taken as fixed bias, its resistor would not be what is refused.
    c.bias = dblRk != 0 ? StageBias::Cathode : StageBias::Fixed;
    c.dblRk = dblRk;
    c.dblVgFixed = dblVg;
    c.dblRl = dblRl;
    const StageResult r = SolveStage(tube, c, dblSwing);
    QVERIFY(!r.blnOk);
    QVERIFY2(QString::fromStdString(r.strError).contains(strExpected), r.strError.c_str());
    // A refusal must fit on one line.
    QVERIFY(r.strError.find('\n') == std::string::npos);
}

void TestStage::headroomIsWhereTheGridReachesZero()
{
    // A hot bias: the grid reaches 0 V long before the tube cuts off; just below the headroom
    // the input's peak brings the grid to within a hair of 0 V, just above it is refused.
    StageCircuit c;
    c.dblRk = 820;
    const StageTube tube = Tube(0);
    // A swing of 0 asks for the operating point and headroom alone; the headroom found here then
    // sets the swings of the next two calls.
    const StageResult r = SolveStage(tube, c, 0);
    QVERIFY2(r.blnOk, r.strError.c_str());
    QVERIFY(r.blnGridLimited);
    // Ia in mA times Ra in kilohm gives volts, so dblIa * 100 is the rise at which the tube would
    // cut off. A headroom below it confirms that the grid is the nearer limit.
    QVERIFY(r.dblHeadroom > 10 && r.dblHeadroom < r.dblIa * 100);
    const StageResult below = SolveStage(tube, c, r.dblHeadroom * 0.9999);
    QVERIFY2(below.blnOk, below.strError.c_str());
    // dblVg is negative, so the sum is the gap left between the input's peak and 0 V. At a bias of
    // -1 V it must be under 1 mV.
    QVERIFY(std::fabs(below.dblInputPeak + r.dblVg) < 1e-3 * std::fabs(r.dblVg));
    QVERIFY(!SolveStage(tube, c, r.dblHeadroom * 1.001).blnOk);

    // A cold bias: cut-off comes first, at Ia (Ra || RL) above the anode's DC.
    c.bias = StageBias::Fixed;
    // The circuit is reused: Rk still holds 820, but the bias type now makes dblVgFixed count
    // instead.
    c.dblVgFixed = -2.6;
    c.dblRl = 100e3;
    const StageResult cold = SolveStage(tube, c, 0);
    QVERIFY2(cold.blnOk, cold.strError.c_str());
    QVERIFY(!cold.blnGridLimited);
    // 100k in parallel with 100k is 50k, and mA times kilohm gives volts: 0.3 mA would leave 15 V
    // of headroom.
    QCOMPARE(cold.dblHeadroom, cold.dblIa * 50);
}

void TestStage::loadLinesThroughThePoint()
{
    StageCircuit c;
    c.dblRl = 100e3;
    const StageResult r = SolveStage(Tube(0), c, 0);
    QVERIFY(r.blnOk);
    const StageLoadLines l = LoadLinesOf(c, r.dblVa, r.dblIa);
    // A triode's DC line runs from B+ at no current to B+ / (Ra + Rk) at Va = 0.
    QVERIFY(std::fabs(l.dc.dblVa1 - c.dblBplus) < 1e-6);
    // 101.5 is Ra 100k plus Rk 1.5k in kilohm, from the default circuit, so 250 V gives about
    // 2.463 mA. The load set above has no part in this line.
    QVERIFY(std::fabs(l.dc.dblIa0 - c.dblBplus / 101.5) < 1e-6);
    QCOMPARE(l.dc.dblIa1, 0.0);
    QCOMPARE(l.ac.dblVa0, 0.0);
    // The AC line through the same point with the slope of Ra || RL.
    const double dblSlope = (l.ac.dblIa1 - l.ac.dblIa0) / (l.ac.dblVa1 - l.ac.dblVa0);
    // 50 is again 100k parallel to 100k in kilohm: the current falls by 1 mA for every 50 V, hence
    // the negative slope.
    QVERIFY(std::fabs(dblSlope + 1 / 50.0) < 1e-9);
    // The line's first end lies at Va 0, so its current there plus slope times Va must give back
    // the solved Ia.
    QVERIFY(std::fabs(l.ac.dblIa0 + dblSlope * r.dblVa - r.dblIa) < 1e-9);
}

void TestStage::extrapolationNoted_data()
{
    QTest::addColumn<double>("dblVaHigh");
    QTest::addColumn<double>("dblVgLow");
    QTest::addColumn<double>("dblSwing");
    QTest::addColumn<QString>("strNote");
    // The operating point: Va 168.9 V, Vg -1.2 V.
    QTest::newRow("inside") << 400.0 << -4.0 << 5.0 << "";
    // The limit of 150 V lies below the point's 168.9 V, so the point itself is outside before any
    // swing is applied.
    QTest::newRow("point beyond the anode's range")
        << 150.0 << -4.0 << 5.0 << "The operating point Va 168.903 V, Vg -1.198 V lies outside";
    // With no swing the note can only come from the bias: -1.198 V is below the lowest measured -1
    // V.
    QTest::newRow("point beyond the grid's range")
        << 400.0 << -1.0 << 0.0 << "lies outside the measured curves (Va 0 to 400 V, Vg -1 to 0 V)";
    // Here the point is inside, since 168.9 is below 180, but a 30 V peak carries the anode to
    // about 199 V. The note then speaks of the swing and not of the point.
    QTest::newRow("swing beyond the range")
        << 180.0 << -4.0 << 30.0 << "The swing takes the tube to";
}

void TestStage::extrapolationNoted()
{
    QFETCH(double, dblVaHigh);
    QFETCH(double, dblVgLow);
    QFETCH(double, dblSwing);
    QFETCH(QString, strNote);
    StageTube tube = Tube(0);
    // Marks the range limits as those of measured curves. The two limits not set here keep their
    // defaults, which the notes show as 0 V.
    tube.blnMeasured = true;
    tube.dblVaHigh = dblVaHigh;
    tube.dblVgLow = dblVgLow;
    const StageResult r = SolveStage(tube, StageCircuit{}, dblSwing);
    // Leaving the measured range is noted, not refused: the stage must still be solved in each
    // row.
    QVERIFY2(r.blnOk, r.strError.c_str());
    if (strNote.isEmpty())
        QCOMPARE(QString::fromStdString(r.strNote), QString());
    else
        QVERIFY2(QString::fromStdString(r.strNote).contains(strNote), r.strNote.c_str());
}

void TestStage::pentodeTakesTheFamilysScreen()
{
    CurveFamily f;
    for (double vg : {-10.0, -20.0}) {
        Curve c;
        c.dblStep = vg;
        // The third value of a point is its screen voltage, the same 249.6 V throughout, so the
        // family has one screen voltage to hand to the tube.
        for (double va : {50.0, 200.0, 350.0})
            c.points.push_back({va, vg, 249.6, 6.3, 10, 1});
        f.curves.push_back(c);
    }
    StageTube tube;
    std::string strError;
    QVERIFY(StageTubeOf(f, TubeModelKind::Pentode, PentodeEL34(), tube, strError));
    QCOMPARE(tube.dblVs, 249.6);
    QCOMPARE(tube.dblVaLow, 50.0);
    // The limits are ordered by value and not by the order of the curves: -20 V comes from the
    // second curve and is still the low end.
    QCOMPARE(tube.dblVgLow, -20.0);
    QCOMPARE(tube.dblVgHigh, -10.0);
    // One point at 200 V among the 249.6 V ones leaves no single screen voltage, so the pentode is
    // refused with the span found.
    f.curves[1].points[0].dblVs = 200;
    QVERIFY(!StageTubeOf(f, TubeModelKind::Pentode, PentodeEL34(), tube, strError));
    QVERIFY2(QString::fromStdString(strError).contains("Vs 200 to 249.6 V"), strError.c_str());
    // A triode's stage needs no screen.
    QVERIFY(StageTubeOf(f, TubeModelKind::Triode, Triode12AX7(), tube, strError));
}

void TestStage::implausibleFitNoted()
{
    FitResult fit;
    fit.blnOk = fit.blnConverged = true;
    fit.blnPlausible = true;
    // A converged and plausible fit gives an empty note, so callers can test for emptiness.
    QCOMPARE(QString::fromStdString(ImplausibleFitNote(fit)), QString());
    fit.blnPlausible = false;
    // The notes are joined with "; " inside the brackets, in the order they were added.
    fit.strNotes = {"EX 0.37 lies outside the 1.0 to 2.5 of tubes", "KP stopped at a bound"};
    QCOMPARE(QString::fromStdString(ImplausibleFitNote(fit)),
             QString("The fit is not plausible (EX 0.37 lies outside the 1.0 to 2.5 of tubes; KP "
                     "stopped at a bound): the stage is the model's, not the tube's"));
    fit.blnConverged = false; // no model at all: refused elsewhere, not noted
    QCOMPARE(QString::fromStdString(ImplausibleFitNote(fit)), QString());
}

void TestStage::specText_data()
{
    QTest::addColumn<QString>("strSpec");
    QTest::addColumn<QString>("strCircuit"); // StageCircuitLine, or empty when refused
    QTest::addColumn<QString>("strError");
    QTest::newRow("cathode bias") << "Bplus=250,Ra=100k,Rk=1.5k"
                                  << "B+ 250 V, Ra 100k, Rk 1.5k bypassed"
                                  << "";
    // Blanks after the commas are accepted, and the output has its own fixed order: "unbypassed"
    // is given last but printed next to Rk.
    QTest::newRow("unbypassed, loaded, blanks") << "Bplus=300, Ra=47k, Rk=820, RL=2.2M, unbypassed"
                                                << "B+ 300 V, Ra 47k, Rk 820 unbypassed, RL 2.2M"
                                                << "";
    QTest::newRow("fixed bias") << "Bplus=250,Ra=100k,Vg=-2,RL=220k"
                                << "B+ 250 V, Ra 100k, Vg -2 V, RL 220k"
                                << "";
    QTest::newRow("unknown key") << "Bplus=250,Ra=100k,Rg=1M"
                                 << ""
                                 << "\"Rg=1M\" is not one of Bplus, Ra, Rk, RL, Vg";
    QTest::newRow("given twice") << "Bplus=250,Ra=100k,Ra=47k,Rk=1k"
                                 << ""
                                 << "Ra is given twice";
    QTest::newRow("resistor 0") << "Bplus=250,Ra=0,Rk=1k"
                                << ""
                                << "Ra 0: a resistor must be above 0 ohm";
    // The message repeats the value as typed, "0k" and not 0. A load that is left out is fine,
    // while one given as 0 is refused.
    QTest::newRow("load 0") << "Bplus=250,Ra=100k,Rk=1k,RL=0k"
                            << ""
                            << "RL 0k: a resistor must be above 0 ohm";
    QTest::newRow("not a resistance") << "Bplus=250,Ra=100x,Rk=1k"
                                      << ""
                                      << "Ra needs a resistance";
    // The comma always separates entries, so "-1,5" is read as Vg=-1 followed by a stray entry
    // "5", which is what the message names.
    QTest::newRow("comma for a point") << "Bplus=250,Ra=100k,Vg=-1,5"
                                       << ""
                                       << "\"5\" is not one of";
    QTest::newRow("both biases") << "Bplus=250,Ra=100k,Rk=1k,Vg=-2"
                                 << ""
                                 << "both given";
    QTest::newRow("no bias") << "Bplus=250,Ra=100k"
                             << ""
                             << "Rk (cathode bias) or Vg";
    QTest::newRow("no B+") << "Ra=100k,Rk=1k"
                           << ""
                           << "Bplus is missing";
    QTest::newRow("unbypassed fixed bias") << "Bplus=250,Ra=100k,Vg=-2,unbypassed"
                                           << ""
                                           << "unbypassed is said of Rk";
}

void TestStage::specText()
{
    QFETCH(QString, strSpec);
    QFETCH(QString, strCircuit);
    QFETCH(QString, strError);
    StageCircuit c;
    std::string strWhy;
    const bool blnOk = ParseStageSpec(strSpec.toStdString(), c, strWhy);
    // An empty strError in the row doubles as the expectation that the text parses, so a refusal
    // row must always name a fragment.
    QCOMPARE(blnOk, strError.isEmpty());
    if (blnOk)
        QCOMPARE(QString::fromStdString(StageCircuitLine(c)), strCircuit);
    else
        QVERIFY2(QString::fromStdString(strWhy).contains(strError), strWhy.c_str());
}

// No application object is created and no event loop runs, which is why RunDeck blocks in
// waitForFinished instead of waiting for signals.
QTEST_APPLESS_MAIN(TestStage)
#include "tst_stage.moc"
