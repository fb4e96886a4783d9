#include "MeasureRun.h"

#include "BiasRun.h"
#include "Clock.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "Protection.h"
#include "QtSerialPort.h"
#include "RunControl.h"
#include "RunSession.h"
#include "RunSnapshot.h"
#include "SessionTimer.h"
#include "SignalWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The run's waits on the application's event loop, which has no window: each wait sleeps in a
// local loop that its deadline or a wake-up ends, so that a signal's notifier is served.
class LoopPump final : public EventPump
{
public:
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        const qint64 intMs =
            dblSeconds > 0 ? static_cast<qint64>(std::ceil(dblSeconds * 1000.0)) : 0;
        const QDeadlineTimer deadline(intMs, Qt::PreciseTimer);
        while (!blnStop() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
            waitLoops.push_back(&loop);
            const int intExit = loop.exec();
            waitLoops.erase(std::find(waitLoops.begin(), waitLoops.end(), &loop));
            if (intExit == -1)
                return false;
        }
        return true;
    }
    void WakeWaits() override
    {
        for (QEventLoop* loop : waitLoops)
            loop->quit();
    }

private:
    std::vector<QEventLoop*> waitLoops;
};

// The instrument on its port, the waits and the signals for one measurement.
struct Bench {
    Bench(AppState& st, const QString& strDevice, ConsoleView& view)
        : st(st), view(view), io{port, clock, ComDevices{strDevice}},
          watch([this](int intSignal) { Stop(intSignal); })
    {
    }
    ~Bench() { port.Close(); }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // A signal: the run ends as with Abort, the soft start switches the filament off; outside
    // them the next step sees it.
    void Stop(int intSignal)
    {
        if (end.intSignal == 0)
            end.intSignal = intSignal;
        view.ShowNotice(QStringLiteral("stopping: the point in progress is finished, then the "
                                       "tube is left idle and the filament switched off"));
        if (st.run.intRunState == RunMeasuring || st.run.blnHeating)
            cmdMeasStop_Click(st, view, pump, io);
        pump.WakeWaits();
    }
    bool Stopped()
    {
        QCoreApplication::processEvents();
        return end.intSignal != 0;
    }
    // Turn on Filament: true when the filament went on without a warning.
    bool FilamentOn()
    {
        const qsizetype intWarnings = view.Warnings().size();
        cmdMeasStart_Click(st, view, pump, io);
        end.blnFilamentOn = st.run.intRunState == RunFilamentOn;
        return end.blnFilamentOn && view.Warnings().size() == intWarnings && !Stopped();
    }
    // Abort with no run going: the filament off, whatever happened before.
    MeasureEnd Finish()
    {
        if (st.run.intRunState == RunFilamentOn)
            cmdMeasStop_Click(st, view, pump, io);
        end.blnFilamentUnsure = st.run.blnFilamentUnsure;
        return end;
    }

    AppState& st;
    ConsoleView& view;
    MonotonicClock clock;
    QtSerialPort port;
    LinkIo io;
    LoopPump pump;
    MeasureEnd end;
    SignalWatch watch;
};

} // namespace

