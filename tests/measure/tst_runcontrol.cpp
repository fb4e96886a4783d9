#include <QStringList>

#include "DataFile.h"
#include "FakeClock.h"
#include "FakePump.h"
#include "FakeSerialPort.h"
#include "FakeView.h"
#include "FieldCommit.h"
#include "RunControl.h"
#include "RunSnapshot.h"

#include <QTest>
#include <cmath>

namespace
{

const QString WarnAborted =
    QStringLiteral("The measurement was aborted due to a communication problem with the Orvalo");
const QString WarnNoEcho =
    QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
const QString WarnWrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
const QString WarnInterrupted =
    QStringLiteral("Error, The result string from the Orvalo was interrupted");
const QString WarnNotIdle = QStringLiteral("The tube may not have been left idle (no anode and "
                                           "screen voltage) due to a communication error with "
                                           "the Orvalo");
// The idle that did not go through after the tube was at Va dblVa, Vs 200 V, Vg -1 V.
QString WarnStillAt(int intVa)
{
    return QStringLiteral("The Orvalo did not take the idle command: the tube may still be at the "
                          "last point's voltages, Va %1 V, Vs 200 V, Vg -1 V, with the filament "
                          "on. Switch the Orvalo off.")
        .arg(intVa);
}

// Waits that pass on the fake clock in small steps, processing events at every step and ending
// at once when the stop condition holds, as the window's sleeping wait does.
class RunPump : public FakePump
{
public:
    explicit RunPump(FakeClock& clock) : clock(clock) {}
    FakeClock& clock;
    double dblStep = 0.25;
    bool blnOneStep = false; // returns after every step, as on a wake-up by any event

    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        log << QStringLiteral("wait:%1").arg(dblSeconds);
        if (blnQuitting)
            return false;
        const double dblEnd = clock.dblNow + dblSeconds;
        while (!blnStop() && clock.dblNow < dblEnd) {
            if (onEvents)
                onEvents();
            if (blnStop())
                break;
            clock.Advance(std::min(dblStep, dblEnd - clock.dblNow));
            if (blnOneStep)
                break;
        }
        return true;
    }
};

// A window that notes the clock at every drawing of the plot.
class RunView : public FakeView
{
public:
    explicit RunView(FakeClock& clock) : clock(clock) {}
    FakeClock& clock;
    QList<double> drawTimes;

    void RedrawPlot() override
    {
        FakeView::RedrawPlot();
        drawTimes << clock.dblNow;
    }
};

// The instrument on the fake port: echoes every character, answers "10" with a result whose
// first sense field is 0x100 plus the number of the reading, and can be told to fail.
struct Instrument {
    struct Command {
        QByteArray text;
        double dblStart = 0; // clock when its first character came in
        double dblDone = 0;  // clock when its last character came in
        int intState = -1;   // run state when its first character came in
    };
    enum Fault { None, NoEcho, WrongEcho, CutResult };

    FakeSerialPort& port;
    FakeClock& clock;
    const AppState& st;
    QList<Command> commands;
    QByteArray partial;
    QList<int> escStates; // run state at each escape character
    int intReadings = 0;
    Fault fault = None;
    int intFaultCommand = -1; // 0-based index of the command that fails
    int intFaultChar = 0;     // 0-based character of that command (echo faults)
    int intCutAfter = 10;     // result characters sent before the cut
    bool blnMute = false;
    double dblLastChar = -1;                 // clock of the last character received
    std::function<QByteArray(int)> resultOf; // the result of each reading, Result() if unset

    Instrument(FakeSerialPort& port, FakeClock& clock, const AppState& st)
        : port(port), clock(clock), st(st)
    {
        port.onWrite = [this](char c) { Receive(c); };
    }

    static QByteArray Result(int intReading)
    {
        return "00" + QByteArray::number(0x100 + intReading, 16).rightJustified(4, '0').toUpper() +
               "0040" + "0080" + "0020" + "01F2" + "00F9" + "0300" + "0200";
    }

    void Receive(char c)
    {
        if (c == '\'') {
            escStates << st.run.intRunState;
            partial.clear();
            return;
        }
        // As the instrument does, a partial command a second old is dropped.
        if (!partial.isEmpty() && clock.dblNow - dblLastChar > 1.0)
            partial.clear();
        dblLastChar = clock.dblNow;
        if (partial.isEmpty())
            commands << Command{QByteArray(), clock.dblNow, 0, st.run.intRunState};
        const int intIndex = static_cast<int>(commands.size()) - 1;
        partial += c;
        commands.last().text = partial;
        const int intChar = static_cast<int>(partial.size()) - 1;
        const bool blnHere = intIndex == intFaultCommand && intChar == intFaultChar;
        if (blnMute || (fault == NoEcho && blnHere)) {
            blnMute = true;
            return;
        }
        port.Feed(QByteArray(1, fault == WrongEcho && blnHere ? char(c ^ 0x20) : c));
        if (fault == WrongEcho && blnHere) {
            partial.clear(); // the program sends no more of this command
            return;
        }
        if (partial.size() < 18)
            return;
        commands.last().dblDone = clock.dblNow;
        if (partial.startsWith("10")) {
            QByteArray result = resultOf ? resultOf(intReadings) : Result(intReadings);
            ++intReadings;
            if (fault == CutResult && intIndex == intFaultCommand)
                result = result.left(intCutAfter);
            port.Feed(result);
        }
        partial.clear();
    }

    QStringList Codes() const
    {
        QStringList out;
        for (const Command& cmd : commands)
            out << QString::fromLatin1(cmd.text.left(2));
        return out;
    }
    int IndexOf(const QByteArray& code, int intFrom = 0) const
    {
        for (int n = intFrom; n < commands.size(); ++n)
            if (commands[n].text.startsWith(code))
                return n;
        return -1;
    }
};

// Ia of a reading whose first sense field is r and the second 0x40, low range.
double IaOf(int r, int r2 = 0x40)
{
    const double v1 = r * (5.0 / 1024) * (5420.0 / 3920);
    const double v2 = r2 * (5.0 / 1024) * (5420.0 / 3920);
    return (v1 - 0.5 * v2) / 296.1 * 1000;
}

// Where HandlersHeldOff tries the handlers from.
enum HeldAt { AtDelayWait, AtEvents, AtFieldWarning, AtWarningBox };

struct Fixture {
    FakeClock clock;
    FakeSerialPort port{clock};
    LinkIo io{port, clock, {"/dev/com1", "/dev/com2", "/dev/com3", "/dev/com4"}};
    RunView view{clock};
    RunPump pump{clock};
    AppState st;
    Instrument instrument{port, clock, st};

    // Type 2 (Ia against Va): Va 20..200 in intIntervals steps, one curve per stepping value,
    // Vs 200, Vf 6.3.
    explicit Fixture(int intIntervals = 3, int intCurves = 1, double dblDelay = 0)
    {
        st.setup.intMeasType = 2;
        st.setup.dblVar1Start = 20;
        st.setup.dblVar1Stop = 200;
        st.setup.intNintervals = static_cast<int16_t>(intIntervals);
        st.setup.intVar2Count = static_cast<int16_t>(intCurves);
        for (int c = 0; c < intCurves; ++c)
            st.setup.dblVar2[c] = -1 - c;
        st.setup.dblConst1 = 200;
        st.setup.dblConst2 = 6.3;
        st.setup.dblDelay = dblDelay;
        view.C(Ctl::cboComNumber).intIndex = 0;
        view.C(Ctl::lblInProgress).blnVisible = false;
    }

    // From idle: filament on, then measure; returns when the run has ended.
    void Run()
    {
        cmdMeasStart_Click(st, view, pump, io);
        cmdMeasStart_Click(st, view, pump, io);
    }

    int Measured() const
    {
        int n = 0;
        while (st.tables.dblMatrix.Curve(n) > 0)
            ++n;
        return n;
    }
    int Pending() const
    {
        int n = 0;
        for (int k = 0; k < MeasMatrix::Rows; ++k)
            n += st.tables.dblMatrix.Curve(k) < 0;
        return n;
    }
    bool StartShown(const QString& strCaption) const
    {
        return view.C(Ctl::cmdMeasStart).strText == strCaption &&
               view.C(Ctl::cmdMeasStart).blnVisible && view.C(Ctl::cmdMeasStart).blnEnabled &&
               !view.C(Ctl::lblInProgress).blnVisible && view.C(Ctl::cmdMeasStop).blnEnabled;
    }
};

} // namespace

