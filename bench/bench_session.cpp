// The run session alone (no window) on the real serial port, the event loop's timers and the
// monotonic clock, against the simulated instrument on a pseudo-terminal: what the session
// costs a run, beside a minimal client of this benchmark's own and the blocking run control.
//
//   line:    a 200-point run at delay 0 against the simulator paced at 9600 baud: the run's time
//            without the 1 s relay settle wait and its ratio to the minimal client (the same
//            commands character by character with echo, the same results, on the same line).
//   instant: the same run with the simulator answering at once: the time per point, the minimal
//            client's, and the session's own time per point over it.
//   cpu:     a few points at a 5 s delay: the CPU time of the program's thread as a share of
//            the run's wall time (the waits are timers of the event loop).
//
// Usage: bench_session [line|instant|cpu]   (all when no argument is given)

#include "QtSerialPort.h"
#include "RunSession.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Outcome {
    double dblWall = 0, dblCpu = 0;
    int intPoints = 0;
    std::vector<std::string> commands;
    bool blnOk = false;
};

RunSnapshot Snapshot(int intIntervals, const std::vector<double>& steps, double dblDelay)
{
    RunSnapshot s;
    s.setup.intMeasType = 2;
    s.setup.dblVar1Start = 20;
    s.setup.dblVar1Stop = 200;
    s.setup.intNintervals = static_cast<int16_t>(intIntervals);
    s.setup.intVar2Count = static_cast<int16_t>(steps.size());
    for (size_t k = 0; k < steps.size(); ++k)
        s.setup.dblVar2[k] = -steps[k] / 100.0;
    s.setup.dblConst1 = 200;
    s.setup.dblConst2 = 6.3;
    s.setup.dblDelay = dblDelay;
    s.meas.blnIaHigh = true; // the default tube near Vg 0 V is beyond the low range
    return s;
}

