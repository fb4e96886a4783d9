#pragma once

#include "BiasRun.h"
#include "FakeClock.h"
#include "FakePump.h"
#include "FakeSerialPort.h"
#include "FakeTimers.h"
#include "FakeView.h"
#include "RunControl.h"
#include "RunSession.h"
#include "ScriptedInstrument.h"
#include "SimInstrument.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

// One run, the same for the blocking run control and for the run session: the set-up and what
// the instrument does, the filament switched on first and the run started dblStartAfter later.
struct TwinCase {
    SetupState setup;
    MeasOptions meas;
    ProtectionState protection;
    double dblStartAfter = 0;
    ScriptedInstrument::Fault fault = ScriptedInstrument::None;
    int intFaultCommand = -1;
    int intFaultChar = 0;
    int intCutAfter = 10;
    QString strRefuse; // the port refuses to open with this reason
    std::function<QByteArray(int)> resultOf;
};

// What a run left: on the wire, in the table, in the warnings.
struct TwinOutcome {
    QList<ScriptedInstrument::Byte> bytes;
    QList<ScriptedInstrument::Command> commands;
    TableState tables;
    QStringList warnings; // the run's note last, when it has one
    int intState = -1;
    bool blnFilamentUnsure = false;
};

// Waits that pass on the fake clock in steps, processing events at every step and ending at
// once when the stop condition holds, as the window's sleeping wait does.
class SteppingPump : public FakePump
{
public:
    explicit SteppingPump(FakeClock& clock) : clock(clock) {}
    FakeClock& clock;
    double dblStep = 0.25;

    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        const double dblEnd = clock.dblNow + dblSeconds;
        // A wait below the clock's resolution, as the rest of a wait measured again: the
        // window's wait lasts a millisecond at least; one step of the clock is enough here.
        if (dblSeconds > 0 && dblEnd == clock.dblNow) {
            clock.dblNow = std::nextafter(clock.dblNow, dblEnd + 1);
            return true;
        }
        while (!blnStop() && clock.dblNow < dblEnd) {
            if (onEvents)
                onEvents();
            if (blnStop())
                break;
            clock.Advance(std::min(dblStep, dblEnd - clock.dblNow));
        }
        return true;
    }
};

inline const ComDevices TwinDevices{"/dev/com1", "/dev/com2", "/dev/com3", "/dev/com4"};

inline void ScriptInstrument(ScriptedInstrument& instrument, const TwinCase& c)
{
    instrument.fault = c.fault;
    instrument.intFaultCommand = c.intFaultCommand;
    instrument.intFaultChar = c.intFaultChar;
    instrument.intCutAfter = c.intCutAfter;
    instrument.resultOf = c.resultOf;
}

// Through the blocking run control, as the window drives it today.
inline TwinOutcome RunBlocking(const TwinCase& c)
{
    FakeClock clock;
    FakeSerialPort port{clock};
    port.strRefuse = c.strRefuse;
    LinkIo io{port, clock, TwinDevices};
    FakeView view;
    view.C(Ctl::cboComNumber).intIndex = 0;
    SteppingPump pump{clock};
    AppState st;
    st.setup = c.setup;
    st.meas = c.meas;
    st.protection = c.protection;
    ScriptedInstrument instrument{port, clock};
    ScriptInstrument(instrument, c);
    cmdMeasStart_Click(st, view, pump, io);
    clock.Advance(c.dblStartAfter);
    cmdMeasStart_Click(st, view, pump, io);
    return {instrument.bytes, instrument.commands, st.tables,
            view.warnings,    st.run.intRunState,  st.run.blnFilamentUnsure};
}

// The run session's listener without boxes: every warning answered at once, the note kept.
struct HeadlessListener {
    QStringList warnings;
    QStringList notes;
    int intEnded = 0;
    bool blnAnswer = true; // false: the warnings wait, as boxes left open
    void Attach(RunSession& session)
    {
        QObject::connect(&session, &RunSession::Warning, &session,
                         [this, &session](const QString& strMessage) {
                             warnings << strMessage;
                             if (blnAnswer)
                                 session.AnswerWarning();
                         });
        QObject::connect(&session, &RunSession::RunEnded, &session, [this](const QString& strNote) {
            ++intEnded;
            notes << strNote;
            if (!strNote.isEmpty())
                warnings << strNote;
        });
    }
};

