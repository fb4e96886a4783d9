// The Curves window during a run: 20 files of 200 points each (10 curves of 20) shown with the
// run's table beside them, the run's 200 points coming in one at a time. Each point is handed
// to the window as Form1 hands it (TablesChanged) and painted by the window's pacer when its
// frame is due (PaintIfDue, where the link has time); the time of that painting is measured:
// reading the tables, rendering and the widget's painting onto the display. Points that widen
// the autoscale range render everything again and are reported apart. Runs on the platform
// QT_QPA_PLATFORM names (offscreen when unset); scripts/bench runs it offscreen and on xcb.
// Goal: at most 2 ms per point on xcb.

#include "Clock.h"
#include "CurvesView.h"
#include "CurvesWindow.h"
#include "FamilyBuild.h"
#include "RepaintPacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
// Ia(Va) curves for Vg 0, -1, ... like a triode's, scaled.
CurveFamily Family(double dblScale)
{
    CurveFamily f;
    f.swept = Electrode::Va;
    f.stepped = Electrode::Vg;
    for (int c = 0; c < 10; ++c) {
        Curve curve;
        curve.dblStep = -c;
        for (int k = 0; k < 20; ++k) {
            CurvePoint p;
            p.dblVa = 20 + 20 * k;
            p.dblVg = -c;
            p.dblVf = 6.3;
            const double dblDrive = std::max(0.0, p.dblVa / 20 - c);
            p.dblIa = dblScale * 0.05 * std::pow(dblDrive, 1.5);
            p.dblIs = 0.1 * p.dblIa;
            curve.points.push_back(p);
        }
        f.curves.push_back(curve);
    }
    return f;
}

// The program thread's processor time, ms: what the painting costs this process, apart from
// other programs' load on the machine.
double ThreadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Print(const char* strWhat, const std::vector<double>& ms, const std::vector<double>& cpu)
{
    if (ms.empty()) {
        std::printf("  %-30s none\n", strWhat);
        return;
    }
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    std::printf("  %-30s %3zu points, median %.3f ms, 90th %.3f ms, max %.3f ms; processor "
                "median %.3f ms\n",
                strWhat, ms.size(), Median(ms), s[s.size() * 9 / 10], s.back(), Median(cpu));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("bench_curves on %s\n", qPrintable(QGuiApplication::platformName()));

    for (bool blnMarkers : {false, true}) {
        AppState st;
        st.setup.intMeasType = 2; // Va swept, Vg stepped
        st.axes.intXcol = ColVa;
        st.axes.dblXmax = st.axes.dblXhigh = 400;
        st.axes.dblYmax = st.axes.dblYhigh = 20;
        MonotonicClock clock;
        CurvesWindow window(st, clock, nullptr, nullptr);
        window.resize(1000, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return EXIT_FAILURE;
        for (int n = 0; n < 20; ++n)
            window.AddFile(QStringLiteral("/bench/tube%1.ovd").arg(n), Family(1 + 0.03 * n));
        window.SetMarkers(blnMarkers);
        window.Refresh();
        QTest::qWait(100);

        // The run's table, planned and measured point by point, a little below the files.
        const MeasMatrix planned = MatrixFromFamily(Family(0.9));
        for (int r = 0; r < MeasMatrix::Rows; ++r)
            st.tables.dblMatrix(r, ColCurve) = -std::fabs(planned.Curve(r));
        for (int c = 1; c < MeasMatrix::Cols; ++c)
            for (int r = 0; r < MeasMatrix::Rows; ++r)
                st.tables.dblMatrix(r, c) = planned(r, c);

        st.run.intRunState = RunMeasuring;
        std::vector<double> dblLive, dblWidened, dblLiveCpu, dblWidenedCpu;
        for (int r = 0; r < MeasMatrix::MaxPoints; ++r) {
            st.tables.dblMatrix(r, ColCurve) = planned(r, ColCurve);
            const PlotRanges before = window.Ranges();
            window.TablesChanged();
            // The link's wait for the display's frame, then the painting where it has time.
            for (double dblWait = window.Pacer().SecondsToFrame(); dblWait > 0;
                 dblWait = window.Pacer().SecondsToFrame())
                QThread::usleep(static_cast<unsigned long>(dblWait * 1e6) + 50);
            QElapsedTimer timer;
            const double dblCpu = ThreadMs();
            timer.start();
            window.Pacer().PaintIfDue();
            const double dblMs = static_cast<double>(timer.nsecsElapsed()) * 1e-6;
            const bool blnSame = window.Ranges() == before;
            (blnSame ? dblLive : dblWidened).push_back(dblMs);
            (blnSame ? dblLiveCpu : dblWidenedCpu).push_back(ThreadMs() - dblCpu);
            // Whatever the event loop has for the window (the display's replies) between points.
            QCoreApplication::processEvents();
        }
        st.run.intRunState = RunFilamentOn;
        std::printf("20 files of 200 points and a run of 200, markers %s:\n",
                    blnMarkers ? "on" : "off");
        Print("a new point", dblLive, dblLiveCpu);
        Print("a point that widened the axes", dblWidened, dblWidenedCpu);
        QElapsedTimer timer;
        timer.start();
        constexpr int Full = 20;
        for (int i = 0; i < Full; ++i)
            window.Refresh();
        std::printf("  %-30s %.3f ms\n", "everything rendered again",
                    static_cast<double>(timer.nsecsElapsed()) * 1e-6 / Full);
    }
    return EXIT_SUCCESS;
}
