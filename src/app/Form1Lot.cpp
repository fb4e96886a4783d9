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
#include "RunSnapshot.h"

#include <QDateTime>
#include <QTimer>
#include <cmath>

// One tube of a lot on its way: filament on, warm-up, the bias test or a run, filament off.
struct LotTubeRun {
    // The step names what the next call of LotTubeNext does. A bias test goes through WarmUp and
    // Bias, a run of the window's set-up through Run instead; both then meet at FilamentOff. A
    // filament that does not come on leads straight to End.
    enum class Step { FilamentOn, Filament, WarmUp, Run, Bias, FilamentOff, End };
    LotRecipe recipe;
    LotMeasureHooks hooks;
    LotMeasureDone onDone;
    Step step = Step::FilamentOn;
    bool blnAwaitRest = false; // a session command is in progress: on when it is at rest
    bool blnStop = false;
    // Filled by onRecord during the test and turned into the kept file in the Bias step.
    std::vector<LotBiasReading> readings;
    // How the test ended, from onEnd, or Failed when it could not start.
    BiasStep bias;
    // The outcome for onDone: blnDone with the kept data, or strWhy with the reason.
    LotMeasured m;

    void Progress(const QString& str) const
    {
        if (hooks.onProgress)
            hooks.onProgress(str);
    }
    // A stop can come from StopLotTube or from the caller's own hook, which may be empty.
    bool Stopped() const { return blnStop || (hooks.blnStop && hooks.blnStop()); }
};

