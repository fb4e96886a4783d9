// Whole runs of the real window and serial port against the simulated instrument on a
// pseudo-terminal, on the platform QT_QPA_PLATFORM names (offscreen when unset; xcb puts the
// window on a real X display).
//
//   line:     a 200-point run at delay 0 against the simulator paced at 9600 baud. Prints the
//             run's time without the 1 s relay settle wait and its ratio to a minimal client of
//             this benchmark's own that, in the same run and against the same simulator, sends
//             the same commands character by character with echo and reads the same
//             34-character results, without any window. Also the ratio to the line's own limit
//             for the traffic: the characters the instrument sent, one per 10 bits at 9600 baud.
//   analysis: the line run once more with the Curve Analysis window open at an operating point,
//             following the run as it goes.
//   instant:  the same run against the simulator answering at once: the time per point, whole
//             window and plot included, the minimal client's, and the difference: the program's
//             own time per point.
//   cpu:      a run of a few points at a 5 s delay. Prints the CPU time of the program's thread
//             (the simulator serves from a thread of its own) as a share of the run's wall time.
//
// Usage: bench_run [line|analysis|instant|cpu]   (all when no argument is given)

#include "AnalysisWindow.h"
#include "QtSerialPort.h"
#include "SimServer.h"
#include "TestWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr double CharSeconds = 10.0 / 9600.0;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void Type(TestWindow& form, Ctl ctl, const QString& strText)
{
    auto* edit = qobject_cast<QLineEdit*>(form.Widget(ctl));
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, strText);
    QTest::keyClick(edit, Qt::Key_Return);
}

struct Setup {
    QString strIntervals, strSteps, strDelay;
    bool blnAnalysis = false; // the Curve Analysis window open at a point during the run
};

struct Outcome {
    double dblWall = 0; // s, the click on "Measure Curve" to the end of the run
    double dblCpu = 0;  // s of this thread meanwhile
    long long intInstrumentChars = 0;
    long long intProgramChars = 0;
    int intPoints = 0;
    double dblDraw = 0, dblEvents = 0;
    std::vector<std::string> commands; // what the program sent in the run, in order
    bool blnOk = false;
};

// A simulator that outlives the window, so the minimal client can follow on the same line.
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

Outcome Run(const Setup& setup, SimServer& server)
{
    Outcome out;
    TestWindow form(std::make_unique<QtSerialPort>(),
                    {QString::fromStdString(server.DevicePath()), QString(), QString(), QString()});
    form.blnPrintWarnings = true;
    form.Form_Load();
    form.show();
    QApplication::processEvents();
    Type(form, Ctl::txtMeasNintv, setup.strIntervals);
    Type(form, Ctl::txtVar2, setup.strSteps);
    Type(form, Ctl::txtDelay, setup.strDelay);
    // The default tube's anode current near Vg 0 V is beyond the low range; the overload warning
    // would count as a failed run.
    form.SetChecked(Ctl::chkIa20mA, true);
    if (setup.blnAnalysis) {
        form.ShowAnalysis();
        form.Analysis()->findChild<QLineEdit*>(QStringLiteral("txtVa"))->setText("175");
        form.Analysis()->findChild<QLineEdit*>(QStringLiteral("txtVg"))->setText("-5");
        QApplication::processEvents();
    }
    auto* start = qobject_cast<QPushButton*>(form.Widget(Ctl::cmdMeasStart));
    start->click(); // filament on
    const size_t intBefore = server.Commands().size();

    QElapsedTimer timer;
    const double dblCpu0 = ThreadCpuSeconds();
    timer.start();
    start->click(); // the run, inside the click
    out.dblWall = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    out.dblCpu = ThreadCpuSeconds() - dblCpu0;
    out.dblDraw = form.dblDrawSeconds;
    out.dblEvents = form.EventsSeconds();

    const auto commands = server.Commands();
    for (size_t n = intBefore; n < commands.size(); ++n) {
        out.intInstrumentChars += static_cast<long long>(commands[n].strSent.size());
        out.intProgramChars += static_cast<long long>(commands[n].strReceived.size());
        out.commands.push_back(commands[n].strReceived);
    }
    for (int k = 0; k < MeasMatrix::Rows && form.State().tables.dblMatrix.Curve(k) > 0; ++k)
        ++out.intPoints;
    out.blnOk = form.warnings.isEmpty();
    form.Form_Unload();
    return out;
}