class TstRunControl : public QObject
{
    Q_OBJECT

private slots:
    // Every transition of the run-state table outside a run: the new state, the start
    // button's look, what the instrument receives and in which state it receives it.
    void Transitions_data()
    {
        QTest::addColumn<int>("intFrom");
        QTest::addColumn<QString>("strEvent");
        QTest::addColumn<int>("intTo");
        QTest::addColumn<QString>("strCaption");
        QTest::addColumn<QStringList>("sent"); // command texts, "'" for the escape character
        QTest::addColumn<int>("intStateAtSend");
        QTest::newRow("idle start")
            << 0 << "start" << 1 << "Measure Curve" << QStringList{"40000000000000006A"} << 1;
        QTest::newRow("idle abort")
            << 0 << "stop" << 0 << "Turn on Filament" << QStringList{} << -1;
        QTest::newRow("filament abort")
            << 1 << "stop" << 0 << "Turn on Filament" << QStringList{"400000000000000000"} << 0;
        QTest::newRow("measuring abort")
            << 2 << "stop" << 1 << "Measure Curve" << QStringList{} << -1;
        QTest::newRow("measuring start")
            << 2 << "start" << 2 << "In Progress" << QStringList{} << -1;
        QTest::newRow("idle esc") << 0 << "esc" << 0 << "Turn on Filament" << QStringList{"'"} << 0;
        QTest::newRow("filament esc")
            << 1 << "esc" << 0 << "Turn on Filament" << QStringList{"'"} << 1;
        QTest::newRow("measuring esc")
            << 2 << "esc" << 0 << "Turn on Filament" << QStringList{"'"} << 2;
    }
    void Transitions()
    {
        QFETCH(int, intFrom);
        QFETCH(QString, strEvent);
        QFETCH(int, intTo);
        QFETCH(QString, strCaption);
        QFETCH(QStringList, sent);
        QFETCH(int, intStateAtSend);
        Fixture f;
        SetRunState(f.st.run, f.view, f.pump, static_cast<RunState>(intFrom));
        const int intWakes = f.pump.intWakes;
        if (strEvent == "start")
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
        else if (strEvent == "stop")
            cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
        else
            cmdEsc_Click(f.st, f.view, f.pump, f.io);

        QCOMPARE(f.st.run.intRunState, intTo);
        QCOMPARE(f.view.C(Ctl::cmdMeasStart).strText, strCaption);
        const bool blnMeasuring = intTo == RunMeasuring;
        QCOMPARE(f.view.C(Ctl::cmdMeasStart).blnVisible, !blnMeasuring);
        QCOMPARE(f.view.C(Ctl::cmdMeasStart).blnEnabled, !blnMeasuring);
        QCOMPARE(f.view.C(Ctl::lblInProgress).blnVisible, blnMeasuring);
        QVERIFY(f.view.warnings.isEmpty());

        QStringList got;
        for (const auto& cmd : f.instrument.commands)
            got << QString::fromLatin1(cmd.text);
        for (int n = 0; n < f.instrument.escStates.size(); ++n)
            got << "'";
        QCOMPARE(got, sent);
        if (!f.instrument.commands.isEmpty())
            QCOMPARE(f.instrument.commands[0].intState, intStateAtSend);
        if (!f.instrument.escStates.isEmpty())
            QCOMPARE(f.instrument.escStates[0], intStateAtSend);
        // Every change of state wakes the waits of a run; a click that does nothing does not.
        const bool blnNothing = (strEvent == "start" && intFrom == RunMeasuring) ||
                                (strEvent == "stop" && intFrom == RunIdle);
        QCOMPARE(f.pump.intWakes > intWakes, !blnNothing);
    }

