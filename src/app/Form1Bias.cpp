// "Bias Test…": the dialog, and the test run on the window's instrument.
#include "BiasTestDialog.h"
#include "Form1.h"
#include "MeasTypeTable.h"
#include "RunControl.h"

#include <cmath>

namespace
{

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
    const double dblVa = row ? SetupVoltage(st.setup, row->va) : std::nan("");
    const double dblVf = row ? SetupVoltage(st.setup, row->vf) : std::nan("");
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
    if (const std::string strWhy = PrepareBiasSetup(st.setup, st.meas, st.protection, setup);
        !strWhy.empty())
        return Refused(strWhy.c_str());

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
