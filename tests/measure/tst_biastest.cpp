#include "BiasTest.h"
#include "CommandString.h"
#include "ResultString.h"
#include "SimInstrument.h"
#include "SmallSignal.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <random>

// The bias test against the simulated instrument: the frames it asks for go through the
// simulator's protocol as the link would send them, and its results are decoded as the link
// decodes them.
class TstBiasTest : public QObject
{
    Q_OBJECT
private slots:
    void regulatesEachTube_data();
    void regulatesEachTube();
    void agreesWithMeasuredFamily_data();
    void agreesWithMeasuredFamily();
    void randomTubesAndTargets();
    void refusedOrStopped_data();
    void refusedOrStopped();
    void waitsForWarmingTube();
    void tubeThatDoesNotSettle();
    void countdownDuringSettling();
};

namespace
{

// The simulated instrument behind the link's frames: relays and filament set, then point
// commands at the times the test is told. The tube's true current is kept for each point, so
// the limits are checked against what the tube carried, not only what was read.
struct Bench {
    std::string strTube;
    SimInstrument sim;
    BiasSetup setup;
    double dblMs = 0;
    std::function<double(double)> drift; // Ia's factor at a time, s
    double dblMaxIa = 0, dblMaxPa = 0;   // the tube's own, over every point
    int intPoints = 0;
    double dblEnd = 0; // s, when the test ended

    static SimOptions Options(const char* strTube, double dblTolerance, uint32_t intSeed)
    {
        SimOptions o;
        o.strTube = strTube;
        o.dblTolerancePct = dblTolerance;
        o.intSeed = intSeed;
        return o;
    }

    Bench(const char* strTube, const BiasSetup& s, double dblTolerance = 0, uint32_t intSeed = 1)
        : strTube(strTube), sim(Options(strTube, dblTolerance, intSeed)), setup(s)
    {
        Send(RelaisCommand(setup.blnIaHigh, false, setup.blnRangeRelais));
        Send(CmdFilament + QStringLiteral("000000000000") + HexText(VfCode(setup.dblVf)));
    }

    std::string Send(const QString& strFrame)
    {
        std::string strOut;
        for (const QChar c : strFrame) {
            dblMs += 1;
            strOut += sim.Receive(static_cast<char>(c.unicode()), dblMs);
        }
        sim.NoteSent(dblMs);
        return strOut;
    }

    BiasReading Measure(const BiasPoint& p, double dblTime)
    {
        const CommandFrame frame =
            ComposeCommand(CmdMeasure, p.dblVa, p.dblVs, p.dblVg, p.dblVf, setup.blnRangeRelais);
        const std::string strOut = Send(frame.strText);
        ++intPoints;
        const double dblTrue = sim.ModelCurrents().dblIa;
        dblMaxIa = std::max(dblMaxIa, dblTrue);
        dblMaxPa = std::max(dblMaxPa, dblTrue * sim.Settings().VaVolts() / 1000);
        const ResultReading r =
            DecodeResult(QString::fromStdString(strOut.substr(SimInstrument::CommandLength)),
                         setup.blnIaHigh, false);
        const double dblFactor = drift ? drift(dblTime) : 1.0;
        return {r.dblIa * dblFactor, r.sense.blnIaAtLimit, dblTime};
    }

