#include "RunControl.h"

#include "CommandString.h"
#include "Decimals.h"
#include "EchoProtocol.h"
#include "InstrumentCommands.h"
#include "MeasBoxes.h"
#include "NumberText.h"
#include "PointPanel.h"
#include "Protection.h"
#include "Rounding.h"
#include "RunNotes.h"
#include "RunSnapshot.h"
#include "RunWarnings.h"
#include "SweepMatrix.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr int CommandChars = 18;

// Waits dblSeconds on the monotonic clock, letting window events through and sleeping between
// them, or less when blnStop() holds. The window's wait may return early (a wake-up, an event),
// so the time left is measured again each time round. When the application quits meanwhile the
// run ends at its next check, as after Abort, instead of spinning through its waits; then false.
bool WaitSeconds(RunStatus& run, MainView& view, EventPump& pump, const Clock& clock,
                 double dblSeconds, const std::function<bool()>& blnStop)
{
    const double dblMark = clock.Now();
    for (;;) {
        if (blnStop())
            return true;
        const double dblLeft = dblSeconds - (clock.Now() - dblMark);
        if (dblLeft <= 0)
            return true;
        if (!pump.WaitEvents(dblLeft, blnStop)) {
            StopForClose(run, view, pump);
            return false;
        }
    }
}

// The window as the point loop and the idle see it: all passes through but the warnings, which
// wait, so that after a fault the tube is left idle before a box waits for an answer.
class HeldWarnings final : public MainView
{
public:
    explicit HeldWarnings(MainView& view) : view(view) {}
    HeldWarnings(const HeldWarnings&) = delete;
    HeldWarnings& operator=(const HeldWarnings&) = delete;

    void ShowWarning(const QString& strMessage) override { strWarnings << strMessage; }
    void ShowNotice(const QString& strMessage) override { view.ShowNotice(strMessage); }
    QString Text(Ctl ctl) const override { return view.Text(ctl); }
    void SetText(Ctl ctl, const QString& strText) override { view.SetText(ctl, strText); }
    bool IsVisible(Ctl ctl) const override { return view.IsVisible(ctl); }
    void SetVisible(Ctl ctl, bool blnVisible) override { view.SetVisible(ctl, blnVisible); }
    void SetEnabled(Ctl ctl, bool blnEnabled) override { view.SetEnabled(ctl, blnEnabled); }
    void SetChecked(Ctl ctl, bool blnChecked) override { view.SetChecked(ctl, blnChecked); }
    int ListIndex(Ctl ctl) const override { return view.ListIndex(ctl); }
    void RepaintNow(Ctl ctl) override { view.RepaintNow(ctl); }
    void CatchUpRepaints() override { view.CatchUpRepaints(); }
    double SecondsToRepaint() const override { return view.SecondsToRepaint(); }
    void RedrawPlot() override { view.RedrawPlot(); }
    QString AskSaveFileName(const QString& strFolder, const QString& strFilter) override
    {
        return view.AskSaveFileName(strFolder, strFilter);
    }

    // The warnings held so far, in their order; none is held any more.
    QStringList Take()
    {
        QStringList strTaken;
        strTaken.swap(strWarnings);
        return strTaken;
    }
    // Shows them.
    void Release()
    {
        for (const QString& strWarning : Take())
            view.ShowWarning(strWarning);
    }

private:
    MainView& view;
    QStringList strWarnings;
};

// The set-points of the last point command that went out whole: where the tube may still be
// when the idle does not go through.
struct AppliedPoint {
    bool blnAny = false;
    double dblVa = 0, dblVs = 0, dblVg = 0;
};

// blnInRun (and blnHeating for the soft start) for the time the point loop or the soft start
// is on the stack; the escape character counts from their start. On the way out the button
// rules are applied again for the state they end in.
class RunOnStack
{
public:
    RunOnStack(RunStatus& run, MainView& view, EventPump& pump, bool blnHeating = false)
        : run(run), view(view), pump(pump)
    {
        run.blnInRun = true;
        run.blnHeating = blnHeating;
        run.blnEscaped = false;
        if (blnHeating)
            SetRunState(run, view, pump, static_cast<RunState>(run.intRunState));
    }
    ~RunOnStack()
    {
        run.blnInRun = false;
        run.blnHeating = false;
        SetRunState(run, view, pump,
                    run.intRunState == RunMeasuring ? RunFilamentOn
                                                    : static_cast<RunState>(run.intRunState));
    }
    RunOnStack(const RunOnStack&) = delete;
    RunOnStack& operator=(const RunOnStack&) = delete;

private:
    RunStatus& run;
    MainView& view;
    EventPump& pump;
};

} // namespace