    // A whole run: the relay command, a settle second, then per point "20", the delay and "10"
    // (or only "10" at delay 0) with the reading; every row measured, decoded and drawn. The
    // window's waits may return early; the waits still last their time on the clock.
    void WholeRun_data()
    {
        QTest::addColumn<int>("intDelay");
        QTest::addColumn<double>("dblStep");
        QTest::addColumn<bool>("blnOneStep");
        QTest::newRow("delay 0") << 0 << 0.25 << false;
        QTest::newRow("delay 5") << 5 << 0.25 << false;
        QTest::newRow("delay 5, early wake-ups") << 5 << 0.7 << true;
        QTest::newRow("delay 1, one step") << 1 << 10.0 << false;
        QTest::newRow("delay 5, no idle") << 5 << 0.25 << false;
    }
    void WholeRun()
    {
        QFETCH(int, intDelay);
        QFETCH(double, dblStep);
        QFETCH(bool, blnOneStep);
        Fixture f(3, 2, intDelay);
        const bool blnIdle = !QByteArray(QTest::currentDataTag()).endsWith("no idle");
        f.st.protection.blnSafeIdle = blnIdle;
        f.pump.dblStep = dblStep;
        f.pump.blnOneStep = blnOneStep;
        bool blnSeenInRun = false;
        f.pump.onEvents = [&] { blnSeenInRun = blnSeenInRun || f.st.run.blnInRun; };
        f.Run();

        QVERIFY(f.view.warnings.isEmpty());
        QVERIFY(blnSeenInRun);
        QVERIFY(!f.st.run.blnInRun);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        QVERIFY(f.StartShown("Measure Curve"));

        QStringList expected{"40", "34"};
        for (int n = 0; n < 8; ++n) {
            if (intDelay > 0)
                expected << "20";
            expected << "10";
        }
        if (blnIdle)
            expected << "20";
        QCOMPARE(f.instrument.Codes(), expected);

        const auto& cmds = f.instrument.commands;
        // Va = Vs = 0 V, Vg = 0 V in the narrow grid range, the filament as switched on.
        if (blnIdle)
            QCOMPARE(cmds.last().text, QByteArray("2000000000030E006A"));
        const int intFirst = f.instrument.IndexOf(intDelay > 0 ? "20" : "10");
        QVERIFY(cmds[intFirst].dblDone - cmds[1].dblDone >= 1.0);
        QVERIFY(cmds[intFirst].dblDone - cmds[1].dblDone < 1.5);
        for (int n = 2; n + 1 < cmds.size(); ++n) {
            if (!cmds[n].text.startsWith("20"))
                continue;
            // The measure command carries the same set-points as the set command before it.
            QCOMPARE(cmds[n + 1].text.mid(2), cmds[n].text.mid(2));
            const double dblWaited = cmds[n + 1].dblDone - cmds[n].dblDone;
            QVERIFY2(dblWaited >= intDelay && dblWaited < intDelay + 0.5,
                     qPrintable(QString::number(dblWaited)));
        }

        QCOMPARE(f.Measured(), 8);
        QCOMPARE(f.Pending(), 0);
        QCOMPARE(f.view.intDrawCount, 8);
        QVERIFY(f.pump.intProcessEventsCount >= 8);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(f.st.tables.dblMatrix(k, ColCurve), k < 4 ? 1.0 : 2.0);
            QVERIFY(std::fabs(f.st.tables.dblMatrix(k, ColIa) - IaOf(0x100 + k)) < 1e-9);
        }
        QCOMPARE(f.st.tables.dblMatrix(3, ColVa), 200.0); // planned set-points stay in the table
    }

    // Abort during the delay wait of the second point: the wait ends at once, the point is
    // still measured and drawn, nothing further is sent and no warning is shown.
    void AbortDuringDelay()
    {
        Fixture f(5, 1, 5);
        bool blnButtonsLocked = false;
        f.pump.onEvents = [&] {
            if (f.st.run.intRunState == RunMeasuring && f.instrument.Codes().count("20") == 2) {
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
                blnButtonsLocked = !f.view.C(Ctl::cmdMeasStart).blnEnabled &&
                                   !f.view.C(Ctl::cmdMeasStop).blnEnabled;
            }
        };
        f.Run();
        QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20", "10", "20", "10", "20"}));
        const auto& cmds = f.instrument.commands;
        QVERIFY(cmds[5].dblDone - cmds[4].dblDone < 0.5);
        QVERIFY(f.view.warnings.isEmpty());
        QCOMPARE(f.Measured(), 2);
        QCOMPARE(f.Pending(), 4);
        QCOMPARE(f.view.intDrawCount, 2);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        QVERIFY(blnButtonsLocked);
        QVERIFY(f.StartShown("Measure Curve"));
    }

    // esc during the delay wait: the escape character goes out at once and nothing follows it,
    // neither the point's measure command nor the idle; the run ends without the Abort actions
    // (no filament command) and the point stays pending.
    void EscDuringRun()
    {
        Fixture f(5, 1, 2);
        f.pump.onEvents = [&] {
            if (f.st.run.intRunState == RunMeasuring && f.instrument.Codes().count("20") == 1)
                cmdEsc_Click(f.st, f.view, f.pump, f.io);
        };
        f.Run();
        QCOMPARE(f.instrument.escStates, QList<int>{RunMeasuring});
        QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20"}));
        QCOMPARE(f.Measured(), 0);
        QCOMPARE(f.view.intDrawCount, 0);
        QVERIFY(f.view.warnings.isEmpty());
        QCOMPARE(f.st.run.intRunState, RunIdle);
        QVERIFY(f.StartShown("Turn on Filament"));
    }

    // The application quitting during a run: the wait that finds no event loop any more ends
    // the run like Abort, the point in progress is completed, no time is spun away.
    void QuitDuringDelay()
    {
        Fixture f(3, 1, 5);
        f.pump.onEvents = [&] {
            if (f.pump.log.last() == "events" && f.instrument.Codes().count("20") == 0)
                f.pump.blnQuitting = true;
        };
        f.Run();
        QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20", "10", "20"}));
        QCOMPARE(f.Measured(), 1);
        QVERIFY(f.view.warnings.isEmpty());
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        QVERIFY(f.StartShown("Measure Curve"));
        QVERIFY(f.instrument.commands[3].dblDone - f.instrument.commands[2].dblDone < 0.5);
    }

    // Abort twice during a run: the first ends the run, the second is refused while the point
    // is completed; after the loop has returned Abort switches the filament off.
    void AbortTwice()
    {
        Fixture f(5, 1, 3);
        f.pump.onEvents = [&] {
            if (f.st.run.blnInRun && f.instrument.Codes().count("20") == 1) {
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
            }
        };
        f.Run();
        QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20", "10", "20"}));
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
        QCOMPARE(f.st.run.intRunState, RunIdle);
        QCOMPARE(f.instrument.commands.last().text, QByteArray("400000000000000000"));
        QVERIFY(f.StartShown("Turn on Filament"));
    }

    // The one guard: a handler reached while the instrument is busy sends no command. From a
    // run's wait or event processing, its warning boxes, or a warning box opened by a field
    // commit inside a wait, only the escape character goes out; from the warning box of an
    // exchange (inside SndString) not even that. Afterwards the instrument is free again.
    void HandlersHeldOff_data()
    {
        QTest::addColumn<int>("intAt");           // HeldAt
        QTest::addColumn<double>("dblDelay");     // s before each point
        QTest::addColumn<int>("intFault");        // Instrument::Fault
        QTest::addColumn<int>("intFaultCommand"); // 0-based; -1 for none
        QTest::addColumn<QString>("strWarning");  // the box the handlers are tried from
        QTest::addColumn<bool>("blnMeasure");     // a run; else filament on only
        QTest::addColumn<QByteArray>("wire");     // what the handlers put on the wire
        const int None = Instrument::None, NoEcho = Instrument::NoEcho;
        QTest::newRow("delay wait of a run")
            << int(AtDelayWait) << 2.0 << None << -1 << QString() << true << QByteArray("'");
        QTest::newRow("event processing between points")
            << int(AtEvents) << 0.0 << None << -1 << QString() << true << QByteArray("'");
        QTest::newRow("field warning inside a wait")
            << int(AtFieldWarning) << 2.0 << None << -1 << QString() << true << QByteArray("'");
        QTest::newRow("run's own warning box")
            << int(AtWarningBox) << 0.0 << NoEcho << 3 << WarnAborted << true << QByteArray("'");
        // A run's link warnings wait until the tube is idle: their box is outside the exchange.
        QTest::newRow("link's warning box during a run")
            << int(AtWarningBox) << 0.0 << NoEcho << 3 << WarnNoEcho << true << QByteArray("'");
        QTest::newRow("link's warning box at filament on")
            << int(AtWarningBox) << 0.0 << NoEcho << 0 << WarnNoEcho << false << QByteArray();
    }
    void HandlersHeldOff()
    {
        QFETCH(int, intAt);
        QFETCH(double, dblDelay);
        QFETCH(int, intFault);
        QFETCH(int, intFaultCommand);
        QFETCH(QString, strWarning);
        QFETCH(bool, blnMeasure);
        QFETCH(QByteArray, wire);
        Fixture f(3, 1, dblDelay);
        f.instrument.fault = static_cast<Instrument::Fault>(intFault);
        f.instrument.intFaultCommand = intFaultCommand;
        QByteArray got;
        int intTries = 0;
        // Everything that could reach the instrument: start, Abort (ending a run first, then
        // switching the filament off), start again, esc.
        auto tryHandlers = [&] {
            ++intTries;
            const qsizetype intBefore = f.port.written.size();
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
            if (f.st.run.intRunState == RunMeasuring)
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
            cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
            cmdEsc_Click(f.st, f.view, f.pump, f.io);
            got = f.port.written.mid(intBefore);
        };
        switch (intAt) {
        case AtDelayWait:
        case AtEvents:
            // During the run's first point (its filament command "10" sent once).
            f.pump.onEvents = [&] {
                const bool blnHere = intAt == AtEvents ? f.pump.log.last() == "events"
                                                       : f.pump.log.last().startsWith("wait");
                if (intTries == 0 && f.st.run.blnInRun && f.instrument.Codes().count("10") == 1 &&
                    blnHere)
                    tryHandlers();
            };
            break;
        case AtFieldWarning:
            // A field committed from inside a wait opens its warning box.
            f.pump.onEvents = [&] {
                if (intTries == 0 && f.st.run.blnInRun && f.instrument.Codes().count("20") == 1) {
                    f.view.SetText(Ctl::txtMeasStart, QStringLiteral("x"));
                    CommitField(f.st, f.view, Ctl::txtMeasStart);
                }
            };
            f.view.onWarning = [&](const QString&) {
                if (intTries == 0)
                    tryHandlers();
            };
            break;
        case AtWarningBox:
            f.view.onWarning = [&](const QString& strMessage) {
                if (intTries == 0 && strMessage == strWarning)
                    tryHandlers();
            };
            break;
        }
        if (blnMeasure)
            f.Run();
        else
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io);

        QCOMPARE(intTries, 1);
        QCOMPARE(got, wire);
        QVERIFY(!f.io.blnExchange);
        QVERIFY(!f.st.run.blnInRun);
        QVERIFY(InstrumentFree(f.st.run, f.io, InstrumentUse::Command));
    }

    // No interleaving: while the loop is on the stack, clicks that would address the
    // instrument (a new run, a second Abort) send nothing; only esc sends its character, after
    // which the point in progress sends nothing more.
    void NoInterleaving()
    {
        Fixture f(4, 1, 2);
        int intDepth = 0;
        int intMaxDepth = 0;
        f.pump.onEvents = [&] {
            if (!f.st.run.blnInRun || f.instrument.Codes().count("20") != 2)
                return;
            ++intDepth;
            intMaxDepth = std::max(intMaxDepth, intDepth);
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io); // hidden button: nothing
            cmdMeasStop_Click(f.st, f.view, f.pump, f.io);  // ends the run
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io); // would start a new run: refused
            cmdMeasStop_Click(f.st, f.view, f.pump, f.io);  // would switch off: refused
            cmdEsc_Click(f.st, f.view, f.pump, f.io);       // sends its character at once
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io); // would switch the filament on: refused
            --intDepth;
        };
        f.Run();
        QCOMPARE(intMaxDepth, 1);
        QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20", "10", "20"}));
        QVERIFY(f.instrument.escStates.size() >= 1);
        QCOMPARE(f.Measured(), 1);
        QCOMPARE(f.st.run.intRunState, RunIdle);
        QVERIFY(f.StartShown("Turn on Filament"));
        // Once the loop has returned the buttons work again.
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        QCOMPARE(f.instrument.Codes().last(), QStringLiteral("40"));
    }

    // The communication faults: the run ends, the line is left quiet for 1.5 s (what comes
    // meanwhile is dropped and the wait starts again), the idle goes out, and only then come
    // the link's warning and the run's own. An idle that gets no echo either names the
    // voltages the tube may still be at: those of the last point command that went out whole.
    // The rows measured before stay measured, the rest stay pending.
    void CommunicationFaults_data()
    {
        QTest::addColumn<int>("intDelay");
        QTest::addColumn<int>("intFault");
        QTest::addColumn<int>("intCommand");
        QTest::addColumn<int>("intChar");
        QTest::addColumn<bool>("blnBabble"); // the instrument sends stray bytes for 2 s after
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("intMeasured");
        QTest::addColumn<int>("intDraws");
        // Commands: 0 filament, 1 relays, then the points. intChar is the cut point of a
        // result: after 10 characters the screen fields are missing, after 20 all four
        // current fields are there, after none the result never comes. A missing echo here
        // is for good: the idle gets none either.
        QTest::newRow("no echo, point 1") << 0 << int(Instrument::NoEcho) << 2 << 0 << false
                                          << QStringList{WarnNoEcho, WarnAborted, WarnNotIdle}
                                          << QStringList{"40", "34", "1", "2"} << 0 << 0;
        QTest::newRow("no echo from character 5 of point 2")
            << 0 << int(Instrument::NoEcho) << 3 << 4 << false
            << QStringList{WarnNoEcho, WarnAborted, WarnStillAt(20)}
            << QStringList{"40", "34", "10", "10", "2"} << 1 << 1;
        QTest::newRow("no echo of the last character of point 2")
            << 0 << int(Instrument::NoEcho) << 3 << 17 << false
            << QStringList{WarnNoEcho, WarnAborted, WarnStillAt(65)}
            << QStringList{"40", "34", "10", "10", "2"} << 1 << 1;
        QTest::newRow("wrong echo, point 2") << 0 << int(Instrument::WrongEcho) << 3 << 4 << false
                                             << QStringList{WarnWrongEcho, WarnAborted}
                                             << QStringList{"40", "34", "10", "10", "20"} << 1 << 1;
        QTest::newRow("wrong echo, then stray bytes")
            << 0 << int(Instrument::WrongEcho) << 3 << 4 << true
            << QStringList{WarnWrongEcho, WarnAborted} << QStringList{"40", "34", "10", "10", "20"}
            << 1 << 1;
        QTest::newRow("result cut inside the current fields, point 2")
            << 0 << int(Instrument::CutResult) << 3 << 10 << false
            << QStringList{WarnInterrupted, WarnAborted}
            << QStringList{"40", "34", "10", "10", "20"} << 1 << 2;
        QTest::newRow("result cut after the current fields, point 2")
            << 0 << int(Instrument::CutResult) << 3 << 20 << false
            << QStringList{WarnInterrupted, WarnAborted}
            << QStringList{"40", "34", "10", "10", "20"} << 2 << 2;
        QTest::newRow("no result, point 2") << 0 << int(Instrument::CutResult) << 3 << 0 << false
                                            << QStringList{WarnInterrupted, WarnAborted}
                                            << QStringList{"40", "34", "10", "10", "20"} << 1 << 2;
        QTest::newRow("wrong echo on set command: delay still waited, no measure")
            << 2 << int(Instrument::WrongEcho) << 4 << 6 << false
            << QStringList{WarnWrongEcho, WarnAborted}
            << QStringList{"40", "34", "20", "10", "20", "20"} << 1 << 1;
    }
    void CommunicationFaults()
    {
        QFETCH(int, intDelay);
        QFETCH(int, intFault);
        QFETCH(int, intCommand);
        QFETCH(int, intChar);
        QFETCH(bool, blnBabble);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, codes);
        QFETCH(int, intMeasured);
        QFETCH(int, intDraws);
        Fixture f(4, 1, intDelay);
        f.instrument.fault = static_cast<Instrument::Fault>(intFault);
        f.instrument.intFaultCommand = intCommand;
        f.instrument.intFaultChar = intChar;
        f.instrument.intCutAfter = intChar;
        // The fault's own command and when the line last carried a character before the idle.
        const auto FaultCommand = [&f, intCommand]() -> const Instrument::Command* {
            return f.instrument.commands.size() > intCommand ? &f.instrument.commands[intCommand]
                                                             : nullptr;
        };
        double dblLastStray = -1;
        f.pump.onEvents = [&] {
            const Instrument::Command* cmd = FaultCommand();
            if (blnBabble && cmd && f.instrument.commands.size() == intCommand + 1 &&
                f.clock.dblNow < cmd->dblStart + 2.0) {
                f.port.Feed("x");
                dblLastStray = f.clock.dblNow;
            }
        };
        qsizetype intSentAtWarning = -1;
        f.view.onWarning = [&](const QString&) {
            if (intSentAtWarning < 0)
                intSentAtWarning = f.port.written.size();
        };
        f.Run();

        QCOMPARE(f.view.warnings, warnings);
        QCOMPARE(f.instrument.Codes(), codes);
        // The idle went out before the first warning, and nothing after.
        QCOMPARE(intSentAtWarning, f.port.written.size());
        const Instrument::Command& idle = f.instrument.commands.last();
        QVERIFY(idle.text.startsWith("2"));
        if (intDelay == 0) {
            // Quiet for 1.5 s before the idle: after the fault's last character on the line
            // (its echo timeout of 3 s comes on top) and after the last stray byte.
            const Instrument::Command& faulted = *FaultCommand();
            const double dblQuietFrom = std::max({faulted.dblDone, faulted.dblStart, dblLastStray});
            QVERIFY2(idle.dblStart - dblQuietFrom >= 1.5,
                     qPrintable(QString::number(idle.dblStart - dblQuietFrom)));
            if (blnBabble)
                QVERIFY(dblLastStray > faulted.dblStart + 1.5);
        }
        QCOMPARE(f.Measured(), intMeasured);
        QCOMPARE(f.Pending(), 5 - intMeasured);
        QCOMPARE(f.view.intDrawCount, intDraws);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        QVERIFY(f.StartShown("Measure Curve"));
        if (intFault == Instrument::CutResult) {
            // The panel shows the field that came; the row holds its currents only when it
            // counts as measured.
            QCOMPARE(f.view.Text(Ctl::lblStr1), intChar > 0 ? QStringLiteral("0101") : QString());
            if (intMeasured == 2)
                QVERIFY(std::fabs(f.st.tables.dblMatrix(1, ColIa) - IaOf(0x101)) < 1e-9);
            else
                QVERIFY(f.st.tables.dblMatrix(1, ColCurve) < 0);
        }
        if (intDelay > 0) { // the delay wait ran after the failed send, then the quiet
            const Instrument::Command& faulted = *FaultCommand();
            QVERIFY(idle.dblStart - faulted.dblStart >= intDelay + 1.5);
        }
        if (codes.last() == "20")
            QCOMPARE(idle.text, QByteArray("2000000000030E006A"));
    }

    // Readings at the converter's limit: one warning at the end of the run with the number of
    // such points, the current, and the range box to tick or the note that the high range is
    // already in use. The table keeps the decoded currents and no command changes.
    void OverloadWarning_data()
    {
        QTest::addColumn<QList<int>>("iaAtLimit"); // readings whose field 1 is 03FF
        QTest::addColumn<QList<int>>("isAtLimit"); // readings whose field 4 is 0000
        QTest::addColumn<bool>("blnIaHigh");
        QTest::addColumn<bool>("blnIsHigh");
        QTest::addColumn<int>("intTickIaAfter"); // tick "Ia > 20 mA" after this many readings
        QTest::addColumn<int>("intCutResult");   // reading cut after 10 characters, -1 none
        QTest::addColumn<QStringList>("warnings");
        const QString strIaLow3 = "Ia at 3 points: tick \"Ia > 20 mA\" and measure again.";
        QTest::newRow("none") << QList<int>{} << QList<int>{} << false << false << -1 << -1
                              << QStringList{};
        QTest::newRow("Ia, low range")
            << QList<int>{1, 4, 7} << QList<int>{} << false << false << -1 << -1
            << QStringList{"Overload at 3 of 8 measured points: a current's reading sat at the "
                           "limit of the converter, where a larger current reads the same.\n" +
                           strIaLow3};
        QTest::newRow("Is, high range already")
            << QList<int>{} << QList<int>{0} << false << true << -1 << -1
            << QStringList{"Overload at 1 of 8 measured points: a current's reading sat at the "
                           "limit of the converter, where a larger current reads the same.\n"
                           "Is at 1 point: the screen-grid current exceeds even the high range "
                           "(\"Is > 5 mA\" is ticked)."};
        QTest::newRow("both currents, partly the same points")
            << QList<int>{5, 6, 7} << QList<int>{6, 7} << false << false << -1 << -1
            << QStringList{"Overload at 3 of 8 measured points: a current's reading sat at the "
                           "limit of the converter, where a larger current reads the same.\n" +
                           strIaLow3 + "\nIs at 2 points: tick \"Is > 5 mA\" and measure again."};
        // The run stays in the range its relay command set: every reading is a low-range one.
        QTest::newRow("Ia box ticked during the run")
            << QList<int>{0, 1, 2, 3, 4} << QList<int>{} << false << false << 3 << -1
            << QStringList{"Overload at 5 of 8 measured points: a current's reading sat at the "
                           "limit of the converter, where a larger current reads the same.\n"
                           "Ia at 5 points: tick \"Ia > 20 mA\" and measure again."};
        // Only measured points count: the cut third reading stays pending, and the missing
        // screen fields of its result are no overload.
        QTest::newRow("after a communication fault")
            << QList<int>{0, 2} << QList<int>{} << false << false << -1 << 2
            << QStringList{WarnInterrupted, WarnAborted,
                           "Overload at 1 of 2 measured points: a current's reading sat at the "
                           "limit of the converter, where a larger current reads the same.\n"
                           "Ia at 1 point: tick \"Ia > 20 mA\" and measure again."};
    }
    void OverloadWarning()
    {
        QFETCH(QList<int>, iaAtLimit);
        QFETCH(QList<int>, isAtLimit);
        QFETCH(bool, blnIaHigh);
        QFETCH(bool, blnIsHigh);
        QFETCH(int, intTickIaAfter);
        QFETCH(int, intCutResult);
        QFETCH(QStringList, warnings);
        Fixture f(3, 2, 0);
        f.st.meas.blnIaHigh = blnIaHigh;
        f.st.meas.blnIsHigh = blnIsHigh;
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (iaAtLimit.contains(n))
                result.replace(2, 4, "03FF");
            if (isAtLimit.contains(n))
                result.replace(14, 4, "0000");
            return result;
        };
        if (intCutResult >= 0) {
            f.instrument.fault = Instrument::CutResult;
            f.instrument.intFaultCommand = 2 + intCutResult;
        }
        f.pump.onEvents = [&] {
            if (intTickIaAfter >= 0 && f.instrument.intReadings == intTickIaAfter)
                f.st.meas.blnIaHigh = true;
        };
        f.Run();

        QCOMPARE(f.view.warnings, warnings);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
        const QStringList codes = f.instrument.Codes();
        QCOMPARE(codes.count("10"), intCutResult >= 0 ? intCutResult + 1 : 8);
        QCOMPARE(codes.mid(0, 2), (QStringList{"40", blnIsHigh ? "36" : "34"}));
        if (!iaAtLimit.isEmpty()) // full scale stays in the table as decoded
            QVERIFY(std::fabs(f.st.tables.dblMatrix(iaAtLimit[0], ColIa) - IaOf(0x3FF)) < 1e-9);
    }

    // chkDebug: a 3 s pause between the measure command and the reading, read for each point
    // right after its measure command, so unticking during the run takes effect at once.
    void DebugPause()
    {
        Fixture f(3, 1, 0);
        f.st.meas.blnDebug = true;
        f.pump.onEvents = [&] {
            if (f.view.intDrawCount == 2)
                f.st.meas.blnDebug = false;
        };
        f.Run();
        QCOMPARE(f.Measured(), 4);
        const auto& cmds = f.instrument.commands;
        for (int n = 0; n < 4; ++n) {
            const double dblPause = f.view.drawTimes[n] - cmds[2 + n].dblDone;
            if (n < 2)
                QVERIFY2(dblPause >= 3 && dblPause < 3.5, qPrintable(QString::number(dblPause)));
            else
                QCOMPARE(dblPause, 0.0);
        }
    }

    // Abort during the debug pause ends the pause at once; the reading is still taken.
    void AbortDuringDebugPause()
    {
        Fixture f(3, 1, 0);
        f.st.meas.blnDebug = true;
        double dblAbortAt = 0;
        f.pump.onEvents = [&] {
            if (f.st.run.intRunState == RunMeasuring && f.instrument.Codes().count("10") == 1 &&
                f.clock.dblNow > f.instrument.commands.last().dblDone) {
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
                dblAbortAt = f.clock.dblNow;
            }
        };
        f.Run();
        QCOMPARE(f.Measured(), 1);
        QCOMPARE(f.view.drawTimes.size(), 1);
        QVERIFY(f.view.drawTimes[0] - dblAbortAt < 0.01);
        QVERIFY(f.view.drawTimes[0] - f.instrument.commands.last().dblDone < 3);
    }

    // Abort or esc at each place a run looks at them. Abort finishes the point in progress and
    // starts no new one, then the idle goes out; after esc nothing more goes out at all, not
    // the point's reading, not the idle.
    void StopInRun_data()
    {
        QTest::addColumn<QString>("strWhere");
        QTest::addColumn<bool>("blnEsc");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("intMeasured");
        QTest::addColumn<int>("intState");
        QTest::newRow("abort in the relay settle")
            << "settle" << false << QStringList{"40", "34", "20"} << 0 << int(RunFilamentOn);
        QTest::newRow("esc in the relay settle")
            << "settle" << true << QStringList{"40", "34"} << 0 << int(RunIdle);
        QTest::newRow("abort between points")
            << "between" << false << QStringList{"40", "34", "10", "20"} << 1 << int(RunFilamentOn);
        QTest::newRow("esc between points")
            << "between" << true << QStringList{"40", "34", "10"} << 1 << int(RunIdle);
        QTest::newRow("abort in the debug pause")
            << "debug" << false << QStringList{"40", "34", "10", "20"} << 1 << int(RunFilamentOn);
        QTest::newRow("esc in the debug pause")
            << "debug" << true << QStringList{"40", "34", "10"} << 0 << int(RunIdle);
    }
    void StopInRun()
    {
        QFETCH(QString, strWhere);
        QFETCH(bool, blnEsc);
        QFETCH(QStringList, codes);
        QFETCH(int, intMeasured);
        QFETCH(int, intState);
        Fixture f(3, 1, 0);
        f.st.meas.blnDebug = strWhere == "debug";
        bool blnDone = false;
        f.pump.onEvents = [&] {
            const QString strLast = f.pump.log.last();
            const bool blnHere =
                strWhere == "settle"    ? strLast == "wait:1" && f.instrument.commands.size() == 2
                : strWhere == "between" ? strLast == "events" && f.instrument.intReadings == 1
                                        : strLast == "wait:3" && f.instrument.intReadings == 1;
            if (blnDone || !blnHere || !f.st.run.blnInRun)
                return;
            blnDone = true;
            if (blnEsc)
                cmdEsc_Click(f.st, f.view, f.pump, f.io);
            else
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
        };
        f.Run();
        QVERIFY(blnDone);
        QCOMPARE(f.instrument.Codes(), codes);
        QCOMPARE(f.instrument.escStates.size(), blnEsc ? 1 : 0);
        QCOMPARE(f.Measured(), intMeasured);
        QCOMPARE(f.st.run.intRunState, intState);
        QVERIFY(f.view.warnings.isEmpty());
    }

    // A result with what the instrument never sends keeps its decoding but counts as a
    // communication fault in the note, not as an overload; the instrument's own overload flag
    // with a reading at the limit is an overload.
    void GarbledResults_data()
    {
        QTest::addColumn<int>("intPos"); // 0-based character of the second reading replaced
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("blnGarbled");
        QTest::addColumn<bool>("blnOverload");
        QTest::newRow("letter beyond F") << 6 << QByteArray("G") << true << false;
        QTest::newRow("field starts with a letter beyond F")
            << 2 << QByteArray("G123") << true << false;
        QTest::newRow("blank in a field") << 10 << QByteArray(" ") << true << false;
        QTest::newRow("NUL") << 18 << QByteArray(1, '\0') << true << false;
        QTest::newRow("byte 0x80") << 33 << QByteArray(1, char(0x80)) << true << false;
        QTest::newRow("status FF") << 0 << QByteArray("FF") << true << false;
        QTest::newRow("overload flag without a reading at the limit")
            << 0 << QByteArray("01") << true << false;
        QTest::newRow("overload flag with a reading at the limit")
            << 0 << QByteArray("0103FF") << false << true;
        QTest::newRow("lower-case digits at the limit") << 2 << QByteArray("03ff") << false << true;
    }
    void GarbledResults()
    {
        QFETCH(int, intPos);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, blnGarbled);
        QFETCH(bool, blnOverload);
        Fixture f(3, 1, 0);
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (n == 1)
                result.replace(intPos, bytes.size(), bytes);
            return result;
        };
        f.Run();
        QCOMPARE(f.Measured(), 4);
        QCOMPARE(f.instrument.Codes().count("10"), 4);
        QCOMPARE(f.st.tables.rowSense[1].blnGarbled, blnGarbled);
        QCOMPARE(f.view.warnings.size(), 1);
        const QString strNote = f.view.warnings[0];
        QCOMPARE(strNote.startsWith("Overload at 1 of 4 measured points"), blnOverload);
        if (blnGarbled)
            QCOMPARE(strNote,
                     QStringLiteral("Communication fault at 1 of 4 measured points: the result "
                                    "held characters that are not hexadecimal digits or a status "
                                    "the Orvalo does not send. It is kept as decoded; measure "
                                    "again before relying on it."));
        if (bytes == "G123") // the decoding stays as it was: no digits read as 0
            QVERIFY(std::fabs(f.st.tables.dblMatrix(1, ColIa) - IaOf(0)) < 1e-9);
    }

    // Pa max and Ia max: a point beyond a limit ends its curve, no command goes out for the
    // rest of it, and the next curve starts. The table holds the measured points only, so the
    // plot and the data file number them as written; one note says what was left out and why.
    void LimitsCutCurves_data()
    {
        QTest::addColumn<double>("dblPaMax");
        QTest::addColumn<double>("dblIaMax");
        QTest::addColumn<QList<int>>("high");     // readings whose first sense field is 0300
        QTest::addColumn<QList<int>>("perCurve"); // points measured on curves 1 and 2
        QTest::addColumn<QString>("strNote");
        // Two curves of Va 20, 80, 140, 200 V at Vs 200 V; a 0300 reading is Ia 16.78 mA.
        QTest::newRow("Pa max after the second point")
            << 1.2 << 0.0 << QList<int>{1} << QList<int>{2, 4}
            << "2 points not measured, to protect the tube: the rest of a curve is left out once "
               "a point goes beyond a limit.\nCurve 1: 2 points after 1.46 W at Va 80 V, above Pa "
               "max 1.2 W.";
        QTest::newRow("Ia max on the second curve")
            << 0.0 << 10.0 << QList<int>{6} << QList<int>{4, 3}
            << "1 point not measured, to protect the tube: the rest of a curve is left out once a "
               "point goes beyond a limit.\nCurve 2: 1 point after Ia 16.78 mA at Va 140 V, above "
               "Ia max 10 mA.";
        QTest::newRow("both curves at their first point")
            << 0.0 << 10.0 << QList<int>{0, 1} << QList<int>{1, 1}
            << "6 points not measured, to protect the tube: the rest of a curve is left out once a "
               "point goes beyond a limit.\nCurve 1: 3 points after Ia 16.78 mA at Va 20 V, above "
               "Ia max 10 mA.\nCurve 2: 3 points after Ia 16.78 mA at Va 20 V, above Ia max 10 "
               "mA.";
        QTest::newRow("a curve's last point leaves nothing out")
            << 1.2 << 10.0 << QList<int>{3} << QList<int>{4, 4} << QString();
        QTest::newRow("within both limits")
            << 1.2 << 10.0 << QList<int>{} << QList<int>{4, 4} << QString();
    }
    void LimitsCutCurves()
    {
        QFETCH(double, dblPaMax);
        QFETCH(double, dblIaMax);
        QFETCH(QList<int>, high);
        QFETCH(QList<int>, perCurve);
        QFETCH(QString, strNote);
        Fixture f(3, 2, 2);
        f.st.protection.dblPaMax = dblPaMax;
        f.st.protection.dblIaMax = dblIaMax;
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (high.contains(n))
                result.replace(2, 4, "0300");
            return result;
        };
        f.Run();

        const int intMeasured = perCurve[0] + perCurve[1];
        QStringList codes{"40", "34"};
        for (int n = 0; n < intMeasured; ++n)
            codes << "20"
                  << "10";
        codes << "20";
        QCOMPARE(f.instrument.Codes(), codes);
        QCOMPARE(f.view.warnings, strNote.isEmpty() ? QStringList() : QStringList{strNote});
        QCOMPARE(f.Measured(), intMeasured);
        QCOMPARE(f.Pending(), 0);
        QCOMPARE(f.view.intDrawCount, intMeasured);
        // Each curve keeps its first points and planned voltages, in order.
        const QList<double> va{20, 80, 140, 200};
        for (int k = 0; k < intMeasured; ++k) {
            const int intCurve = k < perCurve[0] ? 1 : 2;
            const int intPoint = intCurve == 1 ? k : k - perCurve[0];
            QCOMPARE(f.st.tables.dblMatrix.Curve(k), intCurve);
            QCOMPARE(f.st.tables.dblMatrix(k, ColVa), va[intPoint]);
            QCOMPARE(f.st.tables.dblMatrix(k, ColVg), intCurve == 1 ? -1.0 : -2.0);
        }
        // The data file: every measured point, the later curve included, numbered as written.
        const QList<QByteArray> lines =
            DataFileBytes(f.st.tables.dblMatrix, QLocale::c()).split('\n').mid(1, intMeasured + 1);
        QCOMPARE(lines.size(), intMeasured + 1);
        QVERIFY(lines.last().isEmpty());
        for (int k = 0; k < intMeasured; ++k) {
            const int intCurve = k < perCurve[0] ? 1 : 2;
            const int intPoint = (intCurve == 1 ? k : k - perCurve[0]) + 1;
            QCOMPARE(lines[k].left(10).simplified(),
                     QByteArray::number(intPoint) + " " + QByteArray::number(intCurve));
        }
    }

    // A reading at the converter's top is a bound only: with a limit set that its current
    // bears on, it ends the curve as a point beyond would, unless auto-range measures it again
    // on the high range within the limits. The note says the limit may have been passed.
    void ClippedReadingsCutCurves_data()
    {
        QTest::addColumn<double>("dblPaMax");
        QTest::addColumn<double>("dblIaMax");
        QTest::addColumn<bool>("blnAutoRange");
        QTest::addColumn<int>("intField");       // the sense field at 03FF: 1 anode, 3 screen
        QTest::addColumn<QList<int>>("clipped"); // readings with that field at 03FF
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("strCut"); // the note's part on the points left out
        // Two curves of Va 20, 80, 140, 200 V at Vs 200 V; readings 1 and 5 are at Va 80 V.
        const QStringList all{"40", "34", "10", "10", "10", "10", "10", "10", "10", "10", "20"};
        const QString strHead = "2 points not measured, to protect the tube: the rest of a curve "
                                "is left out once a point goes beyond a limit.\n";
        const QString strTop = " (the reading sat at the top of its range).";
        QTest::newRow("Ia at the top, below Ia max")
            << 0.0 << 30.0 << false << 1 << QList<int>{1}
            << QStringList{"40", "34", "10", "10", "10", "10", "10", "10", "20"}
            << strHead +
                   "Curve 1: 2 points after Ia at least 22.6 mA at Va 80 V, perhaps above "
                   "Ia max 30 mA" +
                   strTop;
        QTest::newRow("Is at the top, below Pa max")
            << 100.0 << 0.0 << false << 3 << QList<int>{5}
            << QStringList{"40", "34", "10", "10", "10", "10", "10", "10", "20"}
            << strHead +
                   "Curve 2: 2 points after at least 1.44 W at Va 80 V, perhaps above Pa "
                   "max 100 W" +
                   strTop;
        QTest::newRow("Is at the top bears not on Ia max")
            << 0.0 << 30.0 << false << 3 << QList<int>{1} << all << QString();
        QTest::newRow("no limit set")
            << 0.0 << 0.0 << false << 1 << QList<int>{1} << all << QString();
        QTest::newRow("auto-range measures it within the limit")
            << 0.0 << 100.0 << true << 1 << QList<int>{1}
            << QStringList{"40", "34", "10", "10", "35", "10", "10",
                           "10", "10", "10", "10", "10", "20"}
            << QString();
        QTest::newRow("auto-range, at the high range's top too")
            << 0.0 << 400.0 << true << 1 << QList<int>{1, 2}
            << QStringList{"40", "34", "10", "10", "35", "10", "10", "10", "10", "10", "20"}
            << strHead +
                   "Curve 1: 2 points after Ia at least 302.74 mA at Va 80 V, perhaps "
                   "above Ia max 400 mA" +
                   strTop;
    }
    void ClippedReadingsCutCurves()
    {
        QFETCH(double, dblPaMax);
        QFETCH(double, dblIaMax);
        QFETCH(bool, blnAutoRange);
        QFETCH(int, intField);
        QFETCH(QList<int>, clipped);
        QFETCH(QStringList, codes);
        QFETCH(QString, strCut);
        Fixture f(3, 2, 0);
        f.st.protection.dblPaMax = dblPaMax;
        f.st.protection.dblIaMax = dblIaMax;
        f.st.protection.blnAutoRange = blnAutoRange;
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (clipped.contains(n))
                result.replace(4 * intField - 2, 4, "03FF");
            return result;
        };
        f.Run();

        QCOMPARE(f.instrument.Codes(), codes);
        QCOMPARE(f.Pending(), 0);
        QString strGot;
        for (const QString& strWarning : f.view.warnings)
            for (const QString& strPart : strWarning.split("\n\n"))
                if (strPart.contains("not measured, to protect the tube"))
                    strGot = strPart;
        QCOMPARE(strGot, strCut);
    }

    // Pg2 max: a point whose screen dissipation Vs * Is goes beyond it ends its curve, as does
    // a screen reading at the converter's top; the anode current does not bear on it.
    void ScreenLimitCutsCurves_data()
    {
        QTest::addColumn<double>("dblPg2Max");
        QTest::addColumn<int>("intField");       // the sense field changed: 1 anode, 3 screen
        QTest::addColumn<QByteArray>("reading"); // what it reads there
        QTest::addColumn<QList<int>>("perCurve");
        QTest::addColumn<QString>("strCut");
        // Two curves of Va 20, 80, 140, 200 V at Vs 200 V; the field changes at each curve's
        // second point, Va 80 V. A screen field of 0080 is 0.11 W, 0300 0.76 W.
        const QString strHead = "%1 points not measured, to protect the tube: the rest of a curve "
                                "is left out once a point goes beyond a limit.\n";
        QTest::newRow("above Pg2 max")
            << 0.5 << 3 << QByteArray("0300") << QList<int>{2, 2}
            << strHead.arg(4) +
                   "Curve 1: 2 points after 0.76 W in the screen at Va 80 V, above Pg2 max 0.5 "
                   "W.\nCurve 2: 2 points after 0.76 W in the screen at Va 80 V, above Pg2 max "
                   "0.5 W.";
        QTest::newRow("screen reading at the top")
            << 100.0 << 3 << QByteArray("03FF") << QList<int>{2, 2}
            << strHead.arg(4) +
                   "Curve 1: 2 points after at least 1.02 W in the screen at Va 80 V, perhaps "
                   "above Pg2 max 100 W (the reading sat at the top of its range).\nCurve 2: 2 "
                   "points after at least 1.02 W in the screen at Va 80 V, perhaps above Pg2 max "
                   "100 W (the reading sat at the top of its range).";
        QTest::newRow("anode reading at the top")
            << 0.5 << 1 << QByteArray("03FF") << QList<int>{4, 4} << QString();
        QTest::newRow("within Pg2 max")
            << 1.0 << 3 << QByteArray("0300") << QList<int>{4, 4} << QString();
    }
    void ScreenLimitCutsCurves()
    {
        QFETCH(double, dblPg2Max);
        QFETCH(int, intField);
        QFETCH(QByteArray, reading);
        QFETCH(QList<int>, perCurve);
        QFETCH(QString, strCut);
        Fixture f(3, 2, 0);
        f.st.protection.dblPg2Max = dblPg2Max;
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (n == 1 || n == perCurve[0] + 1) // the second point of each curve
                result.replace(4 * intField - 2, 4, reading);
            return result;
        };
        f.Run();

        QCOMPARE(f.instrument.Codes().count("10"), perCurve[0] + perCurve[1]);
        QCOMPARE(f.Measured(), perCurve[0] + perCurve[1]);
        QCOMPARE(f.st.tables.dblMatrix.Curve(perCurve[0]), 2);
        QString strGot;
        for (const QString& strWarning : f.view.warnings)
            for (const QString& strPart : strWarning.split("\n\n"))
                if (strPart.contains("not measured, to protect the tube"))
                    strGot = strPart;
        QCOMPARE(strGot, strCut);
    }

    // The heater's soft start: "40" commands from half the filament code up in equal steps at
    // most a second apart, the last one today's filament command; Abort, closing or quitting
    // during the ramp switch the filament off, esc leaves it to the instrument.
    void SoftStart_data()
    {
        QTest::addColumn<double>("dblSeconds");
        QTest::addColumn<QString>("strEvent"); // during the ramp, after its second command
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<double>("dblStep");
        QTest::addColumn<int>("intState");
        const QStringList ramp{"400000000000000035", "400000000000000046", "400000000000000058",
                               "40000000000000006A"};
        QTest::newRow("3 s") << 3.0 << "" << ramp << 1.0 << int(RunFilamentOn);
        QTest::newRow("2.5 s") << 2.5 << "" << ramp << 2.5 / 3 << int(RunFilamentOn);
        QTest::newRow("0.5 s") << 0.5 << ""
                               << QStringList{"400000000000000035", "40000000000000006A"} << 0.5
                               << int(RunFilamentOn);
        QTest::newRow("off") << 0.0 << "" << QStringList{"40000000000000006A"} << 0.0
                             << int(RunFilamentOn);
        const QStringList off{ramp[0], ramp[1], "400000000000000000"};
        QTest::newRow("abort") << 3.0 << "abort" << off << 1.0 << int(RunIdle);
        QTest::newRow("close") << 3.0 << "close" << off << 1.0 << int(RunIdle);
        // The quitting is seen at the wait after the step in progress.
        QTest::newRow("quit") << 3.0 << "quit"
                              << QStringList{ramp[0], ramp[1], ramp[2], "400000000000000000"} << 1.0
                              << int(RunIdle);
        QTest::newRow("esc") << 3.0 << "esc" << QStringList{ramp[0], ramp[1], "'"} << 1.0
                             << int(RunIdle);
    }
    void SoftStart()
    {
        QFETCH(double, dblSeconds);
        QFETCH(QString, strEvent);
        QFETCH(QStringList, wire);
        QFETCH(double, dblStep);
        QFETCH(int, intState);
        Fixture f;
        f.st.protection.dblSoftStart = dblSeconds;
        bool blnAbortOpen = false, blnStartLocked = false;
        f.pump.onEvents = [&] {
            if (f.instrument.commands.size() != 2 || !f.st.run.blnHeating)
                return;
            blnAbortOpen = f.view.C(Ctl::cmdMeasStop).blnEnabled;
            blnStartLocked = !f.view.C(Ctl::cmdMeasStart).blnEnabled;
            cmdMeasStart_Click(f.st, f.view, f.pump, f.io); // refused: the ramp is on the stack
            if (strEvent == "abort")
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
            else if (strEvent == "close")
                StopForClose(f.st.run, f.view, f.pump);
            else if (strEvent == "quit")
                f.pump.blnQuitting = true;
            else if (strEvent == "esc")
                cmdEsc_Click(f.st, f.view, f.pump, f.io);
        };
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);

        QStringList got;
        for (const auto& cmd : f.instrument.commands)
            got << QString::fromLatin1(cmd.text);
        for (int n = 0; n < f.instrument.escStates.size(); ++n)
            got << "'";
        QCOMPARE(got, wire);
        QCOMPARE(f.st.run.intRunState, intState);
        QVERIFY(!f.st.run.blnInRun && !f.st.run.blnHeating);
        QVERIFY(f.view.warnings.isEmpty());
        const auto& cmds = f.instrument.commands;
        for (int n = 1; n < cmds.size() && strEvent.isEmpty(); ++n)
            QVERIFY2(std::fabs(cmds[n].dblDone - cmds[n - 1].dblDone - dblStep) < 1e-9,
                     qPrintable(QString::number(cmds[n].dblDone - cmds[n - 1].dblDone)));
        if (cmds.size() > 2) {
            QVERIFY(blnAbortOpen);
            QVERIFY(blnStartLocked);
        }
        if (intState == RunFilamentOn) // the buttons work again
            QVERIFY(f.StartShown("Measure Curve"));
    }

    // The warm-up: the first point waits until the filament has been on that long, counting
    // down in the window; Abort during the wait measures nothing and leaves the tube idle.
    void WarmUp_data()
    {
        QTest::addColumn<double>("dblWarmUp");
        QTest::addColumn<double>("dblStartAfter"); // s between filament on and the run
        QTest::addColumn<bool>("blnAbort");
        QTest::addColumn<double>("dblFirstAt"); // s after filament on, at the earliest
        QTest::newRow("waits") << 5.0 << 0.0 << false << 5.0;
        QTest::newRow("partly warm") << 5.0 << 3.0 << false << 5.0;
        QTest::newRow("warm already") << 5.0 << 10.0 << false << 11.0; // after the settle only
        QTest::newRow("abort in the wait") << 5.0 << 0.0 << true << -1.0;
    }
    void WarmUp()
    {
        QFETCH(double, dblWarmUp);
        QFETCH(double, dblStartAfter);
        QFETCH(bool, blnAbort);
        QFETCH(double, dblFirstAt);
        Fixture f(3, 1, 0);
        f.st.protection.dblWarmUp = dblWarmUp;
        f.view.C(Ctl::lblInProgress).strText = "Measuring!";
        QStringList shown;
        f.pump.onEvents = [&] {
            const QString strText = f.view.C(Ctl::lblInProgress).strText;
            if (shown.isEmpty() || shown.last() != strText)
                shown << strText;
            if (blnAbort && strText == "Wait 3 s" && f.st.run.intRunState == RunMeasuring)
                cmdMeasStop_Click(f.st, f.view, f.pump, f.io);
        };
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
        const double dblOn = f.instrument.commands[0].dblDone;
        f.clock.Advance(dblStartAfter);
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);

        QCOMPARE(f.view.C(Ctl::lblInProgress).strText, QStringLiteral("Measuring!"));
        QVERIFY(f.view.warnings.isEmpty());
        if (blnAbort) {
            QCOMPARE(f.instrument.Codes(), (QStringList{"40", "34", "20"}));
            QCOMPARE(f.Measured(), 0);
            return;
        }
        QCOMPARE(f.Measured(), 4);
        const double dblFirst = f.instrument.commands[2].dblDone - dblOn;
        QVERIFY2(dblFirst >= dblFirstAt && dblFirst < dblFirstAt + 1.1,
                 qPrintable(QString::number(dblFirst)));
        if (dblStartAfter == 0)
            QCOMPARE(shown.mid(0, 5),
                     (QStringList{"Measuring!", "Wait 4 s", "Wait 3 s", "Wait 2 s", "Wait 1 s"}));
        else if (dblStartAfter > dblWarmUp)
            QVERIFY(!shown.join(' ').contains("Wait"));
    }

    // Auto-range: a reading at the converter's top on a low range ticks that range's box,
    // sends the relay command the box now gives, measures the same point again with the same
    // command and stays on the high range; the re-measured point brings no overload note.
    void AutoRange_data()
    {
        QTest::addColumn<bool>("blnAutoRange");
        QTest::addColumn<int>("intField"); // the sense field at 03FF in the second reading
        QTest::addColumn<bool>("blnHighAlready");
        QTest::addColumn<QStringList>("codes");
        const QStringList plain{"40", "34", "10", "10", "10", "10", "20"};
        QTest::newRow("anode") << true << 1 << false
                               << QStringList{"40", "34", "10", "10", "35", "10", "10", "10", "20"};
        QTest::newRow("screen") << true << 3 << false << QStringList{"40", "34", "10", "10", "36",
                                                                     "10", "10", "10", "20"};
        QTest::newRow("off") << false << 1 << false << plain;
        QTest::newRow("high range already")
            << true << 1 << true << QStringList{"40", "35", "10", "10", "10", "10", "20"};
        QTest::newRow("converter's bottom") << true << 0 << false << plain;
    }
    void AutoRange()
    {
        QFETCH(bool, blnAutoRange);
        QFETCH(int, intField);
        QFETCH(bool, blnHighAlready);
        QFETCH(QStringList, codes);
        Fixture f(3, 1, 0);
        f.st.protection.blnAutoRange = blnAutoRange;
        f.st.meas.blnIaHigh = blnHighAlready; // the box ticked, as the window mirrors it
        f.view.C(Ctl::chkIa20mA).blnChecked = blnHighAlready;
        f.instrument.resultOf = [&](int n) {
            QByteArray result = Instrument::Result(n);
            if (n == 1)
                result.replace(intField == 0 ? 2 : 4 * intField - 2, 4,
                               intField == 0 ? "0000" : "03FF");
            return result;
        };
        f.Run();

        QCOMPARE(f.instrument.Codes(), codes);
        const auto& cmds = f.instrument.commands;
        const bool blnAgain = codes.size() > 7;
        if (blnAgain) // the same measure command again, after the relays have settled
            QCOMPARE(cmds[5].text, cmds[3].text);
        if (blnAgain)
            QVERIFY(cmds[5].dblDone - cmds[4].dblDone >= 1.0);
        QCOMPARE(f.Measured(), 4);
        const bool blnIaBox = blnHighAlready || (blnAgain && intField == 1);
        const bool blnIsBox = blnAgain && intField == 3;
        // The box and the state it is read from are ticked together.
        QCOMPARE(f.view.C(Ctl::chkIa20mA).blnChecked, blnIaBox);
        QCOMPARE(f.view.C(Ctl::chkIs5mA).blnChecked, blnIsBox);
        QCOMPARE(f.st.meas.blnIaHigh, blnIaBox);
        QCOMPARE(f.st.meas.blnIsHigh, blnIsBox);
        if (blnAgain) {
            // The row holds the high range's reading of the repeated command; no note.
            const double dblFactor = intField == 1 ? 296.1 / 22.1 : 1.0;
            QVERIFY(std::fabs(f.st.tables.dblMatrix(1, ColIa) - IaOf(0x102) * dblFactor) < 1e-9);
            QVERIFY(f.view.warnings.isEmpty());
        } else {
            QCOMPARE(f.view.warnings.size(), 1); // the overload note
        }
    }

    // What the window changes during a run: the set-up, the range boxes and the protection
    // apply from the next run, and one notice says so however often they change; the delay
    // and the debug box act at once and bring no notice. The run decodes its readings in the
    // ranges its relay command set, whatever the boxes show.
    void ChangesDuringRun_data()
    {
        QTest::addColumn<QString>("strChange");
        // What the notice names; the delay and the debug box bring none of their own, so the
        // Const1 change that follows is named.
        QTest::addColumn<QString>("strNamed");
        QTest::addColumn<QStringList>("codes"); // this run's commands
        QTest::addColumn<QString>("strNextRelais");
        QTest::addColumn<double>("dblNextFactor"); // Ia of the next run / Ia in the low range
        const QStringList plain{"40", "34", "10", "10", "10", "10", "20"};
        QTest::newRow("Ia > 20 mA") << "ia"
                                    << "Ia > 20 mA" << plain << "35" << 296.1 / 22.1;
        QTest::newRow("Is > 5 mA") << "is"
                                   << "Is > 5 mA" << plain << "36" << 1.0;
        QTest::newRow("stop and stepping") << "setup"
                                           << "the set-up" << plain << "34" << 1.0;
        QTest::newRow("log box") << "log"
                                 << "the set-up" << plain << "34" << 1.0;
        QTest::newRow("Pa max") << "pamax"
                                << "the protection" << plain << "34" << 1.0;
        QTest::newRow("delay") << "delay"
                               << "the set-up"
                               << QStringList{"40", "34", "10", "10", "20", "10", "20", "10", "20"}
                               << "34" << 1.0;
        QTest::newRow("debug box") << "debug"
                                   << "the set-up" << plain << "34" << 1.0;
    }
    void ChangesDuringRun()
    {
        QFETCH(QString, strChange);
        QFETCH(QString, strNamed);
        QFETCH(QStringList, codes);
        QFETCH(QString, strNextRelais);
        QFETCH(double, dblNextFactor);
        Fixture f(3, 1, 0);
        const bool blnActsLive = strChange == "delay" || strChange == "debug";
        qsizetype intNoticesAtFirst = -1;
        // As the window does after each change: the state follows the control, then the note.
        f.pump.onEvents = [&] {
            if (f.instrument.intReadings != 2 || f.st.run.intRunState != RunMeasuring ||
                intNoticesAtFirst >= 0)
                return;
            if (strChange == "ia")
                f.st.meas.blnIaHigh = true;
            else if (strChange == "is")
                f.st.meas.blnIsHigh = true;
            else if (strChange == "setup") {
                f.st.setup.dblVar1Stop = 100;
                f.st.setup.dblVar2[0] = -5;
            } else if (strChange == "log")
                f.st.meas.blnLog = true;
            else if (strChange == "pamax")
                f.st.protection.dblPaMax = 0.1; // every point of the run is above it
            else if (strChange == "delay")
                f.st.setup.dblDelay = 2;
            else if (strChange == "debug")
                f.st.meas.blnDebug = true;
            NoteChangeDuringRun(f.st, f.view);
            intNoticesAtFirst = f.view.notices.size();
            f.st.setup.dblConst1 = 150; // a further change: no second notice
            NoteChangeDuringRun(f.st, f.view);
        };
        f.Run();

        QCOMPARE(f.instrument.Codes(), codes);
        QCOMPARE(f.Measured(), 4);
        const QList<double> va{20, 80, 140, 200};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(f.st.tables.dblMatrix(k, ColVa), va[k]);
            QCOMPARE(f.st.tables.dblMatrix(k, ColVs), 200.0);
            QCOMPARE(f.st.tables.dblMatrix(k, ColVg), -1.0);
            QVERIFY(std::fabs(f.st.tables.dblMatrix(k, ColIa) - IaOf(0x100 + k)) < 1e-9);
            QVERIFY(!f.st.tables.rowSense[size_t(k)].blnIaHigh);
        }
        QVERIFY(f.view.warnings.isEmpty());
        const QString strNotice = "Changed during the run: " + strNamed +
                                  ". This run goes on as it started; the change applies from "
                                  "the next run.";
        QCOMPARE(intNoticesAtFirst, blnActsLive ? 0 : 1);
        QCOMPARE(f.view.notices, QStringList{strNotice});
        // The snapshot is what the run used.
        QCOMPARE(f.st.snapshot.setup.dblConst1, 200.0);
        QCOMPARE(f.st.snapshot.meas.blnIaHigh, false);

        // The next run measures with what the window shows.
        const int intFrom = static_cast<int>(f.instrument.commands.size());
        f.view.notices.clear();
        f.st.meas.blnDebug = false;
        f.st.setup.dblDelay = 0;
        cmdMeasStart_Click(f.st, f.view, f.pump, f.io);
        QVERIFY(f.view.notices.isEmpty());
        QCOMPARE(f.instrument.commands[intFrom].text.left(2), strNextRelais.toLatin1());
        QCOMPARE(f.st.tables.dblMatrix(0, ColVs), 150.0);
        const int intReading = f.instrument.intReadings - f.Measured();
        QVERIFY(std::fabs(f.st.tables.dblMatrix(0, ColIa) -
                          IaOf(0x100 + intReading) * dblNextFactor) < 1e-9);
        if (strChange == "setup") {
            QCOMPARE(f.st.tables.dblMatrix(3, ColVa), 100.0);
            QCOMPARE(f.st.tables.dblMatrix(0, ColVg), -5.0);
        }
    }

    // A set-up of 4 curves of 51 points is capped at 200 rows; the run stops at row 200.
    void TwoHundredPointCap()
    {
        Fixture f(50, 4, 0);
        f.Run();
        QVERIFY(f.view.warnings.isEmpty());
        QCOMPARE(f.instrument.Codes().count("10"), 200);
        QCOMPARE(f.Measured(), 200);
        QCOMPARE(f.st.tables.dblMatrix.Curve(200), 0);
        QCOMPARE(f.view.intDrawCount, 200);
        QCOMPARE(f.st.run.intRunState, RunFilamentOn);
    }
};

QTEST_GUILESS_MAIN(TstRunControl)
#include "tst_runcontrol.moc"