// The least a program can do for the same traffic: every command character by character, each
// echo read and compared before the next, the 34-character result read after every measuring
// command; no window, no labels, no plot. Seconds from the first character to the last.
double MinimalClient(const SimServer& server, const std::vector<std::string>& commands, bool& blnOk)
{
    constexpr int WaitMs = 3000;
    QtSerialPort port;
    QString strError;
    blnOk = port.Open(QString::fromStdString(server.DevicePath()), strError);
    if (!blnOk) {
        std::fprintf(stderr, "minimal client: %s\n", qPrintable(strError));
        return 0;
    }
    auto ReadOne = [&port](char& c) {
        while (port.InBufferCount() == 0)
            if (!port.WaitForData(WaitMs))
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

// The better of two runs of the minimal client: the ratio to it errs against the program.
double BestMinimal(const SimServer& server, const std::vector<std::string>& commands, bool& blnOk)
{
    bool blnSecondOk = false;
    const double dblFirst = MinimalClient(server, commands, blnOk);
    const double dblSecond = MinimalClient(server, commands, blnSecondOk);
    blnOk = blnOk && blnSecondOk;
    return std::min(dblFirst, dblSecond);
}

const Setup RunOf200{QStringLiteral("50"), QStringLiteral("100 150 200 250"), QStringLiteral("0")};

void BenchLine(bool blnAnalysis)
{
    Line line(true);
    Setup setup = RunOf200;
    setup.blnAnalysis = blnAnalysis;
    const Outcome r = line.blnOk ? Run(setup, line.server) : Outcome{};
    bool blnMinimalOk = false;
    const double dblMinimal = r.blnOk ? BestMinimal(line.server, r.commands, blnMinimalOk) : 0;
    if (!r.blnOk || !blnMinimalOk) {
        std::printf("line: run failed\n");
        return;
    }
    if (blnAnalysis)
        std::printf("line, with the Curve Analysis window following the run:\n");
    const double dblRun = r.dblWall - 1.0; // without the relay settle wait
    const double dblLimit = static_cast<double>(r.intInstrumentChars) * CharSeconds;
    std::printf("line: %d points at delay 0 at 9600 baud, run %.3f s without the 1 s settle wait\n",
                r.intPoints, dblRun);
    std::printf(
        "line: minimal client, same %zu commands on the same line, best of two: %.3f s; ratio %.3f "
        "(goal <= 1.03)\n",
        r.commands.size(), dblMinimal, dblRun / dblMinimal);
    std::printf("line: instrument sent %lld characters, line limit %.3f s, ratio %.3f\n",
                r.intInstrumentChars, dblLimit, dblRun / dblLimit);
    std::printf("line: %.2f ms per point (minimal client %.2f ms), of which redraw %.2f ms and "
                "event processing %.2f ms\n",
                dblRun * 1000.0 / r.intPoints, dblMinimal * 1000.0 / r.intPoints,
                r.dblDraw * 1000.0 / r.intPoints, r.dblEvents * 1000.0 / r.intPoints);
}

void BenchInstant()
{
    Line line(false);
    const Outcome r = line.blnOk ? Run(RunOf200, line.server) : Outcome{};
    bool blnMinimalOk = false;
    const double dblMinimal = r.blnOk ? BestMinimal(line.server, r.commands, blnMinimalOk) : 0;
    if (!r.blnOk || !blnMinimalOk) {
        std::printf("instant: run failed\n");
        return;
    }
    const double dblRun = r.dblWall - 1.0;
    // The pseudo-terminal's round trips and the simulator's thread cost the minimal client as
    // much as the window; what the window adds over it is the program's own time.
    std::printf("instant: %d points at delay 0, instrument answering at once: %.3f ms per point, "
                "whole window and plot\n",
                r.intPoints, dblRun * 1000.0 / r.intPoints);
    std::printf("instant: minimal client %.3f ms per point; the window's own %.3f ms per point "
                "(goal <= 2 ms), of which redraw %.3f ms and event processing %.3f ms\n",
                dblMinimal * 1000.0 / r.intPoints, (dblRun - dblMinimal) * 1000.0 / r.intPoints,
                r.dblDraw * 1000.0 / r.intPoints, r.dblEvents * 1000.0 / r.intPoints);
}

void BenchCpu()
{
    Line line(true);
    const Outcome r =
        line.blnOk
            ? Run({QStringLiteral("2"), QStringLiteral("200"), QStringLiteral("5")}, line.server)
            : Outcome{};
    if (!r.blnOk) {
        std::printf("cpu: run failed\n");
        return;
    }
    std::printf("cpu: %d points at a 5 s delay, wall %.3f s, CPU of the program's thread "
                "%.3f s, share %.2f %% (goal <= 2 %%)\n",
                r.intPoints, r.dblWall, r.dblCpu, 100.0 * r.dblCpu / r.dblWall);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString strWhat = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (strWhat.isEmpty() || strWhat == QLatin1String("line"))
        BenchLine(false);
    if (strWhat.isEmpty() || strWhat == QLatin1String("analysis"))
        BenchLine(true);
    if (strWhat.isEmpty() || strWhat == QLatin1String("instant"))
        BenchInstant();
    if (strWhat.isEmpty() || strWhat == QLatin1String("cpu"))
        BenchCpu();
    return 0;
}