// The session over the same port and clock, on the fake event loop.
struct SessionRig {
    FakeClock clock;
    FakeSerialPort port{clock};
    FakeTimers loop{clock};
    RunSession session{port, loop, clock};
    ScriptedInstrument instrument{port, clock};
    HeadlessListener listener;

    SessionRig()
    {
        port.post = [this](std::function<void()> fn) { loop.Post(std::move(fn)); };
        session.SelectPort(TwinDevices, 0);
        listener.Attach(session);
    }
    // The start button: the filament on from idle, a run once it is on; then until the session
    // rests.
    void Click(const TwinCase& c)
    {
        if (session.State() == RunIdle)
            session.SwitchOnFilament(c.setup, c.meas, c.protection);
        else
            session.StartRun(SnapshotOf(c));
        loop.Run();
    }
    static RunSnapshot SnapshotOf(const TwinCase& c)
    {
        RunSnapshot s;
        s.blnTaken = true;
        s.setup = c.setup;
        s.meas = c.meas;
        s.protection = c.protection;
        return s;
    }
};

inline TwinOutcome RunSessionCase(const TwinCase& c)
{
    SessionRig rig;
    rig.port.strRefuse = c.strRefuse;
    ScriptInstrument(rig.instrument, c);
    rig.session.SetLiveOptions(c.setup.dblDelay, c.meas.blnDebug);
    rig.Click(c);
    rig.clock.Advance(c.dblStartAfter);
    rig.Click(c);
    return {rig.instrument.bytes,  rig.instrument.commands, rig.session.Tables(),
            rig.listener.warnings, rig.session.State(),     rig.session.Status().blnFilamentUnsure};
}

// The bias test on the simulated instrument behind the scripted port, each character taking
// a millisecond; stopped after intStopAfter readings (0: never).
struct BiasCase {
    SimOptions sim;
    BiasSetup setup;
    int intStopAfter = 0;
};

struct BiasOutcome {
    QList<ScriptedInstrument::Byte> bytes;
    QStringList warnings;
    BiasStep step;
    int intReadings = 0;
};

// The simulator answers what the port is sent, keeping each character with its time.
inline void WireSimulator(FakeSerialPort& port, FakeClock& clock, SimInstrument& sim,
                          QList<ScriptedInstrument::Byte>& bytes)
{
    port.onWrite = [&](char c) {
        bytes << ScriptedInstrument::Byte{c, clock.dblNow};
        clock.Advance(0.001);
        port.Feed(QByteArray::fromStdString(sim.Receive(c, clock.dblNow * 1000)));
    };
}

inline BiasOutcome BiasBlocking(const BiasCase& c)
{
    FakeClock clock;
    FakeSerialPort port{clock};
    LinkIo io{port, clock, TwinDevices};
    FakeView view;
    view.C(Ctl::cboComNumber).intIndex = 0;
    SteppingPump pump{clock};
    SimInstrument sim(c.sim);
    BiasOutcome out;
    WireSimulator(port, clock, sim, out.bytes);
    BiasRunHooks hooks;
    hooks.onReading = [&](const BiasTest&, const BiasReading&) { ++out.intReadings; };
    hooks.blnStop = [&] { return c.intStopAfter > 0 && out.intReadings >= c.intStopAfter; };
    out.step = RunBiasTest(c.setup, RunStatus{}, view, io, pump, hooks);
    out.warnings = view.warnings;
    return out;
}

inline BiasOutcome BiasSession(const BiasCase& c)
{
    SessionRig rig;
    SimInstrument sim(c.sim);
    BiasOutcome out;
    // The filament on first, then the test's own characters from the same clock.
    rig.session.SwitchOnFilament(SetupState(), MeasOptions());
    rig.loop.Run();
    rig.clock.dblNow = FakeClock().dblNow;
    WireSimulator(rig.port, rig.clock, sim, out.bytes);
    QObject::connect(&rig.session, &RunSession::BiasProgress,
                     [&](const BiasTest&, const BiasReading&) {
                         if (++out.intReadings == c.intStopAfter)
                             rig.session.StopBiasTest();
                     });
    bool blnEnded = false;
    QObject::connect(&rig.session, &RunSession::BiasEnded, [&](const BiasStep& step) {
        out.step = step;
        blnEnded = true;
    });
    rig.listener.warnings.clear();
    rig.session.StartBiasTest(c.setup);
    rig.loop.Run();
    out.warnings = rig.listener.warnings;
    if (!blnEnded)
        out.step.strWhy = "never ended";
    return out;
}
