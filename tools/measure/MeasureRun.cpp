#include "MeasureRun.h"

#include "Clock.h"
#include "Protection.h"
#include "QtSerialPort.h"
#include "RunSession.h"
#include "RunSnapshot.h"
#include "SessionTimer.h"
#include "SignalWatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace
{

// The run session on the instrument's port, the application's event loop it waits in, and the
// signals that stop it. Its warnings are answered as they come (the progress line tells them),
// each point is told as it is measured.
class Bench
{
public:
    Bench(AppState& state, const QString& strDevice, ConsoleView& console)
        : st(state), view(console), session(port, timers, clock),
          watch([this](int intSignal) { Stop(intSignal); })
    {
        session.SelectPort({strDevice}, 0);
        QObject::connect(&session, &RunSession::Warning, [this](const QString& strWarning) {
            view.ShowWarning(strWarning);
            session.AnswerWarning();
        });
        QObject::connect(&session, &RunSession::RunEnded, [this](const QString& strNote) {
            if (!strNote.isEmpty())
                view.ShowWarning(strNote);
        });
        QObject::connect(&session, &RunSession::StateChanged, [this](RunState) {
            if (session.AtRest())
                rest.quit();
        });
        QObject::connect(&session, &RunSession::PointMeasured,
                         [this](int intRow, const ResultReading&) {
                             view.TellPoint(session.Tables().dblMatrix, intRow);
                         });
        QObject::connect(&session, &RunSession::WarmUpShown, [this](int intSeconds) {
            if (intSeconds > 0)
                view.ShowNotice(QStringLiteral("warm-up: Wait %1 s").arg(intSeconds));
        });
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Turn on Filament, with the soft start: true when the filament went on without a warning
    // and no signal came.
    bool FilamentOn()
    {
        const qsizetype intWarnings = view.Warnings().size();
        ToRest(session.SwitchOnFilament(st.setup, st.meas, st.protection));
        end.blnFilamentOn = session.State() == RunFilamentOn;
        QCoreApplication::processEvents(); // a signal that came meanwhile
        return end.blnFilamentOn && view.Warnings().size() == intWarnings && end.intSignal == 0;
    }
    // Measure Curve with what is set now, as the window's run measures.
    void Measure()
    {
        TakeRunSnapshot(st);
        session.SetLiveOptions(st.setup.dblDelay, st.meas.blnDebug);
        ToRest(session.StartRun(st.snapshot));
        st.tables = session.Tables();
        st.snapshot = session.Snapshot();
    }
    // The warm-up from the filament command on, counted down a second at a time; false when a
    // signal ended it.
    bool WarmUp()
    {
        for (;;) {
            QCoreApplication::processEvents();
            const double dblLeft =
                WarmUpLeft(st.protection, session.Status().dblFilamentAt, clock.Now());
            if (!(dblLeft > 0) || end.intSignal != 0)
                break;
            const double dblShown = std::ceil(dblLeft);
            view.ShowNotice(QStringLiteral("warm-up: Wait %1 s").arg(dblShown));
            QTimer::singleShot(int(std::ceil((dblLeft - (dblShown - 1)) * 1000)), Qt::PreciseTimer,
                               &wait, [this] { wait.quit(); });
            wait.exec();
        }
        return end.intSignal == 0;
    }
    BiasStep Bias(const BiasSetup& bias)
    {
        BiasStep step;
        step.strWhy = "The bias test did not start";
        double dblTold = -1;
        const QMetaObject::Connection progress = QObject::connect(
            &session, &RunSession::BiasProgress,
            [&](const BiasTest& test, const BiasReading& reading) {
                const double dblLeft = std::ceil(test.SecondsLeft(reading.dblTime));
                if (test.Settling() && dblLeft != dblTold)
                    view.ShowNotice(QStringLiteral("settling: Ia %1 mA, %2 s left")
                                        .arg(QString::number(reading.dblIa, 'f', 2))
                                        .arg(dblLeft));
                dblTold = dblLeft;
            });
        const QMetaObject::Connection ended = QObject::connect(
            &session, &RunSession::BiasEnded, [&step](const BiasStep& s) { step = s; });
        blnBias = true;
        ToRest(session.StartBiasTest(bias));
        blnBias = false;
        QObject::disconnect(progress);
        QObject::disconnect(ended);
        return step;
    }
    // The filament off, as Abort does with no run going, whatever happened before.
    MeasureEnd Finish()
    {
        if (session.State() == RunFilamentOn)
            ToRest(session.SwitchOffFilament());
        st.run = session.Status();
        end.blnFilamentUnsure = st.run.blnFilamentUnsure;
        return end;
    }

private:
    // A signal: the run or the bias test ends as with Abort or Stop (the point in progress is
    // finished), the soft start switches the filament off; at rest the next step sees it.
    void Stop(int intSignal)
    {
        if (end.intSignal == 0)
            end.intSignal = intSignal;
        view.ShowNotice(QStringLiteral("stopping: the point in progress is finished, then the "
                                       "tube is left idle and the filament switched off"));
        if (blnBias && session.InRun())
            session.StopBiasTest();
        else if (session.InRun() || session.Heating())
            session.Abort();
        wait.quit();
    }
    void ToRest(bool blnStarted)
    {
        if (blnStarted && !session.AtRest())
            rest.exec();
    }

    AppState& st;
    ConsoleView& view;
    MeasureEnd end;
    QEventLoop rest; // ends each time the session comes to rest
    QEventLoop wait; // the warm-up's
    bool blnBias = false;
    MonotonicClock clock;
    QtSerialPort port;
    QtTimerFacility timers;
    RunSession session;
    SignalWatch watch;
};

} // namespace

MeasureEnd MeasureFamily(AppState& st, const QString& strDevice, ConsoleView& view)
{
    Bench bench(st, strDevice, view);
    if (bench.FilamentOn())
        bench.Measure();
    return bench.Finish();
}

MeasureEnd MeasureBias(AppState& st, const QString& strDevice, ConsoleView& view,
                       const BiasSetup& bias, BiasStep& step)
{
    step = BiasStep{};
    step.strWhy = "The bias test did not start";
    Bench bench(st, strDevice, view);
    if (bench.FilamentOn() && bench.WarmUp())
        step = bench.Bias(bias);
    return bench.Finish();
}
