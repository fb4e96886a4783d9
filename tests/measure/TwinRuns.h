#pragma once

#include "FakeClock.h"
#include "FakePump.h"
#include "FakeSerialPort.h"
#include "FakeTimers.h"
#include "FakeView.h"
#include "RunControl.h"
#include "RunSession.h"
#include "ScriptedInstrument.h"

#include <QStringList>
#include <algorithm>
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
        log << QStringLiteral("wait:%1").arg(dblSeconds);
        const double dblEnd = clock.dblNow + dblSeconds;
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
            session.SwitchOnFilament(c.setup, c.meas);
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
