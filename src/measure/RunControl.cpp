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
// so the time left is measured again each time round.
void WaitSeconds(Ui& ui, const Clock& clock, double dblSeconds,
                 const std::function<bool()>& blnStop)
{
    const double dblMark = clock.Now();
    for (;;) {
        if (blnStop())
            return;
        const double dblLeft = dblSeconds - (clock.Now() - dblMark);
        if (dblLeft <= 0)
            return;
        ui.WaitEvents(dblLeft, blnStop);
    }
}

QString Points(int n)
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
                            .arg(strCurrent, Points(intLow), strBox);
        if (intHigh > 0)
            strLines << QStringLiteral("%1 at %2: the %3 exceeds even the high range (\"%4\" is "
                                       "ticked).")
                            .arg(strCurrent, Points(intHigh), strWhat, strBox);
    };
    Advise(QStringLiteral("Ia"), QStringLiteral("Ia > 20 mA"), QStringLiteral("anode current"),
           intIaLow, intIaHigh);
    Advise(QStringLiteral("Is"), QStringLiteral("Is > 5 mA"), QStringLiteral("screen-grid current"),
           intIsLow, intIsHigh);
    return strLines.join(QLatin1Char('\n'));
}

// Enables the start and Abort buttons again once the point loop has returned; they were
// disabled when Abort or esc was noticed during the run.
struct InRunGuard {
    AppState& st;
    Ui& ui;
    InRunGuard(AppState& st, Ui& ui) : st(st), ui(ui) { st.run.blnInRun = true; }
    ~InRunGuard()
    {
        st.run.blnInRun = false;
        if (st.run.intRunState != RunMeasuring)
            ui.SetEnabled(Ctl::cmdMeasStart, true);
        ui.SetEnabled(Ctl::cmdMeasStop, true);
    }
};

} // namespace

void SetRunState(AppState& st, Ui& ui, RunState state)
{
    st.run.intRunState = state;
    switch (state) {
    case RunIdle:
    case RunFilamentOn:
        ui.SetText(Ctl::cmdMeasStart, state == RunIdle ? QStringLiteral("Turn on Filament")
                                                       : QStringLiteral("Measure Curve"));
        ui.SetVisible(Ctl::cmdMeasStart, true);
        // While the point loop is still on the stack a new start or a second Abort would
        // address the instrument between the commands of the point in progress: both buttons
        // stay disabled until the loop has returned.
        ui.SetEnabled(Ctl::cmdMeasStart, !st.run.blnInRun);
        if (st.run.blnInRun)
            ui.SetEnabled(Ctl::cmdMeasStop, false);
        ui.SetVisible(Ctl::lblInProgress, false);
        break;
    case RunMeasuring:
        ui.SetText(Ctl::cmdMeasStart, QStringLiteral("In Progress"));
        ui.SetEnabled(Ctl::cmdMeasStart, false);
        ui.SetVisible(Ctl::cmdMeasStart, false);
        ui.SetVisible(Ctl::lblInProgress, true);
        break;
    }
    ui.WakeWaits();
}

void cmdMeasStart_Click(AppState& st, Ui& ui, LinkIo& io)
{
    // A click queued while a run is still on the stack starts nothing.
    if (st.run.blnInRun)
        return;
    switch (st.run.intRunState) {
    case RunIdle:
        SetRunState(st, ui, RunFilamentOn);
        TurnOnFilament(st, ui, io);
        break;
    case RunFilamentOn:
        SetRunState(st, ui, RunMeasuring);
        DoMeasurement(st, ui, io);
        break;
    default:
        break; // RunMeasuring: the button is hidden
    }
}

void cmdMeasStop_Click(AppState& st, Ui& ui, LinkIo& io)
{
    switch (st.run.intRunState) {
    case RunMeasuring:
        SetRunState(st, ui, RunFilamentOn);
        break;
    case RunFilamentOn:
        // A second Abort while the ended run is still completing its point would send the
        // filament-off command between that point's commands: refused until the loop returns.
        if (st.run.blnInRun)
            return;
        SetRunState(st, ui, RunIdle);
        TurnOffFilament(st, ui, io);
        break;
    default:
        break; // RunIdle: nothing to stop
    }
}

void cmdEsc_Click(AppState& st, Ui& ui, LinkIo& io)
{
    SndEsc(ui, io);
    SetRunState(st, ui, RunIdle);
}

void DoMeasurement(AppState& st, Ui& ui, LinkIo& io)
{
    InRunGuard guard(st, ui);
    const auto blnNotMeasuring = [&st] { return st.run.intRunState != RunMeasuring; };

    ComposeMatrix(st, ui);
    SetRelais(st, ui, io);
    WaitSeconds(ui, io.clock, RelaisSettleWait, [] { return false; });

    bool blnFault = false;
    QString strCommandString;
    QString strResultString;
    for (int i = 0; i < MeasMatrix::Rows; ++i) {
        if (st.tables.dblMatrix.Curve(i) == 0)
            break; // end of the table; row 200 always ends it
        if (blnFault || blnNotMeasuring())
            break;
        ui.ProcessEvents();

        const double dblDelay = Int(st.setup.dblDelay);
        if (dblDelay > 0) {
            ComposeMeasString(st, ui, i, strCommandString, CmdSetVoltages);
            SndString(ui, io, strCommandString, blnFault);
            WaitSeconds(ui, io.clock, dblDelay, blnNotMeasuring); // even after a failed send
        }
        if (blnFault)
            continue; // the fault ends the loop at the next pass

        ComposeMeasString(st, ui, i, strCommandString, CmdMeasure);
        SndString(ui, io, strCommandString, blnFault);
        if (ui.IsChecked(Ctl::chkDebug))
            WaitSeconds(ui, io.clock, DebugPause, blnNotMeasuring); // even after a failed send
        if (blnFault)
            continue;

        RecString(ui, io, strResultString, blnFault);
        // The row counts as measured once the four current sense fields (characters 1 to 18)
        // have arrived, even if the rest of the result was cut. A result cut before that would
        // give currents made up of missing digits: that row stays pending, so neither the plot
        // nor the data file takes it for a measured point. The panel shows what came either way.
        if (!blnFault || strResultString.size() >= ResultCurrentChars)
            st.tables.dblMatrix(i, ColCurve) = std::fabs(st.tables.dblMatrix(i, ColCurve));
        DeComposeString(st, ui, i, strResultString);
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
    st.run.blnInRun = false;
    if (st.run.intRunState == RunMeasuring)
        SetRunState(st, ui, RunFilamentOn);
}
