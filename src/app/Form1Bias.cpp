// "Bias Test…": the dialog, and the test run on the window's instrument.
#include "BiasTestDialog.h"
#include "Form1.h"
#include "InstrumentScale.h"
#include "MeasTypeTable.h"
#include "RunControl.h"
#include "SenseRange.h"

#include <cmath>

namespace
{

// What the window's set-up sets an electrode to; NaN where it is swept.
double SetupValue(const SetupState& setup, SetFrom from)
{
    switch (from) {
    case SetFrom::Const1:
        return setup.dblConst1;
    case SetFrom::Const2:
        return setup.dblConst2;
    case SetFrom::Stepped:
        return setup.intVar2Count > 0 ? setup.dblVar2[0] : std::nan("");
    case SetFrom::Swept:
        break;
    }
    return std::nan("");
}

BiasStep Refused(const char* strWhy)
{
    BiasStep step;
    step.kind = BiasStep::Kind::Failed;
    step.strWhy = strWhy;
    return step;
}

} // namespace

QDialog* Form1::ShowBiasTest()
{
    const MeasTypeRow* row = MeasTypeOf(st.setup.intMeasType);
    const double dblVa = row ? SetupValue(st.setup, row->va) : std::nan("");
    const double dblVf = row ? SetupValue(st.setup, row->vf) : std::nan("");
    // Modal to the window only and without an event loop of its own: the test waits through
    // the window's pump.
    auto* dialog = new BiasTestDialog(
        std::isnan(dblVa) ? 250.0 : dblVa, dblVf,
        [this](const BiasSetup& setup, const BiasRunHooks& hooks) {
            return RunBiasTestHere(setup, hooks);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

BiasStep Form1::RunBiasTestHere(BiasSetup setup, const BiasRunHooks& hooks)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Command) || st.run.blnHeating)
        return Refused("The Orvalo is busy: a run or the filament's soft start is in progress");
    if (st.run.intRunState != RunFilamentOn)
        return Refused("Turn on the filament first and let the tube warm up");
    const MeasTypeRow* row = MeasTypeOf(st.setup.intMeasType);
    if (!row || row->vf == SetFrom::Swept || row->vf == SetFrom::Stepped)
        return Refused("This measurement type sweeps the filament voltage: choose one with a Vf "
                       "field");
    setup.dblVf = SetupValue(st.setup, row->vf);
    if (!(setup.dblVf > 0))
        return Refused("The Vf field is 0 V: enter the tube's filament voltage");
    // The grid voltage is not known before: the wide range reaches every tube. The high current
    // range where the low one would read the target near its top.
    setup.blnRangeRelais = true;
    setup.blnIaHigh =
        st.meas.blnIaHigh || setup.dblIa > 0.8 * AnodeCurrentMa(SenseVolts(SenseCodeMax), false);
    setup.dblPaMax = st.protection.dblPaMax;
    setup.dblIaMax = st.protection.dblIaMax;

    // Held as a run is, so that no other handler addresses the instrument meanwhile; the
    // test itself is told the instrument is free, as it was when it was asked.
    const RunStatus runFree = st.run;
    st.run.blnInRun = true;
    st.run.blnEscaped = false;
    SetRunState(st.run, *this, Pump(), static_cast<RunState>(st.run.intRunState));
    BiasRunHooks held = hooks;
    held.blnStop = [this, &hooks] {
        return blnCloseAfterRun || st.run.blnEscaped || st.run.intRunState != RunFilamentOn ||
               (hooks.blnStop && hooks.blnStop());
    };
    held.blnEscaped = [this] { return st.run.blnEscaped; };
    const BiasStep step = RunBiasTest(setup, runFree, *this, io, Pump(), held);
    st.run.blnInRun = false;
    if (!st.run.blnEscaped) {
        // The idle leaves the filament on at the test's Vf, with the wide grid range.
        st.run.dblFilamentVf = setup.dblVf;
        st.run.blnRangeRelais = setup.blnRangeRelais;
    }
    SetRunState(st.run, *this, Pump(), static_cast<RunState>(st.run.intRunState));
    CloseIfAsked();
    return step;
}