namespace
{

// Turn on Filament and Measure Curve through the run session on the application's event loop:
// its warnings answered as they come (told on the progress line), each point told as it is
// measured, then the filament off.
MeasureEnd MeasureOnSession(AppState& st, const QString& strDevice, ConsoleView& view)
{
    MeasureEnd end;
    QEventLoop rest; // ends each time the session comes to rest
    MonotonicClock clock;
    QtSerialPort port;
    QtTimerFacility timers;
    RunSession session(port, timers, clock);
    session.SelectPort({strDevice}, 0);
    QObject::connect(&session, &RunSession::Warning, [&](const QString& strWarning) {
        view.ShowWarning(strWarning);
        session.AnswerWarning();
    });
    QObject::connect(&session, &RunSession::RunEnded, [&](const QString& strNote) {
        if (!strNote.isEmpty())
            view.ShowWarning(strNote);
    });
    QObject::connect(&session, &RunSession::StateChanged, [&](RunState) {
        if (session.AtRest())
            rest.quit();
    });
    QObject::connect(&session, &RunSession::PointMeasured, [&](int intRow, const ResultReading&) {
        view.TellPoint(session.Tables().dblMatrix, intRow);
    });
    QObject::connect(&session, &RunSession::WarmUpShown, [&](int intSeconds) {
        if (intSeconds > 0)
            view.ShowNotice(QStringLiteral("warm-up: Wait %1 s").arg(intSeconds));
    });
    // A signal ends the run as Abort does; at rest the next step sees it.
    const SignalWatch watch([&](int intSignal) {
        if (end.intSignal == 0)
            end.intSignal = intSignal;
        view.ShowNotice(QStringLiteral("stopping: the point in progress is finished, then the "
                                       "tube is left idle and the filament switched off"));
        if (session.InRun())
            session.Abort();
    });
    const auto ToRest = [&](bool blnStarted) {
        if (blnStarted && !session.AtRest())
            rest.exec();
    };

    const qsizetype intWarnings = view.Warnings().size();
    ToRest(session.SwitchOnFilament(st.setup, st.meas));
    end.blnFilamentOn = session.State() == RunFilamentOn;
    QCoreApplication::processEvents(); // a signal that came meanwhile
    if (end.blnFilamentOn && view.Warnings().size() == intWarnings && end.intSignal == 0) {
        // The run measures with what is set now, as the window's does.
        TakeRunSnapshot(st);
        session.SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
        ToRest(session.StartRun(st.snapshot));
        st.tables = session.Tables();
        st.snapshot = session.Snapshot();
    }
    if (session.State() == RunFilamentOn)
        ToRest(session.SwitchOffFilament());
    st.run = session.Status();
    end.blnFilamentUnsure = st.run.blnFilamentUnsure;
    return end;
}

} // namespace

MeasureEnd MeasureFamily(AppState& st, const QString& strDevice, ConsoleView& view)
{
    if (!(st.protection.dblSoftStart > 0))
        return MeasureOnSession(st, strDevice, view);
    // The session has no soft start: the filament's ramp, and the run after it, go through the
    // run control as the window's do.
    Bench bench(st, strDevice, view);
    if (bench.FilamentOn()) {
        view.RestartPoints();
        cmdMeasStart_Click(st, view, bench.pump, bench.io); // Measure Curve
    }
    return bench.Finish();
}

MeasureEnd MeasureBias(AppState& st, const QString& strDevice, ConsoleView& view,
                       const BiasSetup& bias, BiasStep& step)
{
    step = BiasStep{};
    step.strWhy = "The bias test did not start";
    Bench bench(st, strDevice, view);
    if (!bench.FilamentOn())
        return bench.Finish();
    // The warm-up from the filament command on, counted down a second at a time.
    for (;;) {
        const double dblLeft = WarmUpLeft(st.protection, st.run.dblFilamentAt, bench.clock.Now());
        if (!(dblLeft > 0) || bench.Stopped())
            break;
        const double dblShown = std::ceil(dblLeft);
        view.ShowNotice(QStringLiteral("warm-up: Wait %1 s").arg(dblShown));
        bench.pump.WaitEvents(dblLeft - (dblShown - 1),
                              [&bench] { return bench.end.intSignal != 0; });
    }
    if (bench.Stopped())
        return bench.Finish();

    BiasRunHooks hooks;
    double dblTold = -1;
    hooks.onReading = [&](const BiasTest& test, const BiasReading& reading) {
        const double dblLeft = std::ceil(test.SecondsLeft(reading.dblTime));
        if (test.Settling() && dblLeft != dblTold)
            view.ShowNotice(QStringLiteral("settling: Ia %1 mA, %2 s left")
                                .arg(QString::number(reading.dblIa, 'f', 2))
                                .arg(dblLeft));
        dblTold = dblLeft;
    };
    hooks.blnStop = [&bench] { return bench.Stopped(); };
    hooks.blnEscaped = [] { return false; };
    // Held as a run is, as the window holds it; the test is told the instrument is free.
    const RunStatus runFree = st.run;
    st.run.blnInRun = true;
    step = RunBiasTest(bias, runFree, view, bench.io, bench.pump, hooks);
    st.run.blnInRun = false;
    // The idle leaves the filament on at the test's Vf, with the wide grid range.
    st.run.dblFilamentVf = bias.dblVf;
    st.run.blnRangeRelais = bias.blnRangeRelais;
    return bench.Finish();
}
