#include "RunSession.h"

#include "CommandString.h"
#include "Decimals.h"
#include "EchoProtocol.h"
#include "InstrumentCommands.h"
#include "LinkWarnings.h"
#include "NumberText.h"
#include "Protection.h"
#include "Rounding.h"
#include "RunWarnings.h"
#include "SweepMatrix.h"

#include <cmath>
#include <utility>

namespace
{

// Calls of the session's own on the stack: a call from a listener meanwhile waits its turn.
class Depth
{
public:
    explicit Depth(int& intDepth) : intDepth(intDepth) { ++intDepth; }
    ~Depth() { --intDepth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& intDepth;
};

const QString ZeroField = QStringLiteral("0000");

BiasStep BiasStopped(const std::string& strWhy, int intCommands)
{
    BiasStep step;
    step.kind = BiasStep::Kind::Failed;
    step.strWhy = strWhy;
    step.result.intCommands = intCommands;
    return step;
}

} // namespace

RunSession::RunSession(SerialPort& port, TimerFacility& timers, const Clock& clock, QObject* parent)
    : QObject(parent), io{port, clock, {}}, timers(timers)
{
    waitTimer = timers.NewTimer([this] { OnTimer(); });
    postTimer = timers.NewTimer([this] { OnPost(); });
    port.SetDataReady([this] { OnDataReady(); });
}

RunSession::~RunSession()
{
    io.port.SetDataReady({});
}

void RunSession::SelectPort(const ComDevices& strDevices, int intIndex)
{
    const QString strBefore = intPortIndex >= 0 && intPortIndex < int(io.strDevices.size())
                                  ? io.strDevices[static_cast<size_t>(intPortIndex)]
                                  : QString();
    const QString strAfter = intIndex >= 0 && intIndex < int(strDevices.size())
                                 ? strDevices[static_cast<size_t>(intIndex)]
                                 : QString();
    if (strBefore != strAfter && step == Step::Free && io.port.IsOpen())
        io.port.Close();
    io.strDevices = strDevices;
    intPortIndex = intIndex;
}

void RunSession::SetLiveOptions(double dblDelaySeconds, bool blnDebugPause)
{
    dblDelay = dblDelaySeconds;
    blnDebug = blnDebugPause;
}

bool RunSession::InstrumentFree(Use use) const
{
    switch (use) {
    case Use::Command:
        return step == Step::Free;
    case Use::Escape:
        return true;
    }
    return false;
}

void RunSession::SetState(RunState state)
{
    run.intRunState = state;
    emit StateChanged(state);
}

bool RunSession::OpenPort(QString& strWarning)
{
    return OpenPortEntry(io, intPortIndex, strWarning);
}

// ---- user actions

bool RunSession::SwitchOnFilament(const SetupState& setup, const MeasOptions& meas,
                                  const ProtectionState& protection)
{
    if (!InstrumentFree(Use::Command) || State() != RunIdle)
        return false;
    const Depth depth(intDepth);
    QString strWarning;
    // A filament command that cannot be sent leaves the filament as it was.
    if (!OpenPort(strWarning)) {
        ShowWarnings({strWarning}, Step::Free);
        return true;
    }
    BackInStep(io);
    blnHalted = false;
    blnEscaped = false;
    filamentSetup = setup;
    filamentMeas = meas;
    ComposeMatrix(setup, meas, tables);
    const long long intCode = VfCode(tables.dblMatrix(0, ColVf));
    softCodes = protection.dblSoftStart > 0 ? SoftStartCodes(intCode, protection.dblSoftStart)
                                            : std::vector<long long>{};
    if (softCodes.size() < 2) {
        // Nothing to ramp: the filament stays off or is at its code.
        step = Step::FilamentOnCommand;
        SetState(RunFilamentOn);
        SendFilamentOn();
        return true;
    }
    dblSoftStep = SoftStartStep(intCode, protection.dblSoftStart);
    intSoft = 0;
    blnSoftFault = false;
    blnInRun = true;
    blnHeating = true;
    step = Step::SoftNext;
    SetState(RunFilamentOn);
    Enter(Step::SoftNext);
    return true;
}

void RunSession::SendFilamentOn()
{
    step = Step::FilamentOnCommand;
    ComposeMatrix(filamentSetup, filamentMeas, tables);
    dblFilamentVf = tables.dblMatrix(0, ColVf);
    const long long intCode = VfCode(dblFilamentVf);
    // The voltage in full, not cut to two places.
    emit CommandShown(FilamentPanelTexts(NumberText(dblFilamentVf), intCode));
    Send(CmdFilament + ZeroField + ZeroField + ZeroField + HexText(intCode));
}

void RunSession::StartFilamentOff()
{
    QString strWarning;
    if (!OpenPort(strWarning)) {
        ShowWarnings({strWarning}, Step::Free);
        return;
    }
    BackInStep(io);
    blnHalted = false;
    step = Step::FilamentOffCommand;
    SetState(RunIdle);
    emit CommandShown(FilamentPanelTexts(QStringLiteral("0"), 0));
    Send(CmdFilament + ZeroField + ZeroField + ZeroField + ZeroField);
}

bool RunSession::Abort()
{
    if (State() == RunMeasuring) {
        // The point in progress is finished; a wait that Abort ends, ends now (from a
        // listener's signal, once the session's own call has returned).
        SetState(RunFilamentOn);
        if (intDepth > 0)
            PostStep([this] { EndStoppedWait(); });
        else
            EndStoppedWait();
        return true;
    }
    if (State() == RunFilamentOn && blnHeating) {
        // The soft start switches the filament off when it sees the state.
        SetState(RunIdle);
        if (intDepth > 0)
            PostStep([this] { EndStoppedWait(); });
        else
            EndStoppedWait();
        return true;
    }
    if (State() == RunFilamentOn && InstrumentFree(Use::Command)) {
        const Depth depth(intDepth);
        StartFilamentOff();
        return true;
    }
    return false;
}

bool RunSession::StartBiasTest(const BiasSetup& setup)
{
    if (!InstrumentFree(Use::Command) || State() != RunFilamentOn)
        return false;
    const Depth depth(intDepth);
    bias = std::make_unique<BiasTest>(setup);
    biasSetup = setup;
    biasStep = bias->Start(io.clock.Now());
    if (biasStep.kind != BiasStep::Kind::Point) {
        emit BiasEnded(biasStep); // refused before any command
        return true;
    }
    BackInStep(io);
    blnHalted = false;
    blnEscaped = false;
    blnBiasStop = false;
    intBiasCommands = 0;
    blnInRun = true;
    step = Step::BiasRelais;
    emit StateChanged(State());
    Send(RelaisCommand(setup.blnIaHigh, false, setup.blnRangeRelais));
    return true;
}

void RunSession::StopBiasTest()
{
    blnBiasStop = true;
    if (intDepth > 0)
        PostStep([this] { EndStoppedWait(); });
    else
        EndStoppedWait();
}

bool RunSession::SwitchOffFilament()
{
    if (State() != RunFilamentOn || !InstrumentFree(Use::Command))
        return false;
    const Depth depth(intDepth);
    StartFilamentOff();
    return true;
}

bool RunSession::RepeatFilamentOff()
{
    if (State() != RunIdle || !run.blnFilamentUnsure || !InstrumentFree(Use::Command))
        return false;
    const Depth depth(intDepth);
    StartFilamentOff();
    return true;
}

void RunSession::EndStoppedWait()
{
    if (!blnWaiting || !StoppedBy())
        return;
    const Depth depth(intDepth);
    waitTimer->Stop();
    blnWaiting = false;
    OnWaitDone();
}

bool RunSession::StartRun(const RunSnapshot& runSnapshot)
{
    if (!InstrumentFree(Use::Command) || State() != RunFilamentOn)
        return false;
    const Depth depth(intDepth);
    BackInStep(io);
    blnHalted = false;
    blnInRun = true;
    blnEscaped = false;
    blnFault = false;
    blnAnyApplied = false;
    strHeld.clear();
    strIdleHeld.clear();
    strLinkWarnings.clear();
    cuts.clear();
    intRow = 0;
    snapshot = runSnapshot;
    snapshot.blnTaken = true;
    step = Step::Relais;
    SetState(RunMeasuring);
    ComposeMatrix(snapshot.setup, snapshot.meas, tables);
    // A port that cannot be opened ends the run before its first point, with the open warning
    // alone.
    QString strWarning;
    if (!OpenPort(strWarning)) {
        ShowWarnings({strWarning}, Step::EndRun);
        return true;
    }
    // The wide grid range is needed as soon as one planned point lies below -15 V.
    run.blnRangeRelais = false;
    for (int j = 0; j < MeasMatrix::Rows && tables.dblMatrix.Curve(j) != 0; ++j)
        if (NeedsWideGridRange(tables.dblMatrix(j, ColVg)))
            run.blnRangeRelais = true;
    Send(RelaisCommand(snapshot.meas.blnIaHigh, snapshot.meas.blnIsHigh, run.blnRangeRelais));
    return true;
}

void RunSession::SendEscape()
{
    BackInStep(io);
    QString strWarning;
    if (!OpenPort(strWarning)) {
        if (step == Step::Free)
            ShowWarnings({strWarning}, Step::Free);
        else
            strHeld << strWarning;
        return;
    }
    // The instrument's echo of the escape character, and whatever it was still sending, are no
    // answer to a later command.
    io.blnOutOfStep = true;
    if (!io.port.Write(EscChar) && io.port.IsLost())
        io.port.Close();
}

bool RunSession::Escape()
{
    const Depth depth(intDepth);
    SendEscape();
    blnEscaped = true;
    blnHalted = true;              // nothing more goes out until the next command of the user
    run.blnFilamentUnsure = false; // esc switches everything off
    SetState(RunIdle);
    // Whatever was in progress is given up (from a listener's signal, once the session's own
    // call has returned).
    if (intDepth > 1)
        PostStep([this] { GiveUp(); });
    else
        GiveUp();
    return true;
}

void RunSession::GiveUp()
{
    const Step at = step;
    if (at == Step::Free || at == Step::Warnings)
        return;
    link = LinkMode::None;
    blnWaiting = false;
    waitTimer->Stop();
    switch (at) {
    case Step::FilamentOnCommand:
    case Step::FilamentOffCommand:
        Enter(Step::Free);
        break;
    case Step::SoftStep:
    case Step::SoftWait:
        blnInRun = false;
        blnHeating = false;
        Enter(Step::Free); // the instrument has switched everything off itself
        break;
    case Step::BiasRelais:
    case Step::BiasWait:
    case Step::BiasMeasure:
    case Step::BiasResult:
    case Step::BiasQuiet:
    case Step::BiasIdleCommand:
        biasStep = BiasStopped("The bias test was stopped", intBiasCommands);
        Enter(Step::BiasEnd);
        break;
    case Step::Silence:
    case Step::IdleCommand:
        Enter(Step::Report);
        break;
    default:
        Enter(Step::EndOfPoints);
        break;
    }
}

void RunSession::AnswerWarning()
{
    if (step != Step::Warnings)
        return;
    if (blnInWarning) {
        blnAnswered = true; // answered from the signal itself
        return;
    }
    const Depth depth(intDepth);
    ++intShowing;
    NextWarning();
}

// ---- warnings

void RunSession::ShowWarnings(const QStringList& strWarnings, Step next)
{
    if (strWarnings.isEmpty()) {
        Enter(next);
        return;
    }
    step = Step::Warnings;
    stepAfterWarnings = next;
    strShowing = strWarnings;
    intShowing = 0;
    NextWarning();
}

void RunSession::NextWarning()
{
    while (intShowing < strShowing.size()) {
        blnAnswered = false;
        blnInWarning = true;
        emit Warning(strShowing[intShowing]);
        blnInWarning = false;
        if (!blnAnswered)
            return; // waits for AnswerWarning
        ++intShowing;
    }
    Enter(stepAfterWarnings);
}

// ---- the steps

void RunSession::Enter(Step next)
{
    step = next;
    switch (next) {
    case Step::Free:
        emit StateChanged(State());
        break;
    case Step::Settle:
        Wait(RelaisSettleWait);
        break;
    case Step::WarmUp: {
        // The first point waits until the filament has been on for the warm-up time.
        const double dblLeft = WarmUpLeft(snapshot.protection, run.dblFilamentAt, io.clock.Now());
        if (!(dblLeft > 0) || State() != RunMeasuring) {
            if (blnWarmUpShown) {
                blnWarmUpShown = false;
                emit WarmUpShown(0);
            }
            intRow = 0;
            Enter(Step::PointStart);
            break;
        }
        const double dblShown = std::ceil(dblLeft);
        blnWarmUpShown = true;
        emit WarmUpShown(static_cast<int>(dblShown));
        Wait(dblLeft - (dblShown - 1)); // until the countdown's next whole second
        break;
    }
    case Step::PointStart: {
        // Abort lets the point in progress finish but starts no new one; row 200 always ends
        // the table.
        if (intRow >= MeasMatrix::Rows || tables.dblMatrix.Curve(intRow) == 0 || blnFault ||
            State() != RunMeasuring) {
            Enter(Step::EndOfPoints);
            break;
        }
        if (Int(dblDelay) > 0) {
            step = Step::SetVoltages;
            ComposePoint(CmdSetVoltages);
        } else {
            step = Step::Measure;
            ComposePoint(CmdMeasure);
        }
        break;
    }
    case Step::AfterMeasure:
        if (blnEscaped || blnFault) {
            Enter(Step::EndOfPoints); // after esc no reading comes
            break;
        }
        step = Step::Result;
        ReadResult();
        break;
    case Step::FinishPoint:
        emit PointMeasured(intRow, lastReading);
        CutCurveAtLimit(intRow);
        ++intRow;
        Enter(Step::PointStart);
        break;
    case Step::EndOfPoints:
        // The idle every run ends with, unless it is switched off or esc switched the
        // instrument off; after a fault once the line is quiet.
        if (!snapshot.protection.blnSafeIdle || blnEscaped) {
            Enter(Step::Report);
            break;
        }
        if (blnFault) {
            dblSilenceStart = io.clock.Now();
            if (io.port.IsOpen())
                io.port.DiscardInput();
            step = Step::Silence;
            Wait(ResyncWait);
            break;
        }
        Enter(Step::IdleCommand);
        break;
    case Step::IdleCommand:
        emit CommandShown(IdlePanelTexts(run));
        Send(IdleCommand(run));
        break;
    case Step::Report: {
        // The tube idle first, then what went wrong, then whether the idle went through.
        QStringList strAll = strHeld;
        if (blnFault)
            strAll << WarnRunAborted;
        strAll << strIdleHeld;
        strHeld.clear();
        strIdleHeld.clear();
        ShowWarnings(strAll, Step::EndRun);
        break;
    }
    case Step::EndRun: {
        const QString strNote = RunEndNote(tables, snapshot.protection, cuts);
        blnInRun = false;
        step = Step::Free;
        if (run.intRunState == RunMeasuring)
            run.intRunState = RunFilamentOn;
        emit StateChanged(State());
        emit RunEnded(strNote);
        break;
    }
    case Step::SoftNext:
        // Every step but the last, each followed by its wait, then the filament command.
        if (blnEscaped) {
            blnInRun = blnHeating = false;
            Enter(Step::Free);
            break;
        }
        if (intSoft + 1 < softCodes.size() && !blnSoftFault && State() == RunFilamentOn) {
            const long long intCode = softCodes[intSoft++];
            // The voltage the code stands for, cut to two places as a point's Vf is shown.
            emit CommandShown(
                FilamentPanelTexts(NumberText(Decimals(FilamentVolts(intCode), 2)), intCode));
            step = Step::SoftStep;
            Send(CmdFilament + ZeroField + ZeroField + ZeroField + HexText(intCode));
            break;
        }
        blnInRun = blnHeating = false;
        if (blnSoftFault) {
            ShowWarnings({WarnFilamentNotOn}, Step::Free);
            break;
        }
        if (State() != RunFilamentOn) { // Abort in the ramp
            step = Step::FilamentOffCommand;
            emit CommandShown(FilamentPanelTexts(QStringLiteral("0"), 0));
            Send(CmdFilament + ZeroField + ZeroField + ZeroField + ZeroField);
            break;
        }
        SendFilamentOn();
        break;
    case Step::BiasNext: {
        if (biasStep.kind != BiasStep::Kind::Point) {
            Enter(Step::BiasIdle);
            break;
        }
        step = Step::BiasWait;
        Wait(biasStep.dblAt - io.clock.Now());
        break;
    }
    case Step::BiasFault:
        biasStep = BiasStopped("The bias test stopped: a communication error with the Orvalo",
                               intBiasCommands);
        // The instrument drops a command broken off once the line has been quiet.
        if (io.port.IsOpen())
            io.port.DiscardInput();
        step = Step::BiasQuiet;
        Wait(ResyncWait);
        break;
    case Step::BiasIdle: {
        if (blnEscaped) {
            Enter(Step::BiasEnd); // an idle would switch the filament on again
            break;
        }
        RunStatus idle;
        idle.blnRangeRelais = biasSetup.blnRangeRelais;
        idle.dblFilamentVf = biasSetup.dblVf;
        step = Step::BiasIdleCommand;
        emit CommandShown(IdlePanelTexts(idle));
        Send(IdleCommand(idle));
        break;
    }
    case Step::BiasEnd:
        blnInRun = false;
        if (!blnEscaped) {
            // The idle leaves the filament on at the test's Vf, with its grid range.
            run.dblFilamentVf = biasSetup.dblVf;
            run.blnRangeRelais = biasSetup.blnRangeRelais;
        }
        step = Step::Free;
        emit StateChanged(State());
        emit BiasEnded(biasStep);
        break;
    default:
        break;
    }
}

bool RunSession::StoppedBy() const
{
    switch (step) {
    case Step::WarmUp:
    case Step::Delay:
    case Step::DebugWait:
        return State() != RunMeasuring;
    case Step::RangeSettle:
    case Step::Silence:
        return blnEscaped;
    case Step::SoftWait:
        return State() != RunFilamentOn || blnEscaped;
    case Step::BiasWait:
        return blnBiasStop || blnEscaped || State() != RunFilamentOn;
    default:
        return false;
    }
}

void RunSession::OnExchangeDone()
{
    const bool blnNow = blnExchangeFault;
    QStringList strWarnings;
    strWarnings.swap(strLinkWarnings);
    switch (step) {
    case Step::FilamentOnCommand:
        run.dblFilamentVf = dblFilamentVf;
        run.dblFilamentAt = io.clock.Now();
        run.blnFilamentUnsure = false; // on, or unsure anyway as the run state says it is on
        if (blnNow)
            strWarnings << WarnFilamentNotOn;
        ShowWarnings(strWarnings, Step::Free);
        break;
    case Step::FilamentOffCommand:
        run.blnFilamentUnsure = blnNow;
        if (blnNow)
            strWarnings << WarnFilamentNotOff;
        ShowWarnings(strWarnings, Step::Free);
        break;
    case Step::SoftStep:
        // The link's own warning now, the filament's once the ramp has ended.
        blnSoftFault = blnNow;
        step = Step::SoftWait;
        if (!blnNow)
            Wait(dblSoftStep);
        else
            ShowWarnings(strWarnings, Step::SoftNext);
        break;
    case Step::BiasRelais:
    case Step::BiasMeasure:
        if (step == Step::BiasMeasure && !blnNow) {
            step = Step::BiasResult;
            ReadResult();
            break;
        }
        intBiasCommands += step == Step::BiasMeasure;
        if (blnNow) {
            ShowWarnings(strWarnings, Step::BiasFault);
            break;
        }
        Enter(Step::BiasNext);
        break;
    case Step::BiasResult: {
        ++intBiasCommands;
        if (blnNow) {
            ShowWarnings(strWarnings, Step::BiasFault);
            break;
        }
        const ResultReading r = DecodeResult(strResult, biasSetup.blnIaHigh, false);
        if (r.sense.blnGarbled) {
            Enter(Step::BiasFault);
            break;
        }
        const BiasReading reading{r.dblIa, r.sense.blnIaAtLimit, io.clock.Now()};
        const BiasPoint point = biasStep.point;
        biasStep = bias->Next(reading);
        emit BiasProgress(*bias, reading);
        emit BiasRecorded(BiasRecord{point, reading, r.dblIs, r.sense.blnIsAtLimit});
        Enter(Step::BiasNext);
        break;
    }
    case Step::BiasIdleCommand:
        if (blnNow)
            strWarnings << WarnNotIdle;
        ShowWarnings(strWarnings, Step::BiasEnd);
        break;
    case Step::Relais:
        // The run goes on after a relay command that failed, once its warnings are answered.
        if (blnNow)
            strWarnings << WarnRelais;
        ShowWarnings(strWarnings, Step::Settle);
        break;
    case Step::SetVoltages:
    case Step::Measure: {
        strHeld << strWarnings;
        blnFault = blnFault || blnNow;
        if (io.intSent == CommandLength) {
            const MeasMatrix& m = tables.dblMatrix;
            blnAnyApplied = true;
            dblAppliedVa = m(intRow, ColVa);
            dblAppliedVs = m(intRow, ColVs);
            dblAppliedVg = m(intRow, ColVg);
        }
        if (step == Step::SetVoltages) {
            step = Step::Delay;
            Wait(Int(dblDelay)); // even after a failed send
        } else if (blnDebug) {
            step = Step::DebugWait;
            Wait(DebugPause); // even after a failed send
        } else {
            Enter(Step::AfterMeasure);
        }
        break;
    }
    case Step::Result:
    case Step::RangeResult: {
        strHeld << strWarnings;
        blnFault = blnFault || blnNow;
        // The row counts as measured once the four current sense fields have arrived, even if
        // the rest of the result was cut; a result cut before that leaves the row pending.
        double& dblCurve = tables.dblMatrix(intRow, ColCurve);
        const bool blnCurrents = strResult.size() >= ResultCurrentChars;
        if (step == Step::Result && (!blnNow || blnCurrents))
            dblCurve = std::fabs(dblCurve);
        if (step == Step::RangeResult && blnNow && !blnCurrents)
            dblCurve = -std::fabs(dblCurve);
        lastReading = DecodeResult(strResult, snapshot.meas.blnIaHigh, snapshot.meas.blnIsHigh);
        tables.dblMatrix(intRow, ColIa) = lastReading.dblIa;
        tables.dblMatrix(intRow, ColIs) = lastReading.dblIs;
        tables.rowSense[static_cast<size_t>(intRow)] = lastReading.sense;
        emit ResultRead(intRow, lastReading);
        bool blnIa = false, blnIs = false;
        if (step == Step::Result && !blnNow &&
            NeedsHighRange(snapshot.protection, lastReading.sense, blnIa, blnIs)) {
            // Auto-range: the run's range switched to high, its relay command, the settle,
            // then the same point measured again into the same row.
            snapshot.meas.blnIaHigh = snapshot.meas.blnIaHigh || blnIa;
            snapshot.meas.blnIsHigh = snapshot.meas.blnIsHigh || blnIs;
            emit RangeSwitched(snapshot.meas.blnIaHigh, snapshot.meas.blnIsHigh);
            step = Step::RangeRelais;
            Send(RelaisCommand(snapshot.meas.blnIaHigh, snapshot.meas.blnIsHigh,
                               run.blnRangeRelais));
            break;
        }
        Enter(Step::FinishPoint);
        break;
    }
    case Step::RangeRelais:
        if (blnNow) {
            strHeld << strWarnings << WarnRelais;
            blnFault = true;
        }
        step = Step::RangeSettle;
        Wait(RelaisSettleWait);
        break;
    case Step::RangeMeasure:
        strHeld << strWarnings;
        blnFault = blnFault || blnNow;
        if (blnFault) {
            Enter(Step::FinishPoint);
            break;
        }
        step = Step::RangeResult;
        ReadResult();
        break;
    case Step::IdleCommand:
        if (blnNow) {
            // The link's own warning would repeat what the fault's said: the idle's warning
            // stands for both, naming the voltages the tube may still be at.
            strWarnings << WarnNotIdle;
            if (blnAnyApplied)
                strIdleHeld = {IdleNotTakenText(dblAppliedVa, dblAppliedVs, dblAppliedVg)};
            else
                strIdleHeld = {strWarnings.last()};
        }
        Enter(Step::Report);
        break;
    default:
        break;
    }
}

void RunSession::OnWaitDone()
{
    switch (step) {
    case Step::Settle:
        Enter(Step::WarmUp);
        break;
    case Step::WarmUp:
        Enter(Step::WarmUp);
        break;
    case Step::Delay:
        if (blnEscaped || blnFault) {
            Enter(Step::EndOfPoints);
            break;
        }
        step = Step::Measure;
        ComposePoint(CmdMeasure);
        break;
    case Step::DebugWait:
        Enter(Step::AfterMeasure);
        break;
    case Step::SoftWait:
        Enter(Step::SoftNext);
        break;
    case Step::BiasWait: {
        if (StoppedBy()) {
            biasStep = BiasStopped("The bias test was stopped", intBiasCommands);
            Enter(Step::BiasIdle);
            break;
        }
        const BiasPoint& p = biasStep.point;
        const CommandFrame frame = ComposeCommand(CmdMeasure, p.dblVa, p.dblVs, p.dblVg, p.dblVf,
                                                  biasSetup.blnRangeRelais);
        step = Step::BiasMeasure;
        Send(frame.strText);
        break;
    }
    case Step::BiasQuiet:
        if (io.port.IsOpen())
            io.port.DiscardInput();
        io.blnOutOfStep = false;
        Enter(Step::BiasIdle);
        break;
    case Step::RangeSettle:
        if (blnEscaped) {
            Enter(Step::EndOfPoints);
            break;
        }
        if (blnFault) {
            // The relay command failed: the point's measure command is shown but not sent.
            const CommandFrame frame =
                ComposeCommand(CmdMeasure, tables.dblMatrix(intRow, ColVa),
                               tables.dblMatrix(intRow, ColVs), tables.dblMatrix(intRow, ColVg),
                               tables.dblMatrix(intRow, ColVf), run.blnRangeRelais);
            emit CommandShown(PointPanelTexts(frame));
            QString strWarning;
            if (!OpenPort(strWarning))
                strHeld << strWarning;
            emit EchoGrew(QString(), QString());
            io.intSent = 0;
            if (io.port.IsOpen()) {
                io.port.DiscardInput();
                io.blnOutOfStep = false;
            }
            Enter(Step::FinishPoint);
            break;
        }
        step = Step::RangeMeasure;
        ComposePoint(CmdMeasure);
        break;
    case Step::Silence:
        // What arrived meanwhile is dropped and the wait starts again, for at most
        // SilenceLongest.
        if (blnEscaped) {
            Enter(Step::Report);
            break;
        }
        if (!io.port.IsOpen() || io.port.InBufferCount() == 0 ||
            io.clock.Now() - dblSilenceStart >= SilenceLongest) {
            if (io.port.IsOpen())
                io.port.DiscardInput();
            io.blnOutOfStep = false;
            Enter(Step::IdleCommand);
            break;
        }
        io.port.DiscardInput();
        Wait(ResyncWait);
        break;
    default:
        break;
    }
}

void RunSession::ComposePoint(const QString& strCode)
{
    const MeasMatrix& m = tables.dblMatrix;
    const CommandFrame frame =
        ComposeCommand(strCode, m(intRow, ColVa), m(intRow, ColVs), m(intRow, ColVg),
                       m(intRow, ColVf), run.blnRangeRelais);
    emit CommandShown(PointPanelTexts(frame));
    Send(frame.strText);
}

// A measured point beyond Pa max, Pg2 max or Ia max, or whose reading sat at the converter's
// top with such a limit set (after auto-range had its try): the rest of its curve is taken out
// of the table, so the next point is the next curve's first.
void RunSession::CutCurveAtLimit(int i)
{
    const MeasMatrix& m = tables.dblMatrix;
    if (m.Curve(i) <= 0)
        return;
    const RowSense& sense = tables.rowSense[static_cast<size_t>(i)];
    const LimitHit hit =
        JudgePoint(snapshot.protection, m(i, ColVa), m(i, ColVs), m(i, ColIa), m(i, ColIs), sense);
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
    const int intSkipped = LeaveOutRestOfCurve(tables, i);
    if (intSkipped > 0) {
        cuts.push_back(cut);
        cuts.back().intSkipped = intSkipped;
    }
}

// ---- the link

void RunSession::Send(const QString& strText)
{
    if (blnHalted) {
        link = LinkMode::None; // esc came from a listener: its call gives the step up
        return;
    }
    QString strWarning;
    const bool blnOpen = OpenPort(strWarning);
    strSent.clear();
    strEcho.clear();
    emit EchoGrew(strSent, strEcho);
    io.intSent = 0;
    blnExchangeFault = false;
    strCommand = strText.left(CommandLength);
    link = LinkMode::Echo;
    const int intThis = ++intExchange;
    // An exchange that ends before it waits for anything ends once the event loop is back, as
    // every other does; nothing that arrives meanwhile is taken for its echo.
    const auto EndLater = [this, intThis](bool blnFaultNow, const QString& strWhy) {
        link = LinkMode::Ending;
        PostStep([this, intThis, blnFaultNow, strWhy] {
            if (intThis == intExchange && link == LinkMode::Ending)
                EndExchange(blnFaultNow, strWhy);
        });
    };
    if (!blnOpen) {
        EndLater(true, strWarning);
        return;
    }
    // The instrument sends nothing unasked, so whatever waits before the first character (a
    // late echo, the end of an overlong result) is no echo of this command.
    io.port.DiscardInput();
    io.blnOutOfStep = false;
    intChar = 0;
    if (strCommand.isEmpty()) {
        EndLater(false, QString());
        return;
    }
    if (!WriteNext())
        EndLater(true, WarnNoEcho);
}

bool RunSession::WriteNext()
{
    if (blnHalted)
        return true; // esc came from a listener: its call gives the exchange up
    const QChar qc = strCommand.at(intChar);
    strSent += qc;
    const bool blnWritten = io.port.Write(static_cast<char>(qc.toLatin1()));
    io.intSent += blnWritten;
    dblCharStart = io.clock.Now();
    emit EchoGrew(strSent, strEcho);
    if (!blnWritten) {
        if (io.port.IsLost())
            io.port.Close();
        io.blnOutOfStep = true;
        return false;
    }
    waitTimer->Start(EchoTimeout);
    return true;
}

void RunSession::ReadResult()
{
    strResult.clear();
    blnExchangeFault = false;
    link = LinkMode::Result;
    ++intExchange;
    dblCharStart = io.clock.Now();
    waitTimer->Start(ResultCharTimeout);
    // What came while the session was not listening (the debug pause, the echo's notification)
    // is read as soon as the event loop is back.
    if (io.port.InBufferCount() > 0) {
        const int intThis = intExchange;
        PostStep([this, intThis] {
            if (intThis == intExchange && link == LinkMode::Result)
                TakeAvailable();
        });
    }
}

void RunSession::OnDataReady()
{
    const Depth depth(intDepth);
    if (link == LinkMode::Echo || link == LinkMode::Result)
        TakeAvailable();
}

void RunSession::TakeAvailable()
{
    while ((link == LinkMode::Echo || link == LinkMode::Result) && !blnHalted) {
        if (io.port.InBufferCount() <= 0) {
            if (!io.port.IsOpen() || io.port.IsLost())
                FailWait();
            return;
        }
        char c = 0;
        if (!io.port.Input(c)) {
            FailWait();
            return;
        }
        if (link == LinkMode::Result) {
            strResult += QChar::fromLatin1(c);
            if (strResult.size() >= ResultLength) {
                EndExchange(false, QString());
                return;
            }
            dblCharStart = io.clock.Now();
            waitTimer->Start(ResultCharTimeout);
            continue;
        }
        strEcho += QChar::fromLatin1(c);
        emit EchoGrew(strSent, strEcho);
        if (intChar >= strCommand.size() ||
            c != static_cast<char>(strCommand.at(intChar).toLatin1())) {
            io.blnOutOfStep = true;
            EndExchange(true, WarnWrongEcho);
            return;
        }
        ++intChar;
        if (intChar >= strCommand.size()) {
            EndExchange(false, QString());
            return;
        }
        if (!WriteNext()) {
            EndExchange(true, WarnNoEcho);
            return;
        }
    }
}

// The character waited for did not come in time, or the device went away.
void RunSession::FailWait()
{
    if (io.port.IsLost())
        io.port.Close();
    io.blnOutOfStep = true;
    EndExchange(true, link == LinkMode::Result ? WarnInterrupted : WarnNoEcho);
}

void RunSession::EndExchange(bool blnFaultNow, const QString& strWarning)
{
    waitTimer->Stop();
    link = LinkMode::None;
    if (blnFaultNow) {
        blnExchangeFault = true;
        if (!strWarning.isEmpty())
            strLinkWarnings << strWarning;
    }
    OnExchangeDone();
}

void RunSession::Wait(double dblSeconds)
{
    dblWaitEnd = io.clock.Now() + dblSeconds;
    if (!(dblSeconds > 0) || StoppedBy()) {
        OnWaitDone();
        return;
    }
    blnWaiting = true;
    waitTimer->Start(dblSeconds);
}

void RunSession::OnTimer()
{
    const Depth depth(intDepth);
    if (link == LinkMode::Ending || (blnHalted && link != LinkMode::None))
        return; // its end is posted, or esc's own call gives it up
    if (link != LinkMode::None) {
        if (io.port.InBufferCount() > 0) {
            TakeAvailable();
            return;
        }
        const double dblTimeout = link == LinkMode::Result ? ResultCharTimeout : EchoTimeout;
        const double dblLeft = dblCharStart + dblTimeout - io.clock.Now();
        if (dblLeft > 0 && io.port.IsOpen() && !io.port.IsLost()) {
            waitTimer->Start(dblLeft);
            return;
        }
        FailWait();
        return;
    }
    if (!blnWaiting)
        return;
    const double dblLeft = dblWaitEnd - io.clock.Now();
    if (dblLeft > 0 && !StoppedBy()) {
        waitTimer->Start(dblLeft);
        return;
    }
    blnWaiting = false;
    OnWaitDone();
}

void RunSession::Post(std::function<void()> fn)
{
    posted.push_back(std::move(fn));
    postTimer->Start(0);
}

// The session's own continuation, run as its other steps are.
void RunSession::PostStep(std::function<void()> fn)
{
    Post([this, fn = std::move(fn)] {
        const Depth depth(intDepth);
        fn();
    });
}

// A user action posted from a listener runs as if called from the event loop.
void RunSession::OnPost()
{
    while (!posted.empty()) {
        const std::function<void()> fn = std::move(posted.front());
        posted.pop_front();
        fn();
    }
}
