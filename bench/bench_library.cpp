// Time of the tube library on SQLite, in process: adding one data file of 200 points (one
// transaction each, as Keep in Library and orvalo-library add do), listing 10,000 tubes, and
// the Tube Library window filled with those 10,000 (read, model reset, the window painted).
#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"
#include "TubeFiles.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Report(const char* strWhat, std::vector<double> dblMs, double dblGoal)
{
    std::sort(dblMs.begin(), dblMs.end());
    double dblSum = 0;
    for (double d : dblMs)
        dblSum += d;
    std::printf("%s: runs %zu  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms  (goal "
                "<= %g ms)\n",
                strWhat, dblMs.size(), dblSum / double(dblMs.size()), dblMs[dblMs.size() / 2],
                dblMs[std::min(dblMs.size() - 1, dblMs.size() * 99 / 100)], dblMs.back(), dblGoal);
}

KeptMeasurement Tube(const QByteArray& bytes, int n)
{
    KeptMeasurement item;
    item.bytes = bytes;
    item.strType = n % 3 == 0 ? QStringLiteral("EL34") : QStringLiteral("6L6GC");
    item.strLabel = QStringLiteral("LOT7-%1").arg(n, 5, 10, QLatin1Char('0'));
    item.strNote = n % 10 == 0 ? QStringLiteral("matched pair candidate") : QString();
    item.measured = QDateTime::currentDateTimeUtc();
    item.setup = KeptSetup{2, 20, 400, 19, false, {-1, -2, -3}, 0, 6.3, 1, false, false};
    item.flags = {{3, true, false}};
    return item;
}

// The same bytes kept again and again: the timing's fixture, not a lot.
AddChoice SameBytes()
{
    AddChoice choice;
    choice.blnAllowDuplicate = true;
    return choice;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString strError;

    // One file of 200 points, added one at a time.
    {
        std::unique_ptr<Library> library =
            Library::Open(dir.filePath(QStringLiteral("add.sqlite")), strError);
        if (!library) {
            std::fprintf(stderr, "bench_library: %s\n", qPrintable(strError));
            return 1;
        }
        const QByteArray bytes = TubeFile(1, 10, 20);
        std::vector<double> dblMs;
        for (int n = 0; n < 300; ++n) {
            std::vector<KeptMeasurement> items{Tube(bytes, n)};
            const auto t0 = Clock::now();
            if (!library->Add(items, strError, {}, SameBytes())) {
                std::fprintf(stderr, "bench_library: %s\n", qPrintable(strError));
                return 1;
            }
            dblMs.push_back(Ms(t0, Clock::now()));
        }
        Report("Add one data file of 200 points (SQLite, one transaction)", dblMs, 5);
    }

    // 10,000 tubes.
    const QString strLot = dir.filePath(QStringLiteral("lot.sqlite"));
    std::unique_ptr<Library> library = Library::Open(strLot, strError);
    if (!library) {
        std::fprintf(stderr, "bench_library: %s\n", qPrintable(strError));
        return 1;
    }
    std::vector<KeptMeasurement> items;
    for (int n = 0; n < 10000; ++n)
        items.push_back(Tube(TubeFile(n, 3, 6), n));
    const auto tFill = Clock::now();
    if (!library->Add(items, strError, {}, SameBytes())) {
        std::fprintf(stderr, "bench_library: %s\n", qPrintable(strError));
        return 1;
    }
    std::printf("(10,000 tubes added in one transaction in %.0f ms)\n", Ms(tFill, Clock::now()));
    {
        std::vector<double> dblMs;
        size_t intListed = 0;
        for (int n = 0; n < 30; ++n) {
            std::vector<KeptSummary> tubes;
            const auto t0 = Clock::now();
            library->List({}, tubes, strError);
            dblMs.push_back(Ms(t0, Clock::now()));
            intListed = tubes.size();
        }
        std::printf("(listed %zu)\n", intListed);
        Report("List 10,000 tubes (SQLite)", dblMs, 50);
    }
    library.reset();

    // The window filled with them, on this platform.
    LibrarySession session(strLot, QString());
    LibraryWindow window(session, [](const QString& s) {
        std::fprintf(stderr, "bench_library: %s\n", qPrintable(s));
    });
    window.resize(900, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    std::vector<double> dblMs;
    for (int n = 0; n < 15; ++n) {
        const auto t0 = Clock::now();
        window.Refresh();
        window.repaint();
        QCoreApplication::processEvents();
        dblMs.push_back(Ms(t0, Clock::now()));
    }
    std::printf("(rows shown %d)\n", window.Table()->model()->rowCount());
    Report(
        qPrintable(QStringLiteral("Tube Library window filled with 10,000 tubes and painted (%1)")
                       .arg(QGuiApplication::platformName())),
        dblMs, 200);
    return 0;
}