bool InstrumentFree(const RunStatus& run, const LinkIo& io, InstrumentUse use)
{
    if (io.blnExchange)
        return false;
    switch (use) {
    case InstrumentUse::Command:
        return !run.blnInRun;
    case InstrumentUse::Escape:
        return true;
    case InstrumentUse::OwnCommand:
        return !run.blnEscaped;
    }
    return false;
}

void ApplyRunButtons(const RunStatus& run, MainView& view)
{
    switch (run.intRunState) {
    case RunIdle:
    case RunFilamentOn:
        view.SetText(Ctl::cmdMeasStart, run.intRunState == RunIdle
                                            ? QStringLiteral("Turn on Filament")
                                            : QStringLiteral("Measure Curve"));
        view.SetVisible(Ctl::cmdMeasStart, true);
        view.SetEnabled(Ctl::cmdMeasStart, !run.blnInRun);
        // During the soft start Abort switches the filament off, through the ramp.
        view.SetEnabled(Ctl::cmdMeasStop,
                        !run.blnInRun || (run.blnHeating && run.intRunState == RunFilamentOn));
        view.SetVisible(Ctl::lblInProgress, false);
        break;
    case RunMeasuring:
        view.SetText(Ctl::cmdMeasStart, QStringLiteral("In Progress"));
        view.SetEnabled(Ctl::cmdMeasStart, false);
        view.SetVisible(Ctl::cmdMeasStart, false);
        view.SetEnabled(Ctl::cmdMeasStop, true);
        view.SetVisible(Ctl::lblInProgress, true);
        break;
    }
}

void SetRunState(RunStatus& run, MainView& view, EventPump& pump, RunState state)
{
    run.intRunState = state;
    ApplyRunButtons(run, view);
    pump.WakeWaits();
}

void cmdMeasStart_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Command))
        return;
    switch (st.run.intRunState) {
    case RunIdle:
        // A filament command that cannot be sent leaves the filament as it was.
        if (!OpenPort(view, io))
            return;
        BackInStep(io);
        SetRunState(st.run, view, pump, RunFilamentOn);
        SwitchOnFilament(st, view, pump, io);
        break;
    case RunFilamentOn:
        BackInStep(io);
        SetRunState(st.run, view, pump, RunMeasuring);
        DoMeasurement(st, view, pump, io);
        break;
    default:
        break; // RunMeasuring: the button is hidden
    }
}

void cmdMeasStop_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    switch (st.run.intRunState) {
    case RunMeasuring:
        SetRunState(st.run, view, pump, RunFilamentOn);
        break;
    case RunFilamentOn:
        if (st.run.blnHeating) {
            // The soft start on the stack switches the filament off when it sees the state.
            SetRunState(st.run, view, pump, RunIdle);
            return;
        }
        if (!InstrumentFree(st.run, io, InstrumentUse::Command))
            return;
        if (!OpenPort(view, io))
            return;
        BackInStep(io);
        SetRunState(st.run, view, pump, RunIdle);
        st.run.blnFilamentUnsure = !TurnOffFilament(view, io);
        break;
    default:
        break; // RunIdle: nothing to stop
    }
}

void cmdEsc_Click(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Escape))
        return;
    BackInStep(io);
    SndEsc(view, io);
    st.run.blnEscaped = true;
    st.run.blnFilamentUnsure = false; // esc switches everything off
    SetRunState(st.run, view, pump, RunIdle);
}

void StopForClose(RunStatus& run, MainView& view, EventPump& pump)
{
    if (run.intRunState == RunMeasuring)
        SetRunState(run, view, pump, RunFilamentOn);
    else if (run.blnHeating && run.intRunState == RunFilamentOn)
        SetRunState(run, view, pump, RunIdle);
}

