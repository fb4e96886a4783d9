#include "BiasRun.h"
#include "CommandString.h"
#include "FakeLink.h"
#include "FakePump.h"
#include "InstrumentCommands.h"
#include "SimInstrument.h"

#include <QTest>

// The bias test on the wire: the simulated instrument behind the fake port, its transcript
// read command by command.
class TstBiasRun : public QObject
{
    Q_OBJECT
private slots:
    void pointCommandsThenIdle_data();
    void pointCommandsThenIdle();
    void refusedSendsNothing();
    void faultOrStopEndsIdle_data();
    void faultOrStopEndsIdle();
    void escapeSendsNothingMore();
};

namespace
{

struct Wire {
    FakeLink link;
    FakePump pump;
    SimInstrument sim;

    static SimOptions Options(const char* strTube, int intLoseEchoCommand)
    {
        SimOptions o;
        o.strTube = strTube;
        o.intLoseEchoCommand = intLoseEchoCommand;
        o.intLoseEchoChar = intLoseEchoCommand > 0 ? 5 : 0;
        return o;
    }

    // intLoseEchoCommand: the instrument does not echo that command's fifth character.
    explicit Wire(const char* strTube, int intLoseEchoCommand = 0)
        : sim(Options(strTube, intLoseEchoCommand))
    {
        link.port.onWrite = [this](char c) {
            link.clock.Advance(0.001);
            link.port.Feed(QByteArray::fromStdString(sim.Receive(c, link.clock.dblNow * 1000)));
        };
        pump.onWait = [this](double dblSeconds) { link.clock.Advance(dblSeconds); };
    }

    QStringList Received() const
    {
        QStringList str;
        for (const SimCommandRecord& r : sim.Commands())
            str << QString::fromStdString(r.strReceived);
        return str;
    }
};

BiasSetup Setup(double dblVa, double dblIa, double dblVs, bool blnWide, bool blnHigh,
                double dblPaMax)
{
    BiasSetup s;
    s.dblVa = dblVa;
    s.dblIa = dblIa;
    s.dblVs = dblVs;
    s.dblVf = 6.3;
    s.blnRangeRelais = blnWide;
    s.blnIaHigh = blnHigh;
    s.dblPaMax = dblPaMax;
    return s;
}

QString Idle(const BiasSetup& setup)
{
    RunStatus run;
    run.blnRangeRelais = setup.blnRangeRelais;
    run.dblFilamentVf = setup.dblVf;
    return IdleCommand(run);
}

} // namespace

void TstBiasRun::pointCommandsThenIdle_data()
{
    QTest::addColumn<QString>("tube");
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("vs");
    QTest::addColumn<double>("ia");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("high");
    QTest::addColumn<double>("paMax");
    QTest::newRow("12AU7") << "12AU7" << 250.0 << 0.0 << 10.5 << false << false << 5.5;
    QTest::newRow("EL34") << "EL34" << 250.0 << 250.0 << 70.0 << true << true << 25.0;
}

// The relay command, then only point commands at the target's Va (and the small steps around
// it), Vs and Vf, their Vg codes within the grid range, none above the tube's rating; then the
// run's idle command, last.
void TstBiasRun::pointCommandsThenIdle()
{
    QFETCH(QString, tube);
    QFETCH(double, va);
    QFETCH(double, vs);
    QFETCH(double, ia);
    QFETCH(bool, wide);
    QFETCH(bool, high);
    QFETCH(double, paMax);
    const BiasSetup setup = Setup(va, ia, vs, wide, high, paMax);
    Wire wire(tube.toUtf8().constData());
    int intReadings = 0;
    BiasRunHooks hooks;
    hooks.onReading = [&intReadings](const BiasTest&, const BiasReading&) { ++intReadings; };
    const double dblStart = wire.link.clock.Now();
    const BiasStep step =
        RunBiasTest(setup, RunStatus{}, wire.link.view, wire.link.io, wire.pump, hooks);
    QVERIFY2(step.kind == BiasStep::Kind::Done, step.strWhy.c_str());
    QVERIFY(wire.link.view.warnings.isEmpty());
    qInfo("%s: %s; %d commands, %.1f s", qPrintable(tube), BiasResultText(step.result).c_str(),
          step.result.intCommands, wire.link.clock.Now() - dblStart);

    const QStringList received = wire.Received();
    QCOMPARE(received.size(), step.result.intCommands + 2);
    QCOMPARE(received.first(), RelaisCommand(high, false, wide));
    QCOMPARE(received.last(), Idle(setup));
    QCOMPARE(intReadings, step.result.intCommands);
    const QString strVs = HexText(VsCode(vs)), strVf = HexText(VfCode(6.3));
    const long long intVaStep = VaCode(va) - VaCode(0.95 * va);
    for (int i = 1; i + 1 < received.size(); ++i) {
        const QString& str = received[i];
        QCOMPARE(str.left(2), CmdMeasure);
        QVERIFY2(std::abs(str.mid(2, 4).toInt(nullptr, 16) - VaCode(va)) <= intVaStep,
                 qPrintable(str));
        QCOMPARE(str.mid(6, 4), strVs);
        const int intVg = str.mid(10, 4).toInt(nullptr, 16);
        QVERIFY2(intVg >= 0 && intVg <= VgCode(0.0, wide), qPrintable(str));
        QCOMPARE(str.mid(14, 4), strVf);
    }
    for (const SimCommandRecord& r : wire.sim.Commands())
        QVERIFY2(r.strNote.find("above its rating") == std::string::npos, r.strNote.c_str());
}

