// Time of sorting a lot into pairs and quads at one operating point, and the quads heuristic's
// gap to the exact search at 16 tubes. The lots are random tubes spread +-8 % in Ia and gm
// around 20 mA and 5 mA/V, sorted at 5 %.
#include "Grouping.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{

std::vector<LotTube> RandomLot(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> u(-0.08, 0.08);
    std::vector<LotTube> lot;
    for (int k = 0; k < n; ++k)
        lot.push_back({20 * (1 + u(rng)), 5 * (1 + u(rng)), {}});
    return lot;
}

// Median and worst of runs, in ms.
void Time(const char* strWhat, int intRuns, const std::function<size_t()>& run, double dblGoal)
{
    std::vector<double> dblMs;
    size_t intGroups = 0;
    for (int r = 0; r < intRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        intGroups += run();
        const auto t1 = std::chrono::steady_clock::now();
        dblMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(dblMs.begin(), dblMs.end());
    std::printf("%-34s runs %3d  median %8.3f ms  worst %8.3f ms  (goal <= %g ms)  groups %.1f\n",
                strWhat, intRuns, dblMs[dblMs.size() / 2], dblMs.back(), dblGoal,
                static_cast<double>(intGroups) / intRuns);
}

} // namespace

int main()
{
    std::mt19937 rng(2026);
    const std::vector<LotTube> lot200 = RandomLot(rng, 200);
    const std::vector<LotTube> lot16 = RandomLot(rng, 16);
    Time(
        "pairs of 200", 20,
        [&] { return GroupLot(lot200, GroupSize::Pairs, 5, GroupMetric::Point).groups.size(); },
        100);
    // Read at one current: the same current, the grid voltages spread +-150 mV, 100 mV apart
    // at most in a group.
    std::vector<LotTube> atCurrent = lot200;
    std::uniform_real_distribution<double> vg(-10.15, -9.85);
    for (LotTube& t : atCurrent) {
        t.dblI = 20;
        t.dblVg = vg(rng);
    }
    Time(
        "pairs of 200 at a current", 20,
        [&] { return GroupLot(atCurrent, GroupSize::Pairs, 5, GroupMetric::Point).groups.size(); },
        100);
    Time(
        "quads of 200 at a current", 20,
        [&] { return GroupLot(atCurrent, GroupSize::Quads, 5, GroupMetric::Point).groups.size(); },
        1000);
    Time(
        "exact quads of 16", 20,
        [&] { return GroupQuadsExact(lot16, 5, GroupMetric::Point).groups.size(); }, 1000);
    // The search's worst case: every quad of the lot is within tolerance.
    std::vector<LotTube> alike = lot16;
    for (LotTube& t : alike)
        t = {20 + 0.01 * t.dblI, 5 + 0.01 * t.dblGm, {}};
    Time(
        "exact quads of 16, all alike", 20,
        [&] { return GroupQuadsExact(alike, 5, GroupMetric::Point).groups.size(); }, 1000);
    Time(
        "quads of 200 (heuristic)", 20,
        [&] { return GroupLot(lot200, GroupSize::Quads, 5, GroupMetric::Point).groups.size(); },
        1000);

    // The gap at 16 tubes over many lots: quads the heuristic misses, and its extra cost where
    // it finds as many.
    constexpr int Lots = 200;
    int intExact = 0, intHeuristic = 0, intShort = 0, intSame = 0;
    double dblExtra = 0;
    for (int k = 0; k < Lots; ++k) {
        const std::vector<LotTube> lot = RandomLot(rng, 16);
        const LotGrouping exact = GroupQuadsExact(lot, 5, GroupMetric::Point);
        const LotGrouping heuristic = GroupQuadsHeuristic(lot, 5, GroupMetric::Point);
        intExact += static_cast<int>(exact.groups.size());
        intHeuristic += static_cast<int>(heuristic.groups.size());
        if (heuristic.groups.size() < exact.groups.size()) {
            ++intShort;
        } else {
            ++intSame;
            dblExtra += exact.dblCost > 0 ? (heuristic.dblCost - exact.dblCost) / exact.dblCost : 0;
        }
    }
    std::printf("quads heuristic at 16, %d lots: %d quads against %d exact (%.1f %% fewer); "
                "fewer quads in %d lots; where as many, %.1f %% more summed spread on average\n",
                Lots, intHeuristic, intExact,
                intExact > 0 ? 100.0 * (intExact - intHeuristic) / intExact : 0.0, intShort,
                intSame > 0 ? 100 * dblExtra / intSame : 0.0);
    return 0;
}
