// Time of what the analysis window does on each refresh while it follows a run: both full
// tables (200 points each, 11 curves of the triode model, the second 3 % up) made families,
// the parameters at an operating point given by its current (Ia and Ia + Is), and the
// comparison of the two tables with the verdict at that point.
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Matching.h"
#include "SmallSignal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int intRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    // 11 grid voltages, 18 anode voltages: 198 points, as near to the table's 200 as an even
    // sweep comes.
    const std::vector<double> dblSteps = Steps(-5, 0, 0.5);
    const std::vector<double> dblSweep = Steps(40, 380, 20);
    const MeasMatrix current = MatrixFromFamily(KorenFamily(true, dblSteps, dblSweep, 0.15));
    const MeasMatrix stored = MatrixFromFamily(KorenFamily(true, dblSteps, dblSweep, 0.15, 1.03));
    OperatingPoint point;
    point.dblVa = 250;
    point.dblIa = 1.2;

    std::vector<double> dblMs;
    dblMs.reserve(static_cast<size_t>(intRuns));
    double dblCheck = 0;
    for (int n = 0; n < intRuns; ++n) {
        const auto t0 = std::chrono::steady_clock::now();
        const CurveFamily a = FamilyFromMatrix(current, 2, "current");
        const CurveFamily b = FamilyFromMatrix(stored, 2, "stored");
        const Parameters p = ParametersAt(a, point);
        const Comparison c = CompareFamilies(b, a, point, 5);
        const auto t1 = std::chrono::steady_clock::now();
        dblCheck += p.anode.dblGm + c.ia.dblMaxPercent;
        if (!p.strError.empty() || !c.strError.empty()) {
            std::fprintf(stderr, "bench_analysis: %s%s\n", p.strError.c_str(), c.strError.c_str());
            return 1;
        }
        dblMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(dblMs.begin(), dblMs.end());
    double dblSum = 0;
    for (double d : dblMs)
        dblSum += d;
    std::printf(
        "Analysis refresh: 2 tables of %d points in %zu curves made families, gm, ra and mu "
        "at (Va, Ia) for Ia and Ia+Is, comparison with verdict\n",
        static_cast<int>(dblSteps.size() * dblSweep.size()), dblSteps.size());
    std::printf("runs %d  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms  (goal <= 5 "
                "ms)  [%g]\n",
                intRuns, dblSum / intRuns, dblMs[dblMs.size() / 2],
                dblMs[std::min(dblMs.size() - 1, dblMs.size() * 99 / 100)], dblMs.back(),
                dblCheck / intRuns);
    return 0;
}
