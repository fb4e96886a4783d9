#include "InstrumentCommands.h"

#include "CommandString.h"
#include "Decimals.h"
#include "EchoProtocol.h"
#include "NumberText.h"
#include "PointPanel.h"
#include "RunWarnings.h"
#include "SweepMatrix.h"

namespace
{

const QString ZeroField = QStringLiteral("0000");

void ZeroSetPoint(MainView& view, Ctl value, Ctl integer, Ctl text)
{
    view.SetText(value, QStringLiteral("0"));
    view.SetText(integer, QStringLiteral("0"));
    view.SetText(text, ZeroField);
}

void ZeroAnodeScreenGrid(MainView& view)
{
    ZeroSetPoint(view, Ctl::lblValueVa, Ctl::lblIntegerVa, Ctl::lblStringVa);
    ZeroSetPoint(view, Ctl::lblValueVs, Ctl::lblIntegerVs, Ctl::lblStringVs);
    ZeroSetPoint(view, Ctl::lblValueVg, Ctl::lblIntegerVg, Ctl::lblStringVg);
}

} // namespace

void TurnOnFilament(AppState& st, MainView& view, LinkIo& io)
{
    if (!OpenPort(view, io))
        return; // its own warning says why; nothing was sent, so nothing else is said
    ComposeMatrix(st.setup, st.meas, st.tables);
    ZeroAnodeScreenGrid(view);
    const double dblVf = st.tables.dblMatrix(0, ColVf);
    const long long intCode = VfCode(dblVf);
    const QString strVf = HexText(intCode);
    view.SetText(Ctl::lblValueVf, NumberText(dblVf)); // in full, not cut to two places
    view.SetText(Ctl::lblIntegerVf, IntText(intCode));
    view.SetText(Ctl::lblStringVf, strVf);
    RepaintSetPointBlock(view);

    bool blnFault = false;
    SndString(view, io, CmdFilament + ZeroField + ZeroField + ZeroField + strVf, blnFault);
    st.run.dblFilamentVf = dblVf;
    st.run.dblFilamentAt = io.clock.Now();
    st.run.blnFilamentUnsure = false; // on, or unsure anyway as the run state says it is on
    if (blnFault)
        view.ShowWarning(WarnFilamentNotOn);
}

void SendFilamentStep(MainView& view, LinkIo& io, long long intCode, bool& blnFault)
{
    ZeroAnodeScreenGrid(view);
    // The voltage the code stands for, cut to two places as a point's Vf is shown.
    const double dblVf = FilamentVolts(intCode);
    const QString strVf = HexText(intCode);
    view.SetText(Ctl::lblValueVf, NumberText(Decimals(dblVf, 2)));
    view.SetText(Ctl::lblIntegerVf, IntText(intCode));
    view.SetText(Ctl::lblStringVf, strVf);
    RepaintSetPointBlock(view);
    SndString(view, io, CmdFilament + ZeroField + ZeroField + ZeroField + strVf, blnFault);
}

QString IdleCommand(const RunStatus& run)
{
    return CmdSetVoltages + ZeroField + ZeroField + HexText(VgCode(0.0, run.blnRangeRelais)) +
           HexText(VfCode(run.dblFilamentVf));
}

bool SendIdle(const RunStatus& run, MainView& view, LinkIo& io)
{
    ZeroSetPoint(view, Ctl::lblValueVa, Ctl::lblIntegerVa, Ctl::lblStringVa);
    ZeroSetPoint(view, Ctl::lblValueVs, Ctl::lblIntegerVs, Ctl::lblStringVs);
    const long long intVg = VgCode(0.0, run.blnRangeRelais);
    view.SetText(Ctl::lblValueVg, QStringLiteral("0"));
    view.SetText(Ctl::lblIntegerVg, IntText(intVg));
    view.SetText(Ctl::lblStringVg, HexText(intVg));
    const long long intVf = VfCode(run.dblFilamentVf);
    view.SetText(Ctl::lblValueVf, NumberText(run.dblFilamentVf));
    view.SetText(Ctl::lblIntegerVf, IntText(intVf));
    view.SetText(Ctl::lblStringVf, HexText(intVf));
    RepaintSetPointBlock(view);

    bool blnFault = false;
    SndString(view, io, IdleCommand(run), blnFault);
    if (blnFault)
        view.ShowWarning(WarnNotIdle);
    return !blnFault;
}

bool TurnOffFilament(MainView& view, LinkIo& io)
{
    if (!OpenPort(view, io))
        return false;
    ZeroAnodeScreenGrid(view);
    ZeroSetPoint(view, Ctl::lblValueVf, Ctl::lblIntegerVf, Ctl::lblStringVf);
    RepaintSetPointBlock(view);

    bool blnFault = false;
    SndString(view, io, CmdFilament + ZeroField + ZeroField + ZeroField + ZeroField, blnFault);
    if (blnFault)
        view.ShowWarning(WarnFilamentNotOff);
    return !blnFault;
}

void SetRelais(const MeasOptions& meas, const TableState& tables, RunStatus& run, MainView& view,
               LinkIo& io)
{
    if (!OpenPort(view, io))
        return;
    // The wide grid range is needed as soon as one planned point lies below -15 V; the scan
    // ends at the table's end marker.
    run.blnRangeRelais = false;
    for (int j = 0; j < MeasMatrix::Rows && tables.dblMatrix.Curve(j) != 0; ++j)
        if (NeedsWideGridRange(tables.dblMatrix(j, ColVg)))
            run.blnRangeRelais = true;

    bool blnFault = false;
    SendRelais(meas, run, view, io, blnFault);
}

void SendRelais(const MeasOptions& meas, const RunStatus& run, MainView& view, LinkIo& io,
                bool& blnFault)
{
    const bool blnBefore = blnFault;
    SndString(view, io, RelaisCommand(meas.blnIaHigh, meas.blnIsHigh, run.blnRangeRelais),
              blnFault);
    if (blnFault && !blnBefore)
        view.ShowWarning(WarnRelais);
}
