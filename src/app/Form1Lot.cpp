// "Lot Session…": the window, and the one measurement it asks of the main window a tube. The
// measurement goes through the window's own entry points (the filament's button, the run, the
// bias test), so that the instrument is addressed from one place.
#include "Form1.h"
#include "LibraryKeep.h"
#include "LotBiasFile.h"
#include "LotSessionWindow.h"
#include "OrvaloVersion.h"
#include "Protection.h"
#include "RunControl.h"

#include <QDateTime>
#include <cmath>

namespace
{

LotMeasured NotMeasured(const QString& strWhy)
{
    LotMeasured m;
    m.strWhy = strWhy;
    return m;
}

} // namespace

LotSessionWindow* Form1::ShowLotSession()
{
    if (!lotWindow) {
        LotSessionWindow::Seams seams;
        seams.library = [this](QString& strError) { return LibraryUse().Get(strError); };
        seams.measure = [this](const LotRecipe& recipe, const LotMeasureHooks& hooks) {
            return MeasureLotTube(recipe, hooks);
        };
        seams.abortRun = [this] {
            if (st.run.intRunState == RunMeasuring)
                cmdMeasStop_Click(st, *this, Pump(), io);
        };
        seams.applyProtection = [this](const ProtectionState& p) { ApplyProtection(p); };
        seams.protection = st.protection;
        seams.strRecipePath = DefaultRecipeBookPath();
        seams.strSessionPath = DefaultSessionPath();
        lotWindow = new LotSessionWindow(std::move(seams), this);
    }
    lotWindow->show();
    lotWindow->raise();
    lotWindow->activateWindow();
    lotWindow->OfferSavedSession();
    return lotWindow;
}

LotMeasured Form1::MeasureLotTube(const LotRecipe& recipe, const LotMeasureHooks& hooks)
{
    if (!InstrumentFree(st.run, io, InstrumentUse::Command) || st.run.blnHeating)
        return NotMeasured(QStringLiteral("The Orvalo is busy: a run or the filament's soft "
                                          "start is in progress"));
    const auto stopped = [this, &hooks] {
        return blnCloseAfterRun || st.run.intRunState != RunFilamentOn ||
               (hooks.blnStop && hooks.blnStop());
    };
    // The tube in the socket is new: its filament goes on as the start button switches it.
    if (st.run.intRunState == RunIdle) {
        if (hooks.onProgress)
            hooks.onProgress(QStringLiteral("switching the filament on"));
        cmdMeasStart_Click(st, *this, Pump(), io);
    }
    if (st.run.intRunState != RunFilamentOn)
        return NotMeasured(QStringLiteral("The filament could not be switched on"));

    LotMeasured m;
    if (recipe.measure == LotMeasure::Family) {
        if (hooks.onProgress)
            hooks.onProgress(QStringLiteral("measuring the window's set-up"));
        cmdMeasStart_Click(st, *this, Pump(), io);
        if (RunIsFinished(st.tables.dblMatrix) && !blnCloseAfterRun) {
            m.kept =
                RunToKeep(st, QDateTime::currentDateTimeUtc(), QString::fromLatin1(OrvaloVersion));
            m.blnDone = true;
        } else {
            m.strWhy = QStringLiteral("The run did not finish");
        }
    } else {
        // The warm-up of the protection, held as a run is so that no other command goes out.
        st.run.blnInRun = true;
        SetRunState(st.run, *this, Pump(), RunFilamentOn);
        for (double dblLeft = WarmUpLeft(st.protection, st.run.dblFilamentAt, io.clock.Now());
             dblLeft > 0 && !stopped();
             dblLeft = WarmUpLeft(st.protection, st.run.dblFilamentAt, io.clock.Now())) {
            if (hooks.onProgress)
                hooks.onProgress(QStringLiteral("warming up, %1 s left").arg(std::ceil(dblLeft)));
            Pump().WaitEvents(std::min(dblLeft, 1.0), stopped);
        }
        st.run.blnInRun = false;
        SetRunState(st.run, *this, Pump(), static_cast<RunState>(st.run.intRunState));

        std::vector<LotBiasReading> readings;
        BiasSetup setup;
        setup.dblVa = recipe.dblVa;
        setup.dblIa = recipe.dblIa;
        setup.dblVs = recipe.dblVs;
        BiasRunHooks bias;
        bias.onReading = [&hooks](const BiasTest& test, const BiasReading& reading) {
            if (hooks.onProgress)
                hooks.onProgress(
                    test.Settling()
                        ? QStringLiteral("settling, %1 s left")
                              .arg(std::ceil(test.SecondsLeft(reading.dblTime)))
                        : QStringLiteral("setting Vg, Ia %1 mA").arg(reading.dblIa, 0, 'f', 2));
        };
        bias.onRecord = [&readings](const BiasRecord& r) {
            readings.push_back({r.point.dblVa, r.point.dblVs, r.point.dblVg, r.point.dblVf,
                                r.reading.dblIa, r.dblIs, r.reading.blnClipped, r.blnIsClipped,
                                r.reading.dblTime});
        };
        bias.blnStop = hooks.blnStop;
        const BiasStep step = stopped() ? BiasStep{} : RunBiasTestHere(setup, bias);
        QString strError;
        if (step.kind != BiasStep::Kind::Done) {
            m.strWhy = step.strWhy.empty() ? QStringLiteral("The bias test was stopped")
                                           : QString::fromStdString(step.strWhy);
        } else if (!BiasTestFile(readings, m.kept.bytes, m.kept.flags, strError)) {
            m.strWhy = strError;
        } else {
            const BiasResult& r = step.result;
            m.kept.measured = QDateTime::currentDateTimeUtc();
            m.kept.strProgramVersion = QString::fromLatin1(OrvaloVersion);
            m.kept.strNote = QStringLiteral("Bias test at Va %1 V, Ia %2 mA: %3")
                                 .arg(recipe.dblVa)
                                 .arg(recipe.dblIa)
                                 .arg(QString::fromStdString(BiasResultText(r)));
            m.bias = LotBiasFigures{r.dblVg, r.dblIa, r.dblGm, r.dblRa, r.dblSettle};
            m.blnDone = true;
        }
    }
    // The filament off, so that the next tube can go in.
    if (st.run.intRunState == RunFilamentOn && !blnCloseAfterRun)
        cmdMeasStop_Click(st, *this, Pump(), io);
    CloseIfAsked();
    return m;
}