void SwitchOnFilament(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    if (!(st.protection.dblSoftStart > 0)) {
        TurnOnFilament(st, view, io);
        return;
    }
    if (!OpenPort(view, io))
        return;
    ComposeMatrix(st.setup, st.meas, st.tables);
    const long long intCode = VfCode(st.tables.dblMatrix(0, ColVf));
    const std::vector<long long> codes = SoftStartCodes(intCode, st.protection.dblSoftStart);
    const double dblStep = SoftStartStep(intCode, st.protection.dblSoftStart);
    if (codes.size() < 2) {
        TurnOnFilament(st, view, io); // nothing to ramp: the filament stays off or is at its code
        return;
    }

    const RunOnStack onStack(st.run, view, pump, true);
    const auto blnStopped = [&st] { return st.run.intRunState != RunFilamentOn; };
    bool blnFault = false;
    // Every step but the last, then the wait before the filament command itself.
    for (size_t k = 0; k + 1 < codes.size(); ++k) {
        if (blnStopped() || !InstrumentFree(st.run, io, InstrumentUse::OwnCommand))
            break;
        SendFilamentStep(view, io, codes[k], blnFault);
        if (blnFault)
            break;
        WaitSeconds(st.run, view, pump, io.clock, dblStep, blnStopped);
    }
    if (!InstrumentFree(st.run, io, InstrumentUse::OwnCommand))
        return; // esc: the instrument has switched everything off itself
    if (blnFault) {
        view.ShowWarning(WarnFilamentNotOn);
        return;
    }
    if (blnStopped()) {
        st.run.blnFilamentUnsure = !TurnOffFilament(view, io); // Abort or closing in the ramp
        return;
    }
    TurnOnFilament(st, view, io);
}

