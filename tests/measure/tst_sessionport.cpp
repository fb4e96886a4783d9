#include "FakeView.h"
#include "FreeSimServer.h"
#include "QtSerialPort.h"
#include "RunControl.h"
#include "RunSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

// The run session on the real serial port, the event loop's timers and the monotonic clock,
// against the simulated instrument on a pseudo-terminal: the same commands and the same table
// as the blocking run control, with the event loop alive all along.
namespace
{

// The blocking run control's waits, sleeping in real time.
class SleepPump final : public EventPump
{
public:
    void ProcessEvents() override {}
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override
    {
        const QDeadlineTimer deadline(static_cast<qint64>(dblSeconds * 1000.0 + 0.5));
        while (!blnStop() && !deadline.hasExpired())
            QThread::msleep(
                static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 5)));
        return true;
    }
    void WakeWaits() override {}
};

AppState Setup()
{
    AppState st;
    st.setup.intMeasType = 2;
    st.setup.dblVar1Start = 20;
    st.setup.dblVar1Stop = 200;
    st.setup.intNintervals = 4;
    st.setup.intVar2Count = 2;
    st.setup.dblVar2[0] = -1;
    st.setup.dblVar2[1] = -3;
    st.setup.dblConst1 = 200;
    st.setup.dblConst2 = 6.3;
    return st;
}

std::vector<std::string> Received(const SimServer& server)
{
    std::vector<std::string> out;
    for (const SimCommandRecord& r : server.Commands())
        out.push_back(r.strReceived);
    return out;
}

} // namespace

class TstSessionPort : public QObject
{
    Q_OBJECT
private slots:
    void SameOnThePseudoTerminal()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals here");
        SimOptions options;
        options.intEchoDelayMs = 2; // the instrument takes its time for every character

        // The blocking run control.
        std::string strError;
        auto oldServer = StartFreeSimServer(options, {}, strError);
        QVERIFY2(oldServer, strError.c_str());
        AppState st = Setup();
        QStringList oldWarnings;
        {
            MonotonicClock clock;
            QtSerialPort port;
            LinkIo io{port, clock, {QString::fromStdString(oldServer->DevicePath())}};
            FakeView view;
            view.C(Ctl::cboComNumber).intIndex = 0;
            SleepPump pump;
            cmdMeasStart_Click(st, view, pump, io);
            cmdMeasStart_Click(st, view, pump, io);
            oldWarnings = view.warnings;
        }

        // The session, in the event loop.
        auto server = StartFreeSimServer(options, {}, strError);
        QVERIFY2(server, strError.c_str());
        MonotonicClock clock;
        QtSerialPort port;
        QtTimerFacility timers;
        RunSession session(port, timers, clock);
        session.SelectPort({QString::fromStdString(server->DevicePath())}, 0);
        QStringList warnings;
        QEventLoop loop;
        connect(&session, &RunSession::Warning, [&](const QString& strWarning) {
            warnings << strWarning;
            session.AnswerWarning();
        });
        connect(&session, &RunSession::RunEnded, [&](const QString& strNote) {
            if (!strNote.isEmpty())
                warnings << strNote;
        });
        connect(&session, &RunSession::StateChanged, [&](RunState) {
            if (session.AtRest())
                loop.quit();
        });
        int intTicksInRun = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { intTicksInRun += session.InRun(); });
        ticker.start(0);
        QTimer::singleShot(60000, &loop, [&] { loop.exit(1); }); // a session that never rests
        const AppState setup = Setup();
        QVERIFY(session.SwitchOnFilament(setup.setup, setup.meas));
        QCOMPARE(loop.exec(), 0);
        RunSnapshot snapshot;
        snapshot.setup = setup.setup;
        snapshot.meas = setup.meas;
        snapshot.protection = setup.protection;
        QVERIFY(session.StartRun(snapshot));
        QCOMPARE(loop.exec(), 0);
        ticker.stop();

        QCOMPARE(warnings, oldWarnings);
        QCOMPARE(Received(*server), Received(*oldServer));
        QCOMPARE(Received(*server).size(), size_t(1 + 1 + 10 + 1));
        for (int r = 0; r < MeasMatrix::Rows; ++r)
            for (int k = 0; k < MeasMatrix::Cols; ++k)
                QCOMPARE(session.Tables().dblMatrix(r, k), st.tables.dblMatrix(r, k));
        // The event loop went round while the run waited for the instrument.
        QVERIFY(intTicksInRun > 10);
        QCOMPARE(session.State(), RunFilamentOn);
        server->Stop();
        oldServer->Stop();
    }

    // The instrument goes away in the middle of a run (its terminal closed): the port's loss
    // ends the wait for the character at once, the run ends with the fault's warnings, and the
    // idle that can no longer be sent names the voltages the tube may still be at.
    void DeviceGoneDuringRun()
    {
        if (!SimServer::Available())
            QSKIP("no pseudo-terminals here");
        SimOptions options;
        options.blnPace9600 = true;
        std::string strError;
        auto server = StartFreeSimServer(options, SimServer::Config{false, -1}, strError);
        QVERIFY2(server, strError.c_str());
        MonotonicClock clock;
        QtSerialPort port;
        QtTimerFacility timers;
        RunSession session(port, timers, clock);
        session.SelectPort({QString::fromStdString(server->DevicePath())}, 0);
        QStringList warnings;
        QEventLoop loop;
        connect(&session, &RunSession::Warning, [&](const QString& strWarning) {
            warnings << strWarning;
            session.AnswerWarning();
        });
        connect(&session, &RunSession::StateChanged, [&](RunState) {
            if (session.AtRest())
                loop.quit();
        });
        int intPoints = 0;
        connect(&session, &RunSession::PointMeasured, [&](int, const ResultReading&) {
            if (++intPoints == 2)
                server->Stop(); // gone in the middle of the third point
        });
        QTimer::singleShot(60000, &loop, [&] { loop.exit(1); }); // a session that never rests
        const AppState setup = Setup();
        QVERIFY(session.SwitchOnFilament(setup.setup, setup.meas));
        QCOMPARE(loop.exec(), 0);
        RunSnapshot snapshot;
        snapshot.setup = setup.setup;
        snapshot.meas = setup.meas;
        snapshot.protection = setup.protection;
        QVERIFY(session.StartRun(snapshot));
        QCOMPARE(loop.exec(), 0);
        QVERIFY2(warnings.size() >= 3, qPrintable(warnings.join("\n")));
        QVERIFY2(warnings[0].startsWith("Error, "), qPrintable(warnings[0]));
        QVERIFY(warnings.contains(
            "The measurement was aborted due to a communication problem with the Orvalo"));
        QVERIFY2(warnings.last().startsWith("The Orvalo did not take the idle command"),
                 qPrintable(warnings.last()));
        QCOMPARE(intPoints, 2);
        QVERIFY(!session.InRun());
    }
};

QTEST_GUILESS_MAIN(TstSessionPort)
#include "tst_sessionport.moc"