// Filament on, then the run, each until the session is at rest; the run timed.
Outcome Run(SimServer& server, const RunSnapshot& snapshot)
{
    Outcome out;
    MonotonicClock clock;
    QtSerialPort port;
    QtTimerFacility timers;
    RunSession session(port, timers, clock);
    session.SelectPort({QString::fromStdString(server.DevicePath())}, 0);
    session.SetLiveOptions(snapshot.setup.dblDelay, false);
    QStringList warnings;
    QEventLoop loop;
    QObject::connect(&session, &RunSession::Warning, [&](const QString& strWarning) {
        warnings << strWarning;
        session.AnswerWarning();
    });
    QObject::connect(&session, &RunSession::StateChanged, [&](RunState) {
        if (session.AtRest())
            loop.quit();
    });
    QObject::connect(&session, &RunSession::RunEnded, [&](const QString& strNote) {
        if (!strNote.isEmpty())
            warnings << strNote;
    });
    session.SwitchOnFilament(snapshot.setup, snapshot.meas);
    loop.exec();
    const size_t intBefore = server.Commands().size();
    QElapsedTimer timer;
    const double dblCpu0 = ThreadCpuSeconds();
    timer.start();
    session.StartRun(snapshot);
    loop.exec();
    out.dblWall = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    out.dblCpu = ThreadCpuSeconds() - dblCpu0;
    const auto commands = server.Commands();
    for (size_t n = intBefore; n < commands.size(); ++n)
        out.commands.push_back(commands[n].strReceived);
    for (int k = 0; k < MeasMatrix::Rows && session.Tables().dblMatrix.Curve(k) > 0; ++k)
        ++out.intPoints;
    out.blnOk = warnings.isEmpty();
    for (const QString& w : warnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    return out;
}

// The least a program can do for the same traffic (as bench_run's): every command character
// by character, each echo read and compared before the next, the 34-character result read after
// every measuring command. Seconds from the first character to the last.
double MinimalClient(const SimServer& server, const std::vector<std::string>& commands, bool& blnOk)
{
    QtSerialPort port;
    QString strError;
    blnOk = port.Open(QString::fromStdString(server.DevicePath()), strError);
    if (!blnOk)
        return 0;
    auto ReadOne = [&port](char& c) {
        while (port.InBufferCount() == 0)
            if (!port.WaitForData(3000))
                return false;
        return port.Input(c);
    };
    QElapsedTimer timer;
    timer.start();
    for (const std::string& strCommand : commands) {
        for (char c : strCommand) {
            char e = 0;
            if (!port.Write(c) || !ReadOne(e) || e != c) {
                blnOk = false;
                return 0;
            }
        }
        if (strCommand.rfind("10", 0) == 0)
            for (int n = 0; n < 34; ++n) {
                char r = 0;
                if (!ReadOne(r)) {
                    blnOk = false;
                    return 0;
                }
            }
    }
    const double dblSeconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    port.Close();
    return dblSeconds;
}

double BestMinimal(const SimServer& server, const std::vector<std::string>& commands, bool& blnOk)
{
    bool blnSecondOk = false;
    const double dblFirst = MinimalClient(server, commands, blnOk);
    const double dblSecond = MinimalClient(server, commands, blnSecondOk);
    blnOk = blnOk && blnSecondOk;
    return std::min(dblFirst, dblSecond);
}

struct Line {
    explicit Line(bool blnPaced) : server(Options(blnPaced), SimServer::Config{false, -1})
    {
        std::string strError;
        blnOk = server.Start(strError);
        if (!blnOk)
            std::fprintf(stderr, "simulator: %s\n", strError.c_str());
    }
    ~Line() { server.Stop(); }
    static SimOptions Options(bool blnPaced)
    {
        SimOptions options;
        options.blnPace9600 = blnPaced;
        return options;
    }
    SimServer server;
    bool blnOk = false;
};

const std::vector<double> Steps{100, 150, 200, 250};

void Bench(const char* strWhat, bool blnPaced)
{
    Line line(blnPaced);
    const Outcome r = line.blnOk ? Run(line.server, Snapshot(50, Steps, 0)) : Outcome{};
    bool blnMinimalOk = false;
    const double dblMinimal = r.blnOk ? BestMinimal(line.server, r.commands, blnMinimalOk) : 0;
    if (!r.blnOk || !blnMinimalOk) {
        std::printf("%s: run failed\n", strWhat);
        return;
    }
    const double dblRun = r.dblWall - 1.0; // without the relay settle wait
    std::printf("%s: %d points at delay 0, session %.3f ms per point, minimal client %.3f ms "
                "(same %zu commands, best of two); ratio %.3f, the session's own %.3f ms per "
                "point, CPU of its thread %.3f ms per point\n",
                strWhat, r.intPoints, dblRun * 1000.0 / r.intPoints,
                dblMinimal * 1000.0 / r.intPoints, r.commands.size(), dblRun / dblMinimal,
                (dblRun - dblMinimal) * 1000.0 / r.intPoints, r.dblCpu * 1000.0 / r.intPoints);
}

void BenchCpu()
{
    Line line(true);
    const Outcome r = line.blnOk ? Run(line.server, Snapshot(2, {200}, 5)) : Outcome{};
    if (!r.blnOk) {
        std::printf("cpu: run failed\n");
        return;
    }
    std::printf("cpu: %d points at a 5 s delay, wall %.3f s, CPU of the program's thread %.3f s, "
                "share %.3f %%\n",
                r.intPoints, r.dblWall, r.dblCpu, 100.0 * r.dblCpu / r.dblWall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString strWhat = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (strWhat.isEmpty() || strWhat == QLatin1String("line"))
        Bench("line", true);
    if (strWhat.isEmpty() || strWhat == QLatin1String("instant"))
        Bench("instant", false);
    if (strWhat.isEmpty() || strWhat == QLatin1String("cpu"))
        BenchCpu();
    return 0;
}