namespace
{

// The first point waits until the filament has been on for the warm-up time; the label of
// the run counts the seconds down. Abort, esc and closing end the wait at once.
void WaitForWarmUp(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    const auto blnNotMeasuring = [&st] { return st.run.intRunState != RunMeasuring; };
    QString strCaption;
    bool blnShown = false;
    for (;;) {
        const double dblLeft =
            WarmUpLeft(st.snapshot.protection, st.run.dblFilamentAt, io.clock.Now());
        if (!(dblLeft > 0) || blnNotMeasuring())
            break;
        if (!blnShown)
            strCaption = view.Text(Ctl::lblInProgress);
        blnShown = true;
        const double dblShown = std::ceil(dblLeft);
        view.SetText(Ctl::lblInProgress, QStringLiteral("Wait %1 s").arg(dblShown));
        view.RepaintNow(Ctl::lblInProgress);
        // Until the countdown's next whole second.
        WaitSeconds(st.run, view, pump, io.clock, dblLeft - (dblShown - 1), blnNotMeasuring);
    }
    if (blnShown)
        view.SetText(Ctl::lblInProgress, strCaption);
}

// A reading at the converter's top on a low range, with auto-range on: the run's range and
// the range's box are switched to high together, the relay command they give goes out, and
// after the relays have settled the point is measured again with the same command into the
// same row. False when esc came meanwhile (nothing more may be sent).
bool MeasureInHighRange(AppState& st, MainView& view, EventPump& pump, LinkIo& io, int i,
                        bool& blnFault)
{
    bool blnIa = false, blnIs = false;
    if (!NeedsHighRange(st.snapshot.protection, st.tables.rowSense[static_cast<size_t>(i)], blnIa,
                        blnIs))
        return true;
    if (blnIa) {
        st.snapshot.meas.blnIaHigh = true;
        SetMeasBox(st.meas, view, Ctl::chkIa20mA, true);
    }
    if (blnIs) {
        st.snapshot.meas.blnIsHigh = true;
        SetMeasBox(st.meas, view, Ctl::chkIs5mA, true);
    }
    SendRelais(st.snapshot.meas, st.run, view, io, blnFault);
    WaitSeconds(st.run, view, pump, io.clock, RelaisSettleWait,
                [&st] { return st.run.blnEscaped; });
    if (!InstrumentFree(st.run, io, InstrumentUse::OwnCommand))
        return false;
    QString strCommandString, strResultString;
    ComposeMeasString(st, view, i, strCommandString, CmdMeasure);
    SndString(view, io, strCommandString, blnFault);
    if (blnFault)
        return true;
    RecString(view, io, strResultString, blnFault);
    // As for the first reading: a result cut before its current fields leaves the row pending.
    if (blnFault && strResultString.size() < ResultCurrentChars)
        st.tables.dblMatrix(i, ColCurve) = -std::fabs(st.tables.dblMatrix(i, ColCurve));
    DeComposeString(st.snapshot.meas, st.tables, view, i, strResultString);
    return true;
}

// A measured point beyond Pa max, Pg2 max or Ia max, or whose reading sat at the converter's top
// with such a limit set (after auto-range had its try): the rest of its curve is taken out of the
// table, so the next point is the next curve's first.
void CutCurveAtLimit(AppState& st, int i, std::vector<CurveCut>& cuts)
{
    const MeasMatrix& m = st.tables.dblMatrix;
    if (m.Curve(i) <= 0)
        return;
    const RowSense& sense = st.tables.rowSense[static_cast<size_t>(i)];
    const LimitHit hit = JudgePoint(st.snapshot.protection, m(i, ColVa), m(i, ColVs), m(i, ColIa),
                                    m(i, ColIs), sense);
    if (hit == LimitHit::None)
        return;
    const CurveCut cut{m.Curve(i),
                       0,
                       hit,
                       m(i, ColVa),
                       PointWatts(m(i, ColVa), m(i, ColVs), m(i, ColIa), m(i, ColIs)),
                       m(i, ColIa),
                       ScreenWatts(m(i, ColVs), m(i, ColIs)),
                       sense.blnIaAtTop || sense.blnIsAtTop};
    const int intSkipped = LeaveOutRestOfCurve(st.tables, i);
    if (intSkipped > 0) {
        cuts.push_back(cut);
        cuts.back().intSkipped = intSkipped;
    }
}

// After a fault the line must be quiet for ResyncWait, so that the instrument drops a command
// that was broken off: what arrives meanwhile is dropped and the wait starts again, for at most
// SilenceLongest. False when esc came meanwhile (nothing more may be sent).
bool WaitForSilence(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    const auto blnEscaped = [&st] { return st.run.blnEscaped; };
    const double dblStart = io.clock.Now();
    for (;;) {
        if (io.port.IsOpen())
            io.port.DiscardInput();
        const bool blnWaited = WaitSeconds(st.run, view, pump, io.clock, ResyncWait, blnEscaped);
        if (!InstrumentFree(st.run, io, InstrumentUse::OwnCommand))
            return false;
        if (!blnWaited || !io.port.IsOpen() || io.port.InBufferCount() == 0 ||
            io.clock.Now() - dblStart >= SilenceLongest)
            break;
    }
    if (io.port.IsOpen())
        io.port.DiscardInput();
    io.blnOutOfStep = false;
    return true;
}

// The idle every run ends with, unless it is switched off or esc switched the instrument off;
// after a fault once the line is quiet, whatever the fault was. Returns the warnings to show
// when it did not go through: one that names the voltages the tube may still be at.
QStringList LeaveTubeIdle(AppState& st, MainView& view, EventPump& pump, LinkIo& io, bool blnFault,
                          const AppliedPoint& last)
{
    if (!st.snapshot.protection.blnSafeIdle ||
        !InstrumentFree(st.run, io, InstrumentUse::OwnCommand))
        return {};
    if (blnFault && !WaitForSilence(st, view, pump, io))
        return {};
    // The link's own warning would repeat what the fault's said: the idle's warning stands
    // for both.
    HeldWarnings idle(view);
    if (SendIdle(st.run, idle, io))
        return {};
    if (!last.blnAny) {
        const QStringList strHeld = idle.Take();
        return strHeld.isEmpty() ? strHeld : QStringList{strHeld.last()};
    }
    return {IdleNotTakenText(last.dblVa, last.dblVs, last.dblVg)};
}

} // namespace