    // Runs the test to its end: a command takes 60 ms on the wire.
    BiasStep Run(BiasTest& test)
    {
        double dblT = 0;
        BiasStep step = test.Start(dblT);
        for (int i = 0; i < 2000 && step.kind == BiasStep::Kind::Point; ++i) {
            dblT = std::max(dblT, step.dblAt) + 0.06;
            step = test.Next(Measure(step.point, dblT));
        }
        dblEnd = dblT;
        return step;
    }
    // Runs a test of the bench's set-up to its end.
    BiasStep Run()
    {
        BiasTest test(setup);
        return Run(test);
    }
};

BiasSetup Setup(double dblVa, double dblIa, double dblVs, bool blnWide, bool blnIaHigh,
                double dblPaMax, double dblVf = 6.3)
{
    BiasSetup s;
    s.dblVa = dblVa;
    s.dblIa = dblIa;
    s.dblVs = dblVs;
    s.dblVf = dblVf;
    s.blnRangeRelais = blnWide;
    s.blnIaHigh = blnIaHigh;
    s.dblPaMax = dblPaMax;
    return s;
}

void AddTubes()
{
    QTest::addColumn<QString>("tube");
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("vs");
    QTest::addColumn<double>("ia");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("high");
    QTest::addColumn<double>("paMax");
    QTest::addColumn<double>("vf");
    // Datasheet-like points, Pa max at the tube's rating (a double triode's two halves).
    QTest::newRow("12AU7") << "12AU7" << 250.0 << 0.0 << 10.5 << false << false << 5.5 << 6.3;
    QTest::newRow("12AX7") << "12AX7" << 250.0 << 0.0 << 1.2 << false << false << 2.0 << 6.3;
    QTest::newRow("6SN7") << "6SN7" << 250.0 << 0.0 << 9.0 << false << false << 5.0 << 6.3;
    QTest::newRow("EL34") << "EL34" << 250.0 << 250.0 << 70.0 << true << true << 25.0 << 6.3;
    QTest::newRow("6L6GC") << "6L6GC" << 250.0 << 250.0 << 72.0 << true << true << 30.0 << 6.3;
    QTest::newRow("300B") << "300B" << 250.0 << 0.0 << 60.0 << true << true << 36.0 << 5.0;
}

// The bench of the row's tube (AddTubes) at the row's set-up.
Bench BenchOfRow()
{
    QFETCH(QString, tube);
    QFETCH(double, va);
    QFETCH(double, vs);
    QFETCH(double, ia);
    QFETCH(bool, wide);
    QFETCH(bool, high);
    QFETCH(double, paMax);
    QFETCH(double, vf);
    return Bench(tube.toUtf8().constData(), Setup(va, ia, vs, wide, high, paMax, vf));
}

} // namespace

void TstBiasTest::regulatesEachTube_data()
{
    AddTubes();
}

// Each tube reaches its target within 1 % (or the grid step nearest it), under its limits,
// settles in the 10 s a steady tube needs, in a few tens of commands.
void TstBiasTest::regulatesEachTube()
{
    Bench bench = BenchOfRow();
    const BiasSetup& setup = bench.setup;
    const BiasStep step = bench.Run();
    QVERIFY2(step.kind == BiasStep::Kind::Done, step.strWhy.c_str());
    const BiasResult& r = step.result;
    qInfo("%s: %s; %d commands, %.1f s", bench.strTube.c_str(), BiasResultText(r).c_str(),
          r.intCommands, bench.dblEnd);
    const double dblWindow = std::max(0.01 * setup.dblIa, IaStepMa(setup.blnIaHigh));
    if (!r.blnQuantised)
        QVERIFY2(std::abs(r.dblIa - setup.dblIa) <= dblWindow, BiasResultText(r).c_str());
    else
        QVERIFY(std::abs(r.dblIa - setup.dblIa) <= 3 * dblWindow);
    QVERIFY(bench.dblMaxPa <= setup.dblPaMax);
    // A steady tube: ten readings 1.06 s apart from reaching the target.
    QVERIFY2(r.dblSettle >= BiasTest::SettleSpan && r.dblSettle < BiasTest::SettleSpan + 1.1,
             BiasResultText(r).c_str());
    QCOMPARE(r.intCommands, bench.intPoints);
    QVERIFY2(r.intCommands < 80, BiasResultText(r).c_str());
    QVERIFY(r.dblGm > 0);
    QVERIFY(r.blnRaBound || (r.dblRa > 0 && std::abs(r.dblMu - r.dblGm * r.dblRa) < 1e-9));
    QVERIFY(r.dblVg < 0 && r.dblVg > (setup.blnRangeRelais ? -60.4 : -16.3));

    // Ia max just above the target: the approach from the cut-off side stays under it (to the
    // half step a reading is good to).
    BiasSetup tight = setup;
    tight.dblIaMax = 1.02 * setup.dblIa + IaStepMa(setup.blnIaHigh);
    Bench benchTight(bench.strTube.c_str(), tight);
    const BiasStep stepTight = benchTight.Run();
    QVERIFY2(stepTight.kind == BiasStep::Kind::Done, stepTight.strWhy.c_str());
    QVERIFY2(benchTight.dblMaxIa <= tight.dblIaMax + 0.5 * IaStepMa(setup.blnIaHigh),
             qPrintable(QString::number(benchTight.dblMaxIa)));
}

void TstBiasTest::agreesWithMeasuredFamily_data()
{
    AddTubes();
}

