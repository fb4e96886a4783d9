// Whole runs of the real window and serial port against the simulated instrument on a
// pseudo-terminal, paced at 9600 baud (offscreen platform).
//
//   line: a 200-point run at delay 0. Prints the run's time without the 1 s relay settle wait,
//         and its ratio to the line's own limit for the same traffic: the characters the
//         instrument sent (echoes and results), one per 10 bits at 9600 baud. The full
//         half-duplex figure, with the program's own characters on the line too, is printed
//         beside it.
//   cpu:  a run of a few points at a 5 s delay. Prints the CPU time of the program's thread
//         (the simulator serves from a thread of its own) as a share of the run's wall time.
//
//   analysis: the line run once more with the Curve Analysis window open at an operating point,
//         following the run as it goes.
//
// Usage: bench_run [line|cpu|analysis]   (all when no argument is given)

#include "AnalysisWindow.h"
#include "QtSerialPort.h"
#include "SimServer.h"
#include "TestWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <ctime>
#include <memory>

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
    bool blnOk = false;
};

Outcome Run(const Setup& setup)
{
    Outcome out;
    SimOptions options;
    options.blnPace9600 = true;
    SimServer server(options);
    std::string strError;
    if (!server.Start(strError)) {
        std::fprintf(stderr, "simulator: %s\n", strError.c_str());
        return out;
    }
    {
        TestWindow form(
            std::make_unique<QtSerialPort>(),
            {QString::fromStdString(server.DevicePath()), QString(), QString(), QString()});
        form.blnPrintWarnings = true;
        form.Form_Load();
        form.show();
        QApplication::processEvents();
        Type(form, Ctl::txtMeasNintv, setup.strIntervals);
        Type(form, Ctl::txtVar2, setup.strSteps);
        Type(form, Ctl::txtDelay, setup.strDelay);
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
        }
        for (int k = 0; k < MeasMatrix::Rows && form.State().tables.dblMatrix.Curve(k) > 0; ++k)
            ++out.intPoints;
        out.blnOk = form.warnings.isEmpty();
    }
    server.Stop();
    return out;
}

void BenchLine(bool blnAnalysis)
{
    const Outcome r = Run({QStringLiteral("50"), QStringLiteral("100 150 200 250"),
                           QStringLiteral("0"), blnAnalysis});
    if (!r.blnOk) {
        std::printf("line: run failed\n");
        return;
    }
    if (blnAnalysis)
        std::printf("line, with the Curve Analysis window following the run:\n");
    const double dblRun = r.dblWall - 1.0; // without the relay settle wait
    const double dblLimit = static_cast<double>(r.intInstrumentChars) * CharSeconds;
    const double dblHalfDuplex =
        static_cast<double>(r.intInstrumentChars + r.intProgramChars) * CharSeconds;
    std::printf("line: %d points at delay 0, run %.3f s without the 1 s settle wait\n", r.intPoints,
                dblRun);
    std::printf("line: instrument sent %lld characters, line limit %.3f s, ratio %.3f "
                "(goal <= 1.05)\n",
                r.intInstrumentChars, dblLimit, dblRun / dblLimit);
    std::printf("line: with the program's %lld characters on the line too: limit %.3f s, "
                "ratio %.3f\n",
                r.intProgramChars, dblHalfDuplex, dblRun / dblHalfDuplex);
    std::printf("line: %.2f ms per point, of which redraw %.2f ms and event processing %.2f ms\n",
                dblRun * 1000.0 / r.intPoints, r.dblDraw * 1000.0 / r.intPoints,
                r.dblEvents * 1000.0 / r.intPoints);
}

void BenchCpu()
{
    const Outcome r = Run({QStringLiteral("2"), QStringLiteral("200"), QStringLiteral("5")});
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
    if (strWhat.isEmpty() || strWhat == QLatin1String("cpu"))
        BenchCpu();
    return 0;
}
