#pragma once

#include "AppState.h"
#include "BiasRun.h"
#include "BiasTest.h"
#include "Clock.h"
#include "ComDevices.h"
#include "LinkIo.h"
#include "PanelTexts.h"
#include "ResultString.h"
#include "RunNotes.h"
#include "SerialPort.h"
#include "SessionTimer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What a listener of one bias test is told: each reading, then the end.
struct BiasHandlers {
    std::function<void(const BiasTest&, const BiasReading&)> onReading;
    std::function<void(const BiasRecord&)> onRecord;
    std::function<void(const BiasStep&)> onEnd;
};

// The instrument as an object that is told what to do and says what it did: filament on and
// off, a run over the measurement table and the escape character, driven from the port's
// data-ready notification and its timers, one step at a time. It never blocks and never opens
// an event loop of its own: between two steps it waits in the caller's event loop, and an idle
// wait costs nothing. It knows no window; whoever shows it (the window, the measuring tool,
// a test) connects to its signals, with direct connections.
//
// Using it
// - Construct it over the serial facility, a timer facility and the monotonic clock, all
//   owned by the caller and outliving it. SelectPort says which device each entry of the port
//   list stands for and which entry is chosen; the port opens on first use.
// - SwitchOnFilament, StartRun, Abort, Escape and SwitchOffFilament act as the start, Abort
//   and esc buttons do. Each is refused (returns false, nothing sent) when InstrumentFree says
//   the instrument is not free for it: that is the one place that decides it.
// - StartRun measures with the snapshot given (set-up, boxes, protection), into Tables();
//   SetLiveOptions passes the delay and the debug box, which act during a run.
// - A warning is a step the session waits in: it emits Warning and goes on once AnswerWarning
//   is called, from the signal itself (a listener without boxes) or later (a box closed).
// - RunEnded comes once per run, when the session is free again, with the run's note (empty
//   when it has nothing to say); the listener shows it, the session does not wait for it.
// - Listeners may call back from the signals: Abort and Escape act at once (the session gives
//   up what it was doing once its own call has returned), the next run may start from
//   RunEnded.
//
// Adding a step
// Add its name to Step, start it from the step before (a command with Send, a wait with
// Wait, warnings with ShowWarnings) and say in OnExchangeDone, OnWaitDone or Enter where it
// leads. A step that waits says in StoppedBy what ends its wait early (Abort, esc). What goes to
// the instrument goes through Send or SendEscape only, so the echo check, the fault handling
// and the one rule of InstrumentFree hold for it too.
class RunSession : public QObject
{
    Q_OBJECT
public:
    RunSession(SerialPort& port, TimerFacility& timers, const Clock& clock,
               QObject* parent = nullptr);
    ~RunSession() override;

    // The device behind COM1..COM4 and the entry chosen (-1: none): an open port is closed
    // when the choice changes at rest, so the next command opens the new one.
    void SelectPort(const ComDevices& strDevices, int intIndex);
    // The delay before each point (s, whole) and the debug pause, read as the run goes.
    void SetLiveOptions(double dblDelay, bool blnDebug);

    // What a handler is about to ask of the instrument.
    enum class Use {
        Command, // filament on or off, a run
        Escape,  // the escape character, which switches everything off at once
    };
    // The one rule: a command only while the session is at rest (no run, no exchange, no
    // warning waiting for its answer); the escape character at any time.
    bool InstrumentFree(Use use) const;

