#include "RunControl.h"

#include "CommandString.h"
#include "EchoProtocol.h"
#include "InstrumentCommands.h"
#include "ResultString.h"
#include "Rounding.h"
#include "SweepMatrix.h"

#include <QStringList>

#include <cmath>
#include <functional>

namespace
{

constexpr double RelaisSettleWait = 1.0; // s after the range-relay command
constexpr double DebugPause = 3.0;       // s after each measure command while chkDebug is ticked
constexpr int ResultCurrentChars = 18;   // status and the four current sense fields

// Waits dblSeconds on the monotonic clock, letting window events through and sleeping between
// them, or less when blnStop() holds. The window's wait may return early (a wake-up, an event),
// so the time left is measured again each time round. When the application quits meanwhile the
// run ends at its next check, as after Abort, instead of spinning through its waits.
void WaitSeconds(RunStatus& run, Ui& ui, EventPump& pump, const Clock& clock, double dblSeconds,
                 const std::function<bool()>& blnStop)
{
    const double dblMark = clock.Now();
    for (;;) {
        if (blnStop())
            return;
        const double dblLeft = dblSeconds - (clock.Now() - dblMark);
        if (dblLeft <= 0)
            return;
        if (!pump.WaitEvents(dblLeft, blnStop)) {
            if (run.intRunState == RunMeasuring)
                SetRunState(run, ui, pump, RunFilamentOn);
            return;
        }
    }
}

// "1 point", "3 points".
QString PointsText(int n)
{
    return n == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(n);
}

// The warning at the end of a run with points whose Ia or Is sense reading sat at the
// converter's limit: how many, on which current, and which range box helps. Empty when the
// measured points have none. The status byte is not read: its bits are the instrument's own.
QString OverloadWarning(const TableState& tables)
{
    int intMeasured = 0, intOverloaded = 0;
    int intIaLow = 0, intIaHigh = 0, intIsLow = 0, intIsHigh = 0;
    for (int i = 0; i < MeasMatrix::Rows; ++i) {
        if (tables.dblMatrix.Curve(i) <= 0)
            continue; // pending or beyond the table: nothing was measured there
        ++intMeasured;
        const RowSense& sense = tables.rowSense[static_cast<size_t>(i)];
        intOverloaded += sense.blnIaAtLimit || sense.blnIsAtLimit;
        if (sense.blnIaAtLimit)
            ++(sense.blnIaHigh ? intIaHigh : intIaLow);
        if (sense.blnIsAtLimit)
            ++(sense.blnIsHigh ? intIsHigh : intIsLow);
    }
    if (intOverloaded == 0)
        return {};

    QStringList strLines;
    strLines << QStringLiteral("Overload at %1 of %2 measured %3: a current's reading sat at the "
                               "limit of the converter, where a larger current reads the same.")
                    .arg(intOverloaded)
                    .arg(intMeasured)
                    .arg(intMeasured == 1 ? QStringLiteral("point") : QStringLiteral("points"));
    const auto Advise = [&strLines](const QString& strCurrent, const QString& strBox,
                                    const QString& strWhat, int intLow, int intHigh) {
        if (intLow > 0)
            strLines << QStringLiteral("%1 at %2: tick \"%3\" and measure again.")
                            .arg(strCurrent, PointsText(intLow), strBox);
        if (intHigh > 0)
            strLines << QStringLiteral("%1 at %2: the %3 exceeds even the high range (\"%4\" is "
                                       "ticked).")
                            .arg(strCurrent, PointsText(intHigh), strWhat, strBox);
    };
    Advise(QStringLiteral("Ia"), QStringLiteral("Ia > 20 mA"), QStringLiteral("anode current"),
           intIaLow, intIaHigh);
    Advise(QStringLiteral("Is"), QStringLiteral("Is > 5 mA"), QStringLiteral("screen-grid current"),
           intIsLow, intIsHigh);
    return strLines.join(QLatin1Char('\n'));
}

// blnInRun for the time the point loop is on the stack. On the way out the button rules are
// applied again for the state the run ends in.
class RunOnStack
{
public:
    RunOnStack(RunStatus& run, Ui& ui, EventPump& pump) : run(run), ui(ui), pump(pump)
    {
        run.blnInRun = true;
    }
    ~RunOnStack()
    {
        run.blnInRun = false;
        SetRunState(run, ui, pump,
                    run.intRunState == RunMeasuring ? RunFilamentOn
                                                    : static_cast<RunState>(run.intRunState));
    }
    RunOnStack(const RunOnStack&) = delete;
    RunOnStack& operator=(const RunOnStack&) = delete;

private:
    RunStatus& run;
    Ui& ui;
    EventPump& pump;
};

} // namespace

bool InstrumentFree(const RunStatus& run, const LinkIo& io, InstrumentUse use)
{
    if (io.blnExchange)
        return false;
    return use == InstrumentUse::Escape || !run.blnInRun;
}

