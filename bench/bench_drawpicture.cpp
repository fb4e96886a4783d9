// Time of one DrawPicture of a full table on the window's picture: 200 rows in 11 curves,
// Ia and Is, stored curves shown, markers and grid on, 500 x 329 pixels. Then the same table
// measured point by point into the window's retained picture (PlotPicture), as a run draws it.
#include "DrawPicture.h"
#include "ImageSurface.h"
#include "PlotAxes.h"
#include "PlotPicture.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// 11 curves over 200 rows (the last 2 rows short), currents rising with the anode voltage.
void FullTable(MeasMatrix& m, double dblScale)
{
    int r = 0;
    for (int k = 1; k <= 11 && r < MeasMatrix::MaxPoints; ++k)
        for (int j = 0; j < 19 && r < MeasMatrix::MaxPoints; ++j, ++r) {
            m(r, ColCurve) = k;
            m(r, ColVa) = 10.0 * j + 10;
            m(r, ColVg) = -0.5 * k;
            m(r, ColIa) = dblScale * (12 - k) * 0.05 * j;
            m(r, ColIs) = dblScale * (12 - k) * 0.015 * j;
        }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Comic Sans Ms"), QStringLiteral("Comic Neue"));

    AppState st;
    SetVaAxes(st);
    FullTable(st.tables.dblMatrix, 1.0);
    FullTable(st.tables.dblMatrixStored, 0.9);
    st.tables.blnRecall = true;

    st.plot = {true, true, true, true, QStringLiteral("Vg")}; // every box ticked
    ImageSurface surface(QSize(500, 329));
    for (int i = 0; i < 20; ++i) { // warm-up: fonts, glyph caches
        DrawPicture(st, surface);
        surface.Image();
    }

    const int intRuns = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    std::vector<double> dblMs;
    dblMs.reserve(intRuns);
    QElapsedTimer timer;
    for (int i = 0; i < intRuns; ++i) {
        timer.start();
        DrawPicture(st, surface);
        surface.Image(); // the picture complete, as the window shows it
        dblMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    auto Print = [](const char* strWhat, std::vector<double>& dblTimes) {
        double dblTotal = 0;
        for (double d : dblTimes)
            dblTotal += d;
        std::sort(dblTimes.begin(), dblTimes.end());
        std::printf("%s\n  runs %zu  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms\n",
                    strWhat, dblTimes.size(), dblTotal / static_cast<double>(dblTimes.size()),
                    dblTimes[dblTimes.size() / 2],
                    dblTimes[std::min(dblTimes.size() - 1, dblTimes.size() * 99 / 100)],
                    dblTimes.back());
    };
    Print("DrawPicture 500 x 329, 200 rows, 11 curves, Ia+Is, stored, markers, grid "
          "(goal <= 2 ms)",
          dblMs);

    // A run: the table pending, then one row measured and drawn at a time.
    const MeasMatrix full = st.tables.dblMatrix;
    PlotPicture plot(QSize(500, 329));
    std::vector<double> dblPointMs;
    for (int intPass = 0; intPass < std::max(1, intRuns / 100); ++intPass) {
        for (int r = 0; r < MeasMatrix::Rows; ++r)
            st.tables.dblMatrix(r, ColCurve) = -full(r, ColCurve);
        plot.Draw(st);
        for (int r = 0; r < MeasMatrix::MaxPoints; ++r) {
            st.tables.dblMatrix(r, ColCurve) = full(r, ColCurve);
            timer.start();
            plot.Draw(st);
            plot.Image();
            dblPointMs.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    Print("the same, point by point into the retained picture, per point", dblPointMs);
    return 0;
}