    // From RunIdle: the filament command for row 0's Vf of the set-up, after the soft start
    // when protection sets one ("40" commands rising from half the filament code; Abort during
    // it switches the filament off); RunFilamentOn even when it did not go through, as the
    // filament may be on.
    bool SwitchOnFilament(const SetupState& setup, const MeasOptions& meas,
                          const ProtectionState& protection = ProtectionState());
    // From RunFilamentOn at rest: the filament off. During a run: the run ends after the point
    // in progress, then the idle. During the soft start: the filament off through the ramp.
    bool Abort();
    // From RunFilamentOn at rest: the filament off, as Abort does there.
    bool SwitchOffFilament();
    // From RunIdle at rest after a filament-off that failed (the filament may be on): that
    // command once more.
    bool RepeatFilamentOff();
    // From RunFilamentOn: a run with the snapshot's set-up, boxes and protection.
    bool StartRun(const RunSnapshot& snapshot);
    // The escape character at once, whatever is in progress; nothing more goes out after it in
    // the run it ends.
    bool Escape();
    // The warning shown last was answered.
    void AnswerWarning();
    // From RunFilamentOn at rest: the bias test at one operating point: its relay command,
    // the point commands BiasTest asks for at the times it asks for them, then the idle (after
    // a fault once the line has been quiet 1.5 s; after esc nothing). A refusal of the test
    // sends nothing and ends at once. False when the instrument is not free.
    bool StartBiasTest(const BiasSetup& setup);
    // Stops the bias test before its next command (then the idle goes out).
    void StopBiasTest();

    RunState State() const { return static_cast<RunState>(run.intRunState); }
    // A run, the soft start or the bias test is in progress (the Abort in it may already have
    // come).
    bool InRun() const { return blnInRun; }
    // The soft start is in progress: Abort switches the filament off through it.
    bool Heating() const { return blnHeating; }
    // Nothing in progress, no warning waiting.
    bool AtRest() const { return step == Step::Free; }
    const RunStatus& Status() const { return run; }
    // The run's table: planned set-points, measured currents, what each row's result said.
    const TableState& Tables() const { return tables; }
    // What the run measures with; auto-range updates its ranges.
    const RunSnapshot& Snapshot() const { return snapshot; }

signals:
    // intRunState changed, or the session came to rest or left it.
    void StateChanged(RunState state);
    // The set-point block of the command about to go out.
    void CommandShown(const PanelSetPoints& setPoints);
    // What has gone out of the command so far, and what came back: both empty at its start.
    void EchoGrew(const QString& strSent, const QString& strEcho);
    // A result as it came, decoded in the run's ranges, before the row is settled: the result
    // block (a result cut short shows what came).
    void ResultRead(int intRow, const ResultReading& reading);
    // Row intRow of Tables() is final for this run (measured, or pending after a cut result).
    void PointMeasured(int intRow, const ResultReading& reading);
    // Auto-range switched the run to a high range: the box to tick.
    void RangeSwitched(bool blnIaHigh, bool blnIsHigh);
    // The warm-up countdown, whole seconds left; 0 when it is over.
    void WarmUpShown(int intSeconds);
    // A warning the session waits on until AnswerWarning.
    void Warning(const QString& strMessage);
    // The run is over and the session at rest.
    void RunEnded(const QString& strNote);
    // After each reading of the bias test: the test (its countdown, its readings) and the
    // reading.
    void BiasProgress(const BiasTest& test, const BiasReading& reading);
    // After each reading of the bias test too: the reading with the point command it answers
    // and the screen current, for a listener that keeps the test's readings.
    void BiasRecorded(const BiasRecord& record);
    // The bias test is over (its result, or why it stopped) and the session at rest.
    void BiasEnded(const BiasStep& step);

private:
    enum class Step {
        Free,
        Warnings, // waiting for the answers, then stepAfterWarnings
        FilamentOnCommand,
        FilamentOffCommand,
        SoftStep, // a "40" command of the soft start
        SoftWait,
        BiasRelais,
        BiasWait, // until the time the test asks for its next command
        BiasMeasure,
        BiasResult,
        BiasQuiet,
        BiasIdleCommand,
        Relais,
        Settle,
        WarmUp,
        SetVoltages,
        Delay,
        Measure,
        DebugWait,
        Result,
        RangeRelais,
        RangeSettle,
        RangeMeasure,
        RangeResult,
        Silence,
        IdleCommand,
        EndOfPoints, // decision steps: entered, never waited in
        PointStart,
        AfterMeasure,
        FinishPoint,
        LeaveIdle,
        Report,
        EndRun,
        SoftNext,
        BiasNext,
        BiasFault,
        BiasIdle,
        BiasEnd,
    };
    // Ending: the exchange failed or ended before its first character; its end is posted.
    enum class LinkMode { None, Echo, Result, Ending };