// A target the limits do not allow: not a character on the wire.
void TstBiasRun::refusedSendsNothing()
{
    BiasSetup setup = Setup(250, 60, 250, true, true, 10);
    Wire wire("EL34");
    const BiasStep step = RunBiasTest(setup, RunStatus{}, wire.link.view, wire.link.io, wire.pump);
    QCOMPARE(step.kind, BiasStep::Kind::Failed);
    QVERIFY(wire.sim.Commands().empty());
    QVERIFY(wire.link.port.written.isEmpty());
}

void TstBiasRun::faultOrStopEndsIdle_data()
{
    QTest::addColumn<int>("lostEcho");  // the command whose fifth echo does not come
    QTest::addColumn<int>("stopAfter"); // readings before the stop hook answers true
    QTest::addColumn<QString>("why");
    QTest::newRow("echo lost") << 6 << 0 << "communication error";
    QTest::newRow("stopped") << 0 << 8 << "was stopped";
}

// A communication fault or a stop ends the test with the idle command all the same, and says
// why.
void TstBiasRun::faultOrStopEndsIdle()
{
    QFETCH(int, lostEcho);
    QFETCH(int, stopAfter);
    QFETCH(QString, why);
    const BiasSetup setup = Setup(250, 10.5, 0, false, false, 5.5);
    Wire wire("12AU7", lostEcho);
    int intReadings = 0;
    BiasRunHooks hooks;
    hooks.onReading = [&intReadings](const BiasTest&, const BiasReading&) { ++intReadings; };
    hooks.blnStop = [&] { return stopAfter > 0 && intReadings >= stopAfter; };
    const BiasStep step =
        RunBiasTest(setup, RunStatus{}, wire.link.view, wire.link.io, wire.pump, hooks);
    QCOMPARE(step.kind, BiasStep::Kind::Failed);
    QVERIFY2(QString::fromStdString(step.strWhy).contains(why), step.strWhy.c_str());
    QCOMPARE(wire.Received().last(), Idle(setup));
    if (stopAfter > 0)
        QCOMPARE(wire.Received().size(), stopAfter + 2);
}

// Once the escape character has switched the instrument off, the test stops at its next
// command and sends nothing more: an idle would switch the filament on again.
void TstBiasRun::escapeSendsNothingMore()
{
    const BiasSetup setup = Setup(250, 10.5, 0, false, false, 5.5);
    Wire wire("12AU7");
    int intReadings = 0;
    BiasRunHooks hooks;
    hooks.onReading = [&intReadings](const BiasTest&, const BiasReading&) { ++intReadings; };
    hooks.blnEscaped = [&intReadings] { return intReadings >= 3; };
    hooks.blnStop = hooks.blnEscaped;
    const BiasStep step =
        RunBiasTest(setup, RunStatus{}, wire.link.view, wire.link.io, wire.pump, hooks);
    QCOMPARE(step.kind, BiasStep::Kind::Failed);
    const QStringList received = wire.Received();
    QCOMPARE(received.size(), 3 + 1); // the relay command and three point commands
    QCOMPARE(received.last().left(2), CmdMeasure);
}

QTEST_GUILESS_MAIN(TstBiasRun)
#include "tst_biasrun.moc"