// gm, ra and mu of the bias test against those the analysis reads from a family measured
// around the same point on the same instrument: Ia(Vg) per Va.
void TstBiasTest::agreesWithMeasuredFamily()
{
    Bench bench = BenchOfRow();
    const BiasSetup& setup = bench.setup;
    const BiasStep step = bench.Run();
    QVERIFY2(step.kind == BiasStep::Kind::Done, step.strWhy.c_str());
    const BiasResult& r = step.result;

    const SetPointReadback applied = AppliedReadback(setup.blnRangeRelais);
    CurveFamily family;
    family.swept = Electrode::Vg;
    family.stepped = Electrode::Va;
    family.dblIaStep = IaStepMa(setup.blnIaHigh);
    family.dblVaStep = applied.dblVaStep;
    family.dblVgStep = applied.dblVgStep;
    const double dblVgSpan = setup.blnRangeRelais ? 3.0 : 0.4;
    for (int intVa = -2; intVa <= 2; ++intVa) {
        Curve curve;
        // The points at the voltages their codes apply, so the slopes are those of the tube.
        curve.dblStep = AppliedVa(setup.dblVa + 10.0 * intVa + 0.5 * applied.dblVaStep);
        for (int intVg = -4; intVg <= 4; ++intVg) {
            CurvePoint p;
            p.dblVa = curve.dblStep;
            p.dblVs = setup.dblVs;
            p.dblVf = setup.dblVf;
            p.dblVg = applied.vg(std::min(r.dblVg + dblVgSpan * intVg / 4, 0.0));
            const BiasReading reading = bench.Measure({p.dblVa + 0.25 * applied.dblVaStep, p.dblVs,
                                                       p.dblVg + 0.25 * applied.dblVgStep, p.dblVf},
                                                      0);
            p.dblIa = reading.dblIa;
            p.blnIaClipped = reading.blnClipped;
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    OperatingPoint point;
    point.dblVa = setup.dblVa;
    point.dblVg = r.dblVg;
    const Parameters read = ParametersAt(family, point);
    QVERIFY2(read.strError.empty(), read.strError.c_str());
    const double dblGm = read.anode.dblGm;
    QVERIFY2(std::abs(r.dblGm - dblGm) <= 0.05 * dblGm,
             qPrintable(QStringLiteral("gm %1 against %2").arg(r.dblGm).arg(dblGm)));
    const RaMu told = RaMuOf(read.anode);
    if (told.ra.kind != Told::Kind::Value)
        return; // the family cannot vouch for ra either
    const double dblRa = told.ra.dblValue;
    if (r.blnRaBound) {
        QVERIFY2(r.dblRaMin <= dblRa * 1.05,
                 qPrintable(QStringLiteral("ra > %1 against %2").arg(r.dblRaMin).arg(dblRa)));
    } else {
        QVERIFY2(std::abs(r.dblRa - dblRa) <= 0.15 * dblRa,
                 qPrintable(QStringLiteral("ra %1 against %2").arg(r.dblRa).arg(dblRa)));
        QVERIFY(std::abs(r.dblMu - told.mu.dblValue) <= 0.2 * told.mu.dblValue);
    }
}

// Seeded individual tubes of every type (perveance and mu within 20 %), at random targets
// around their datasheet points with Ia max just above the target: each test ends on the
// target or says why, and no point passes the limit.
void TstBiasTest::randomTubesAndTargets()
{
    struct Type {
        const char* strTube;
        double dblIa, dblVs, dblVf;
        bool blnWide, blnHigh;
    };
    const Type types[] = {
        {"12AU7", 10.5, 0, 6.3, false, false}, {"12AX7", 1.2, 0, 6.3, false, false},
        {"6SN7", 9, 0, 6.3, false, false},     {"EL34", 70, 250, 6.3, true, true},
        {"6L6GC", 72, 250, 6.3, true, true},   {"300B", 60, 0, 5.0, true, true}};
    std::mt19937 random(20270104);
    std::uniform_real_distribution<double> share(0.3, 1.2), anode(150, 350);
    int intDone = 0, intCases = 0, intCommands = 0;
    for (const Type& type : types) {
        for (uint32_t intSeed = 1; intSeed <= 250; ++intSeed) {
            BiasSetup setup = Setup(anode(random), type.dblIa * share(random), type.dblVs,
                                    type.blnWide, type.blnHigh, 0, type.dblVf);
            const double dblStep = IaStepMa(setup.blnIaHigh);
            setup.dblIaMax = 1.02 * setup.dblIa + dblStep;
            if (!BiasSetupError(setup).empty())
                continue;
            Bench bench(type.strTube, setup, 20, intSeed);
            const BiasStep step = bench.Run();
            ++intCases;
            const QByteArray what =
                QStringLiteral("%1 seed %2 at Va %3 Ia %4: %5")
                    .arg(type.strTube)
                    .arg(intSeed)
                    .arg(setup.dblVa)
                    .arg(setup.dblIa)
                    .arg(QString::fromStdString(step.kind == BiasStep::Kind::Done
                                                    ? BiasResultText(step.result)
                                                    : step.strWhy))
                    .toUtf8();
            // The first point, at the grid's most negative, is the one the test cannot choose.
            if (bench.intPoints > 1)
                QVERIFY2(bench.dblMaxIa <= setup.dblIaMax + 0.5 * dblStep, what.constData());
            if (step.kind == BiasStep::Kind::Failed) {
                // Only where the grid range cannot give the target.
                QVERIFY2(step.strWhy.find("reaches only") != std::string::npos ||
                             step.strWhy.find("already") != std::string::npos,
                         what.constData());
                continue;
            }
            QCOMPARE(step.kind, BiasStep::Kind::Done);
            const BiasResult& r = step.result;
            const double dblWindow = std::max(0.01 * setup.dblIa, dblStep);
            QVERIFY2(std::abs(r.dblIa - setup.dblIa) <= (r.blnQuantised ? 3 : 1) * dblWindow,
                     what.constData());
            QVERIFY2(r.dblGm > 0, what.constData());
            ++intDone;
            intCommands += r.intCommands;
        }
    }
    QVERIFY(intDone > intCases * 9 / 10);
    qInfo("%d of %d on target, %.1f commands each", intDone, intCases,
          static_cast<double>(intCommands) / intDone);
}

void TstBiasTest::refusedOrStopped_data()
{
    QTest::addColumn<QString>("tube");
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("ia");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("high");
    QTest::addColumn<double>("paMax");
    QTest::addColumn<double>("iaMax");
    QTest::addColumn<int>("commands"); // -1: some, all within the limits
    QTest::addColumn<QString>("why");
    QTest::newRow("above Ia max") << "EL34" << 250.0 << 80.0 << true << true << 0.0 << 50.0 << 0
                                  << "lies above Ia max 50 mA";
    QTest::newRow("above Pa max") << "EL34" << 250.0 << 60.0 << true << true << 10.0 << 0.0 << 0
                                  << "lies above Pa max (40 mA at most)";
    QTest::newRow("Va beyond") << "EL34" << 450.0 << 60.0 << true << true << 0.0 << 0.0 << 0
                               << "anode voltage 450 V lies outside 0 to 400 V";
    QTest::newRow("beyond the range") << "12AU7" << 250.0 << 30.0 << false << false << 0.0 << 0.0
                                      << 0 << "beyond the current range's";
    QTest::newRow("below resolution")
        << "12AX7" << 250.0 << 0.5 << false << true << 0.0 << 0.0 << 0 << "within three steps";
    // The grid's top reached before the current: stopped there, under the limits.
    QTest::newRow("out of grid reach")
        << "12AX7" << 100.0 << 15.0 << false << false << 2.0 << 0.0 << -1 << "reaches only";
    // Conducts past the target at the most negative grid voltage: one command, no more.
    QTest::newRow("above at cut-off side")
        << "300B" << 400.0 << 20.0 << true << true << 0.0 << 0.0 << 1 << "already";
}

// Targets the limits or the instrument cannot give: refused before any command, or stopped
// where the test learns it, never past a limit.
void TstBiasTest::refusedOrStopped()
{
    QFETCH(QString, tube);
    QFETCH(double, va);
    QFETCH(double, ia);
    QFETCH(bool, wide);
    QFETCH(bool, high);
    QFETCH(double, paMax);
    QFETCH(double, iaMax);
    QFETCH(int, commands);
    QFETCH(QString, why);
    BiasSetup setup = Setup(va, ia, 0, wide, high, paMax, tube == "300B" ? 5.0 : 6.3);
    setup.dblIaMax = iaMax;
    Bench bench(tube.toUtf8().constData(), setup);
    const BiasStep step = bench.Run();
    QCOMPARE(step.kind, BiasStep::Kind::Failed);
    QVERIFY2(QString::fromStdString(step.strWhy).contains(why), step.strWhy.c_str());
    QCOMPARE(step.result.intCommands, bench.intPoints);
    QCOMPARE(BiasSetupError(setup).empty(), commands != 0);
    if (commands >= 0)
        QCOMPARE(bench.intPoints, commands);
    else
        QVERIFY(bench.intPoints > 1);
    if (paMax > 0)
        QVERIFY(bench.dblMaxPa <= paMax);
}

// A tube still warming up: Ia creeps up after the target is first reached; Vg is set again and
// the 10 s count from when Ia holds still.
void TstBiasTest::waitsForWarmingTube()
{
    const BiasSetup setup = Setup(250, 10.5, 0, false, false, 5.5);
    Bench bench("12AU7", setup);
    bench.drift = [](double t) { return 1 - 0.08 * std::exp(-t / 8); };
    const BiasStep step = bench.Run();
    QVERIFY2(step.kind == BiasStep::Kind::Done, step.strWhy.c_str());
    QVERIFY2(std::abs(step.result.dblIa - 10.5) <= 0.105, BiasResultText(step.result).c_str());
    QVERIFY2(step.result.dblSettle > 15, BiasResultText(step.result).c_str());
    // Settled: over the 10 s before the four small steps the drift moved Ia by less than
    // 0.5 % and the step of one reading.
    const double dblSettled = bench.dblEnd - 4 * 0.06;
    const double dblMoved = bench.drift(dblSettled) - bench.drift(dblSettled - 10);
    QVERIFY2(dblMoved < 0.005 + IaStepMa(false) / 10.5, qPrintable(QString::number(dblMoved)));
    QVERIFY2(dblMoved > 0.001, qPrintable(QString::number(dblMoved))); // not a wait of hours
}

// A current that keeps moving by 0.8 % within the 1 % window never settles: the test stops at
// its limit and says so.
void TstBiasTest::tubeThatDoesNotSettle()
{
    BiasSetup setup = Setup(250, 1.2 * 10, 0, false, false, 5.5);
    setup.dblSettleLimit = 40;
    Bench bench("12AU7", setup);
    bench.drift = [](double t) { return 1 + 0.004 * std::sin(2 * M_PI * t / 7); };
    const BiasStep step = bench.Run();
    QCOMPARE(step.kind, BiasStep::Kind::Failed);
    QVERIFY2(QString::fromStdString(step.strWhy).startsWith("The tube does not settle"),
             step.strWhy.c_str());
    QVERIFY(bench.dblEnd > 40 && bench.dblEnd < 43);
}

// The countdown: 10 s from the first reading on target, down as the readings hold, never
// negative, back to 10 s when Ia moves.
void TstBiasTest::countdownDuringSettling()
{
    const BiasSetup setup = Setup(250, 10.5, 0, false, false, 5.5);
    Bench bench("12AU7", setup);
    BiasTest test(setup);
    double dblT = 0;
    BiasStep step = test.Start(dblT);
    while (step.kind == BiasStep::Kind::Point && !test.Settling()) {
        dblT += 0.06;
        step = test.Next(bench.Measure(step.point, dblT));
    }
    QVERIFY(test.Settling());
    QCOMPARE(test.SecondsLeft(dblT), 10.0);
    double dblLeft = 10;
    for (int i = 0; i < 5; ++i) {
        dblT = step.dblAt;
        step = test.Next(bench.Measure(step.point, dblT));
        QVERIFY(test.SecondsLeft(dblT) < dblLeft);
        dblLeft = test.SecondsLeft(dblT);
    }
    QVERIFY(std::abs(dblLeft - 5.0) < 1e-9);
    QCOMPARE(test.SecondsLeft(dblT + 100), 0.0);
    // Ia moves by 0.7 %: the count starts again from that reading.
    bench.drift = [](double) { return 1.007; };
    dblT = step.dblAt;
    step = test.Next(bench.Measure(step.point, dblT));
    QCOMPARE(step.kind, BiasStep::Kind::Point);
    QCOMPARE(test.SecondsLeft(dblT), 10.0);
}

QTEST_GUILESS_MAIN(TstBiasTest)
#include "tst_biastest.moc"