    // Moves to a step and starts what it does.
    void Enter(Step next);
    void OnExchangeDone();
    void OnWaitDone();
    bool StoppedBy() const; // whether the step's wait ends now
    void SetState(RunState state);

    // The link: a command with the echo check, a result of 34 characters.
    void Send(const QString& strCommand);
    void ReadResult();
    void OnDataReady();
    void OnTimer();
    void TakeAvailable();
    void EndExchange(bool blnFaultNow, const QString& strWarning);
    void Wait(double dblSeconds);
    bool OpenPort(QString& strWarning);
    void ShowWarnings(const QStringList& strWarnings, Step next);
    void NextWarning();
    bool WriteNext();
    void FailWait();
    void Post(std::function<void()> fn);
    void PostStep(std::function<void()> fn);
    void OnPost();
    void ComposePoint(const QString& strCode);
    void CutCurveAtLimit(int i);
    void SendEscape();
    void GiveUp();
    void EndStoppedWait();
    void StartFilamentOff();
    void SendFilamentOn();

    LinkIo io;
    TimerFacility& timers;
    std::unique_ptr<SessionTimer> waitTimer;
    std::unique_ptr<SessionTimer> postTimer;
    std::deque<std::function<void()>> posted;
    int intDepth = 0; // calls of the session's own on the stack
    int intPortIndex = -1;

    Step step = Step::Free;
    Step stepAfterWarnings = Step::Free;
    QStringList strShowing; // the warnings of the current Warnings step
    int intShowing = 0;
    bool blnAnswered = false;
    bool blnInWarning = false; // Warning is being emitted

    RunStatus run;
    bool blnInRun = false;
    TableState tables;
    RunSnapshot snapshot;
    double dblDelay = 0;
    bool blnDebug = false;

    // The exchange in progress.
    LinkMode link = LinkMode::None;
    QString strCommand, strSent, strEcho, strResult;
    int intChar = 0;
    int intExchange = 0;     // counts exchanges, so that a late continuation finds its own gone
    double dblCharStart = 0; // when the wait for the next character began
    bool blnExchangeFault = false;

    double dblWaitEnd = 0;
    bool blnWaiting = false;

    // The run in progress.
    int intRow = 0;
    bool blnFault = false;
    bool blnEscaped = false;
    bool blnHalted = false;  // esc went out: nothing more until the user's next command
    QStringList strHeld;     // the points' warnings, shown once the tube is idle
    QStringList strIdleHeld; // the idle's
    QStringList strLinkWarnings;
    bool blnAnyApplied = false;
    double dblAppliedVa = 0, dblAppliedVs = 0, dblAppliedVg = 0;
    std::vector<CurveCut> cuts;
    double dblSilenceStart = 0;
    bool blnWarmUpShown = false;
    double dblFilamentVf = 0; // the filament command going out
    SetupState filamentSetup; // what the filament command is composed from
    MeasOptions filamentMeas;
    bool blnHeating = false;
    std::vector<long long> softCodes; // the soft start's "40" codes, the filament's own last
    size_t intSoft = 0;
    double dblSoftStep = 0;
    bool blnSoftFault = false;

    // The bias test in progress.
    std::unique_ptr<BiasTest> bias;
    BiasSetup biasSetup;
    BiasStep biasStep;
    int intBiasCommands = 0;
    bool blnBiasStop = false;
    ResultReading lastReading;
};