LotSessionWindow* Form1::ShowLotSession()
{
    if (!lotWindow) {
        LotSessionWindow::Seams seams;
        // The library is opened when the lot window asks for it, not when the window is created.
        seams.library = [this](QString& strError) { return LibraryUse().Get(strError); };
        seams.measure = [this](const LotRecipe& recipe, const LotMeasureHooks& hooks,
                               LotMeasureDone done) {
            StartLotTube(recipe, hooks, std::move(done));
        };
        seams.abortRun = [this] { StopLotTube(); };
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

// onDone can be called before this returns, both on a refusal and when the steps run through
// without waiting, so the caller must be ready for it beforehand.
void Form1::StartLotTube(const LotRecipe& recipe, LotMeasureHooks hooks, LotMeasureDone onDone)
{
    // lotTube is tested as well as the session, because during the warm-up the session is at rest
    // although a tube is in progress.
    if (lotTube || !session->AtRest() || io.blnExchange) {
        LotMeasured m;
        m.strWhy = QStringLiteral("The Orvalo is busy: a run or the filament's soft start is in "
                                  "progress");
        onDone(m);
        return;
    }
    lotTube = std::make_shared<LotTubeRun>();
    lotTube->recipe = recipe;
    lotTube->hooks = std::move(hooks);
    lotTube->onDone = std::move(onDone);
    MirrorSession(); // held as a run is: the start button waits
    LotTubeNext();
}

// Only marks the stop and ends what the session is doing; LotTubeNext then carries the tube
// through its remaining steps to onDone.
void Form1::StopLotTube()
{
    if (!lotTube)
        return;
    lotTube->blnStop = true;
    if (session->State() == RunMeasuring || session->Heating())
        session->Abort();
    session->StopBiasTest();
    // During the warm-up no session command is running whose end would move the tube on, so it is
    // moved on from the event loop rather than after up to a second. The warm-up timer still
    // pending finds the step changed and does nothing.
    if (lotTube->step == LotTubeRun::Step::WarmUp)
        QTimer::singleShot(0, this, [this] { LotTubeNext(); });
}

bool Form1::LotTubeAwaitsRest() const
{
    return lotTube && lotTube->blnAwaitRest;
}

// Takes the tube as far as it can go without waiting: steps fall through or call this again, and
// it returns where the session or a timer has to finish first. The step is changed before each
// wait, except in the warm-up, which repeats itself.
void Form1::LotTubeNext()
{
    // This copy keeps the tube alive to the end of the call, although End resets lotTube.
    const std::shared_ptr<LotTubeRun> t = lotTube;
    if (!t || (t->blnAwaitRest && !session->AtRest()))
        return;
    t->blnAwaitRest = false;
    const auto awaitRest = [&t] { t->blnAwaitRest = true; };
    switch (t->step) {
    case LotTubeRun::Step::FilamentOn:
        // The tube in the socket is new: its filament goes on as the start button switches it.
        t->step = LotTubeRun::Step::Filament;
        // A filament that is already on is left as it is, and the tube goes on to the next step.
        if (session->State() == RunIdle) {
            t->Progress(QStringLiteral("switching the filament on"));
            session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
            session->SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
            // Set before the command, so that a call of this method from within it returns while
            // the session is busy.
            awaitRest();
            // Waits only if the command was accepted and is still in progress; otherwise the next
            // step judges by the session's state.
            if (session->SwitchOnFilament(st.setup, st.meas, st.protection) && !session->AtRest())
                return;
            t->blnAwaitRest = false;
        }
        [[fallthrough]];
    case LotTubeRun::Step::Filament:
        // The state decides, not the command's answer, so this covers a refusal as well as a soft
        // start that failed or was aborted.
        if (session->State() != RunFilamentOn) {
            t->m.strWhy = QStringLiteral("The filament could not be switched on");
            t->step = LotTubeRun::Step::End;
            LotTubeNext();
            return;
        }
        // The warm-up wait below belongs to the bias test only; a run starts at once from a
        // snapshot of the set-up.
        if (t->recipe.measure == LotMeasure::Family) {
            t->Progress(QStringLiteral("measuring the window's set-up"));
            t->step = LotTubeRun::Step::Run;
            TakeRunSnapshot(st);
            session->SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
            awaitRest();
            if (session->StartRun(st.snapshot)) {
                TakeSessionTables();
                if (!session->AtRest())
                    return;
            }
            t->blnAwaitRest = false;
            LotTubeNext();
            return;
        }
        t->step = LotTubeRun::Step::WarmUp;
        [[fallthrough]];
    case LotTubeRun::Step::WarmUp: {
        // The warm-up of the protection; the start button waits meanwhile.
        const double dblLeft =
            WarmUpLeft(st.protection, session->Status().dblFilamentAt, clock.Now());
        if (dblLeft > 0 && !t->Stopped() && !blnCloseAfterRun &&
            session->State() == RunFilamentOn) {
            t->Progress(QStringLiteral("warming up, %1 s left").arg(std::ceil(dblLeft)));
            // Waits at most a second at a time, so the caption counts down and a stop is noticed.
            // With 12.4 s left it shows 13 and waits 1000 ms; with 0.25 s left it waits 250 ms.
            const int intMs = static_cast<int>(std::ceil(std::min(dblLeft, 1.0) * 1000));
            // The tube may have been stopped, and another begun, before the timer fires; hence
            // both checks.
            QTimer::singleShot(intMs, this, [this, t] {
                if (lotTube == t && t->step == LotTubeRun::Step::WarmUp)
                    LotTubeNext();
            });
            return;
        }
        // Reached with the warm-up over or cut short. FilamentOff switches off only if the
        // filament is still on.
        if (t->Stopped() || blnCloseAfterRun || session->State() != RunFilamentOn) {
            t->m.strWhy = QStringLiteral("The bias test was stopped");
            t->step = LotTubeRun::Step::FilamentOff;
            LotTubeNext();
            return;
        }
        // Set before the start, so that the end of the test and a refusal both continue in the
        // Bias step.
        t->step = LotTubeRun::Step::Bias;
        BiasSetup setup;
        setup.dblVa = t->recipe.dblVa;
        setup.dblIa = t->recipe.dblIa;
        setup.dblVs = t->recipe.dblVs;
        BiasHandlers handlers;
        handlers.onReading = [t](const BiasTest& test, const BiasReading& reading) {
            t->Progress(test.Settling()
                            ? QStringLiteral("settling, %1 s left")
                                  .arg(std::ceil(test.SecondsLeft(reading.dblTime)))
                            : QStringLiteral("setting Vg, Ia %1 mA").arg(reading.dblIa, 0, 'f', 2));
        };
        handlers.onRecord = [t](const BiasRecord& r) {
            // The order must match the fields of LotBiasReading, as the values are given by
            // position.
            t->readings.push_back({r.point.dblVa, r.point.dblVs, r.point.dblVg, r.point.dblVf,
                                   r.reading.dblIa, r.dblIs, r.reading.blnClipped, r.blnIsClipped,
                                   r.reading.dblTime});
        };
        handlers.onEnd = [this, t](const BiasStep& step) {
            t->bias = step;
            // Once the session's signal has returned.
            QTimer::singleShot(0, this, [this, t] {
                if (lotTube == t)
                    LotTubeNext();
            });
        };
        std::string strWhy;
        if (!StartBiasTestHere(setup, std::move(handlers), strWhy)) {
            // A refusal is recorded like a failed test, so the Bias step reports its reason and
            // the filament still goes off.
            t->bias.kind = BiasStep::Kind::Failed;
            t->bias.strWhy = strWhy;
            LotTubeNext();
        }
        return;
    }
    case LotTubeRun::Step::Bias: {
        LotMeasured& m = t->m;
        const BiasStep& step = t->bias;
        QString strError;
        // blnDone is set only when the test is done and its file could be built; otherwise strWhy
        // says why not, with a general text if the test gave none.
        if (step.kind != BiasStep::Kind::Done) {
            m.strWhy = step.strWhy.empty() ? QStringLiteral("The bias test was stopped")
                                           : QString::fromStdString(step.strWhy);
        } else if (!BiasTestFile(t->readings, m.kept.bytes, m.kept.flags, strError)) {
            m.strWhy = strError;
        } else {
            const BiasResult& r = step.result;
            m.kept.measured = QDateTime::currentDateTimeUtc();
            m.kept.strProgramVersion = QString::fromLatin1(OrvaloVersion);
            m.kept.strNote = QStringLiteral("Bias test at Va %1 V, Ia %2 mA: %3")
                                 .arg(t->recipe.dblVa)
                                 .arg(t->recipe.dblIa)
                                 .arg(QString::fromStdString(BiasResultText(r)));
            m.bias = LotBiasFigures{r.dblVg, r.dblIa, r.dblGm, r.dblRa, r.dblSettle};
            m.blnDone = true;
        }
        t->step = LotTubeRun::Step::FilamentOff;
        LotTubeNext();
        return;
    }
    case LotTubeRun::Step::Run:
        // A run is not kept when the window was asked to close meanwhile, even if its table is
        // complete.
        if (RunIsFinished(st.tables.dblMatrix) && !blnCloseAfterRun) {
            t->m.kept =
                RunToKeep(st, QDateTime::currentDateTimeUtc(), QString::fromLatin1(OrvaloVersion));
            t->m.blnDone = true;
        } else {
            t->m.strWhy = QStringLiteral("The run did not finish");
        }
        t->step = LotTubeRun::Step::FilamentOff;
        [[fallthrough]];
    case LotTubeRun::Step::FilamentOff:
        // The filament off, so that the next tube can go in.
        t->step = LotTubeRun::Step::End;
        // Skipped when the window is to close; CloseIfAsked takes that up at the end.
        if (session->State() == RunFilamentOn && !blnCloseAfterRun) {
            session->SelectPort(io.strDevices, ListIndex(Ctl::cboComNumber));
            awaitRest();
            if (session->SwitchOffFilament() && !session->AtRest())
                return;
            t->blnAwaitRest = false;
        }
        [[fallthrough]];
    case LotTubeRun::Step::End: {
        const LotMeasured m = t->m;
        const LotMeasureDone onDone = t->onDone;
        // Cleared before onDone, which may start the next tube at once: StartLotTube refuses as
        // long as lotTube is set.
        lotTube.reset();
        MirrorSession();
        onDone(m);
        CloseIfAsked();
        return;
    }
    }
}