void DoMeasurement(AppState& st, MainView& view, EventPump& pump, LinkIo& io)
{
    const RunOnStack onStack(st.run, view, pump);
    const auto blnNotMeasuring = [&st] { return st.run.intRunState != RunMeasuring; };
    // After esc the instrument is off and nothing more goes to it; Abort lets the point in
    // progress finish, but starts no new one.
    const auto blnEscaped = [&st, &io] {
        return !InstrumentFree(st.run, io, InstrumentUse::OwnCommand);
    };

    // The run measures with what is set now; what changes during it applies from the next run.
    TakeRunSnapshot(st);
    ComposeMatrix(st.snapshot.setup, st.snapshot.meas, st.tables);
    // A port that cannot be opened ends the run before its first point, with the open warning
    // alone.
    if (!OpenPort(view, io))
        return;
    SetRelais(st.snapshot.meas, st.tables, st.run, view, io);
    WaitSeconds(st.run, view, pump, io.clock, RelaisSettleWait, [] { return false; });
    WaitForWarmUp(st, view, pump, io);

    // The warnings of the points wait until the tube is idle.
    HeldWarnings held(view);
    AppliedPoint last;
    const auto NoteApplied = [&](int i) {
        if (io.intSent == CommandChars)
            last = {true, st.tables.dblMatrix(i, ColVa), st.tables.dblMatrix(i, ColVs),
                    st.tables.dblMatrix(i, ColVg)};
    };
    bool blnFault = false;
    std::vector<CurveCut> cuts;
    QString strCommandString;
    QString strResultString;
    for (int i = 0; i < MeasMatrix::Rows; ++i) {
        if (st.tables.dblMatrix.Curve(i) == 0)
            break; // end of the table; row 200 always ends it
        if (blnFault || blnNotMeasuring())
            break;
        pump.ProcessEvents();
        if (blnNotMeasuring())
            break; // Abort or esc before the point started

        const double dblDelay = Int(st.setup.dblDelay);
        if (dblDelay > 0) {
            ComposeMeasString(st, held, i, strCommandString, CmdSetVoltages);
            SndString(held, io, strCommandString, blnFault);
            NoteApplied(i);
            WaitSeconds(st.run, view, pump, io.clock, dblDelay,
                        blnNotMeasuring); // even after a failed send
            if (blnEscaped())
                break;
        }
        if (blnFault)
            continue; // the fault ends the loop at the next pass

        ComposeMeasString(st, held, i, strCommandString, CmdMeasure);
        SndString(held, io, strCommandString, blnFault);
        NoteApplied(i);
        if (st.meas.blnDebug)
            WaitSeconds(st.run, view, pump, io.clock, DebugPause,
                        blnNotMeasuring); // even after a failed send
        if (blnEscaped())
            break; // the instrument was switched off: no reading comes
        if (blnFault)
            continue;

        RecString(held, io, strResultString, blnFault);
        // The row counts as measured once the four current sense fields (characters 1 to 18)
        // have arrived, even if the rest of the result was cut. A result cut before that would
        // give currents made up of missing digits: that row stays pending, so neither the plot
        // nor the data file takes it for a measured point. The panel shows what came either way.
        if (!blnFault || strResultString.size() >= ResultCurrentChars)
            st.tables.dblMatrix(i, ColCurve) = std::fabs(st.tables.dblMatrix(i, ColCurve));
        DeComposeString(st.snapshot.meas, st.tables, held, i, strResultString);
        if (!blnFault && !MeasureInHighRange(st, held, pump, io, i, blnFault))
            break;
        view.RedrawPlot();
        CutCurveAtLimit(st, i, cuts);
    }

    // The tube idle first, then what went wrong, then whether the idle went through.
    const QStringList strIdleWarnings = LeaveTubeIdle(st, view, pump, io, blnFault, last);
    held.Release();
    if (blnFault)
        view.ShowWarning(WarnRunAborted);
    for (const QString& strWarning : strIdleWarnings)
        view.ShowWarning(strWarning);
    // One note for the whole run, after the points are in, whatever ended it.
    const QString strNote = RunEndNote(st.tables, st.snapshot.protection, cuts);
    if (!strNote.isEmpty())
        view.ShowWarning(strNote);
}