void SetRunState(RunStatus& run, Ui& ui, EventPump& pump, RunState state)
{
    run.intRunState = state;
    switch (state) {
    case RunIdle:
    case RunFilamentOn:
        ui.SetText(Ctl::cmdMeasStart, state == RunIdle ? QStringLiteral("Turn on Filament")
                                                       : QStringLiteral("Measure Curve"));
        ui.SetVisible(Ctl::cmdMeasStart, true);
        ui.SetEnabled(Ctl::cmdMeasStart, !run.blnInRun);
        ui.SetEnabled(Ctl::cmdMeasStop, !run.blnInRun);
        ui.SetVisible(Ctl::lblInProgress, false);
        break;
    case RunMeasuring:
        ui.SetText(Ctl::cmdMeasStart, QStringLiteral("In Progress"));
        ui.SetEnabled(Ctl::cmdMeasStart, false);
        ui.SetVisible(Ctl::cmdMeasStart, false);
        ui.SetEnabled(Ctl::cmdMeasStop, true);
        ui.SetVisible(Ctl::lblInProgress, true);
        break;
    }
    pump.WakeWaits();
}

void cmdMeasStart_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Command))
        return;
    switch (st.run.intRunState) {
    case RunIdle:
        // A filament command that cannot be sent leaves the filament as it was.
        if (!OpenPort(ui, io))
            return;
        BackInStep(io);
        SetRunState(st.run, ui, pump, RunFilamentOn);
        TurnOnFilament(st, ui, io);
        break;
    case RunFilamentOn:
        BackInStep(io);
        SetRunState(st.run, ui, pump, RunMeasuring);
        DoMeasurement(st, ui, pump, io);
        break;
    default:
        break; // RunMeasuring: the button is hidden
    }
}

void cmdMeasStop_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    switch (st.run.intRunState) {
    case RunMeasuring:
        SetRunState(st.run, ui, pump, RunFilamentOn);
        break;
    case RunFilamentOn:
        if (!InstrumentFree(st.run, io, InstrumentUse::Command))
            return;
        if (!OpenPort(ui, io))
            return;
        BackInStep(io);
        SetRunState(st.run, ui, pump, RunIdle);
        TurnOffFilament(ui, io);
        break;
    default:
        break; // RunIdle: nothing to stop
    }
}

void cmdEsc_Click(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Escape))
        return;
    BackInStep(io);
    SndEsc(ui, io);
    SetRunState(st.run, ui, pump, RunIdle);
}

void DoMeasurement(AppState& st, Ui& ui, EventPump& pump, LinkIo& io)
{
    const RunOnStack onStack(st.run, ui, pump);
    const auto blnNotMeasuring = [&st] { return st.run.intRunState != RunMeasuring; };

    ComposeMatrix(st.setup, st.tables, ui);
    // A port that cannot be opened ends the run before its first point, with the open warning
    // alone.
    if (!OpenPort(ui, io))
        return;
    SetRelais(st.tables, st.run, ui, io);
    WaitSeconds(st.run, ui, pump, io.clock, RelaisSettleWait, [] { return false; });

    bool blnFault = false;
    QString strCommandString;
    QString strResultString;
    for (int i = 0; i < MeasMatrix::Rows; ++i) {
        if (st.tables.dblMatrix.Curve(i) == 0)
            break; // end of the table; row 200 always ends it
        if (blnFault || blnNotMeasuring())
            break;
        pump.ProcessEvents();

        const double dblDelay = Int(st.setup.dblDelay);
        if (dblDelay > 0) {
            ComposeMeasString(st, ui, i, strCommandString, CmdSetVoltages);
            SndString(ui, io, strCommandString, blnFault);
            WaitSeconds(st.run, ui, pump, io.clock, dblDelay,
                        blnNotMeasuring); // even after a failed send
        }
        if (blnFault)
            continue; // the fault ends the loop at the next pass

        ComposeMeasString(st, ui, i, strCommandString, CmdMeasure);
        SndString(ui, io, strCommandString, blnFault);
        if (ui.IsChecked(Ctl::chkDebug))
            WaitSeconds(st.run, ui, pump, io.clock, DebugPause,
                        blnNotMeasuring); // even after a failed send
        if (blnFault)
            continue;

        RecString(ui, io, strResultString, blnFault);
        // The row counts as measured once the four current sense fields (characters 1 to 18)
        // have arrived, even if the rest of the result was cut. A result cut before that would
        // give currents made up of missing digits: that row stays pending, so neither the plot
        // nor the data file takes it for a measured point. The panel shows what came either way.
        if (!blnFault || strResultString.size() >= ResultCurrentChars)
            st.tables.dblMatrix(i, ColCurve) = std::fabs(st.tables.dblMatrix(i, ColCurve));
        DeComposeString(st.tables, ui, i, strResultString);
        ui.DrawPicture();
    }

    if (blnFault)
        ui.ShowWarning(
            QStringLiteral("The measurement was aborted due to a communication problem with the "
                           "Orvalo"));
    // One warning for the whole run, after the points are in, whatever ended it.
    const QString strOverload = OverloadWarning(st.tables);
    if (!strOverload.isEmpty())
        ui.ShowWarning(strOverload);
}
