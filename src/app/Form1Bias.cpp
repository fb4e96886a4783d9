// "Bias Test…": the dialog, and the test run on the window's instrument.
#include "BiasTestDialog.h"
#include "Form1.h"
#include "MeasTypeTable.h"
#include "RunControl.h"

#include <cmath>

QDialog* Form1::ShowBiasTest()
{
    const MeasTypeRow* row = MeasTypeOf(st.setup.intMeasType);
    const double dblVa = row ? SetupVoltage(st.setup, row->va) : std::nan("");
    const double dblVf = row ? SetupVoltage(st.setup, row->vf) : std::nan("");
    // Modal to the window only and without an event loop of its own: the test runs in the
    // window's run session.
    auto* dialog = new BiasTestDialog(
        std::isnan(dblVa) ? 250.0 : dblVa, dblVf,
        [this](const BiasSetup& setup, BiasHandlers handlers, std::string& strWhy) {
            return StartBiasTestHere(setup, std::move(handlers), strWhy);
        },
        [this] { StopBiasTestHere(); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

bool Form1::StartBiasTestHere(BiasSetup setup, BiasHandlers handlers, std::string& strWhy)
{
    if (!session->AtRest() || io.blnExchange) {
        strWhy = "The Orvalo is busy: a run or the filament's soft start is in progress";
        return false;
    }
    if (session->State() != RunFilamentOn) {
        strWhy = "Turn on the filament first and let the tube warm up";
        return false;
    }
    strWhy = PrepareBiasSetup(st.setup, st.meas, st.protection, setup);
    if (!strWhy.empty())
        return false;
    session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
    biasHandlers = std::move(handlers);
    if (!session->StartBiasTest(setup)) {
        biasHandlers = {};
        strWhy = "The Orvalo is busy: a run or the filament's soft start is in progress";
        return false;
    }
    return true;
}

void Form1::StopBiasTestHere()
{
    session->StopBiasTest();
}
