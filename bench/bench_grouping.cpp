// Time and peak memory of sorting lots into pairs and quads at one operating point, and the
// quads heuristic's gap to the exact search at 16 tubes.
//
// The shop's lots are simulated triodes of one type (Koren's 12AU7: MU 21.5, EX 1.3, KG1 1180,
// KP 84, KVB 300) read at Va 250 V, Vg -8 V and sorted at 5 %: a realistic lot draws KG1 with
// a 5 % and MU with a 2 % standard deviation; a tight one 0.5 % and 0.2 %, so that nearly every
// two tubes are within tolerance; the same lots read at a current of 10 mA, matched on their
// grid voltages (within 0.1 V) and gm. Each case runs in a child process of its own, whose peak
// resident memory is the figure given.
//
// The curve metric on such lots, each tube's signature its grid voltages at 81 points of a
// window (Va 150 to 300 V, Ia 2 to 15 mA) with 5 mV of noise, as --range gives it: the
// distances read when the search asks for them, and beside them the table of every pair read
// first (the tests' reference), its time and memory.
#include "DenseGrouping.h"
#include "Grouping.h"
#include "TubeModels.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// A lot of simulated 12AU7s, KG1 and MU drawn with the given relative deviations.
std::vector<LotTube> TriodeLot(int n, double dblKg1Spread, double dblMuSpread, unsigned intSeed)
{
    std::mt19937 rng(intSeed);
    std::normal_distribution<double> g(0, 1);
    std::vector<LotTube> lot;
    for (int k = 0; k < n; ++k) {
        KorenParams p;
        p.dblMu = 21.5 * (1 + dblMuSpread * g(rng));
        p.dblEx = 1.3;
        p.dblKg1 = 1180 * (1 + dblKg1Spread * g(rng));
        p.dblKp = 84;
        p.dblKvb = 300;
        const ModelPoint m = ModelAt(TubeModelKind::Triode, p, 250, -8, 0);
        lot.push_back({m.dblIa, m.dblIaByVg, {}});
    }
    return lot;
}

// The same lot read at a current of 10 mA: each tube's grid voltage for it (by bisection) and
// its gm there.
std::vector<LotTube> AtCurrent(int n, double dblKg1Spread, double dblMuSpread, unsigned intSeed)
{
    std::mt19937 rng(intSeed);
    std::normal_distribution<double> g(0, 1);
    std::vector<LotTube> lot;
    for (int k = 0; k < n; ++k) {
        KorenParams p;
        p.dblMu = 21.5 * (1 + dblMuSpread * g(rng));
        p.dblEx = 1.3;
        p.dblKg1 = 1180 * (1 + dblKg1Spread * g(rng));
        p.dblKp = 84;
        p.dblKvb = 300;
        double lo = -20, hi = 0;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (ModelAt(TubeModelKind::Triode, p, 250, mid, 0).dblIa < 10 ? lo : hi) = mid;
        }
        LotTube t;
        t.dblI = 10;
        t.dblGm = ModelAt(TubeModelKind::Triode, p, 250, lo, 0).dblIaByVg;
        t.dblVg = lo;
        lot.push_back(t);
    }
    return lot;
}

// A lot of simulated 12AU7s for the curve metric: at Va 250 V, Vg -8 V, and each tube's grid
// voltages for 9 currents at 9 anode voltages of the window, then the same negated.
std::vector<LotTube> CurveLot(int n, double dblKg1Spread, double dblMuSpread, unsigned intSeed)
{
    std::mt19937 rng(intSeed);
    std::normal_distribution<double> g(0, 1);
    std::vector<LotTube> lot;
    for (int k = 0; k < n; ++k) {
        KorenParams p;
        p.dblMu = 21.5 * (1 + dblMuSpread * g(rng));
        p.dblEx = 1.3;
        p.dblKg1 = 1180 * (1 + dblKg1Spread * g(rng));
        p.dblKp = 84;
        p.dblKvb = 300;
        const ModelPoint m = ModelAt(TubeModelKind::Triode, p, 250, -8, 0);
        LotTube t{m.dblIa, m.dblIaByVg, {}};
        for (int a = 0; a < 9; ++a)
            for (int i = 0; i < 9; ++i) {
                const double va = 150 + 150.0 * a / 8, ia = 2 + 13.0 * i / 8;
                double lo = -30, hi = 0;
                for (int b = 0; b < 50; ++b) {
                    const double mid = (lo + hi) / 2;
                    (ModelAt(TubeModelKind::Triode, p, va, mid, 0).dblIa < ia ? lo : hi) = mid;
                }
                t.dblCurve.push_back(lo + 0.005 * g(rng));
            }
        for (int s = 0; s < 81; ++s)
            t.dblCurve.push_back(-t.dblCurve[static_cast<size_t>(s)]);
        lot.push_back(std::move(t));
    }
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
    std::printf("%-40s runs %3d  median %9.3f ms  worst %9.3f ms", strWhat, intRuns,
                dblMs[dblMs.size() / 2], dblMs.back());
    if (std::isfinite(dblGoal))
        std::printf("  (goal <= %g ms)", dblGoal);
    std::printf("  groups %.1f", static_cast<double>(intGroups) / intRuns);
}

// One shop's lot sorted in a child process: its time, then its peak memory.
void ShopLot(const char* strWhat, GroupSize size, int n, bool blnTight, double dblGoal,
             bool blnAtCurrent = false)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const double dblKg1 = blnTight ? 0.005 : 0.05, dblMu = blnTight ? 0.002 : 0.02;
        const std::vector<LotTube> lot =
            blnAtCurrent ? AtCurrent(n, dblKg1, dblMu, 7) : TriodeLot(n, dblKg1, dblMu, 7);
        Time(
            strWhat, 3, [&] { return GroupLot(lot, size, 5, GroupMetric::Point).groups.size(); },
            dblGoal);
        std::fflush(stdout);
        _exit(0);
    }
    int intStatus = 0;
    rusage usage{};
    wait4(pid, &intStatus, 0, &usage);
    std::printf("  peak %.0f MB%s\n", static_cast<double>(usage.ru_maxrss) / 1024,
                WIFEXITED(intStatus) && WEXITSTATUS(intStatus) == 0 ? "" : "  FAILED");
}

// A lot sorted by the curve metric in a child process, by the distances read when asked for or
// (blnDense) by the table of every pair: its time, the summed cost, then its peak memory.
void CurveShopLot(const char* strWhat, GroupSize size, int n, bool blnTight, bool blnDense)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const double dblKg1 = blnTight ? 0.005 : 0.05, dblMu = blnTight ? 0.002 : 0.02;
        const std::vector<LotTube> lot = CurveLot(n, dblKg1, dblMu, 7);
        double dblCost = 0;
        Time(
            strWhat, 1,
            [&] {
                const LotGrouping r = blnDense ? dense::GroupLot(lot, size, 5, GroupMetric::Curve)
                                               : GroupLot(lot, size, 5, GroupMetric::Curve);
                dblCost = r.dblCost;
                return r.groups.size();
            },
            NAN);
        std::printf("  cost %.6f V", dblCost);
        std::fflush(stdout);
        _exit(0);
    }
    int intStatus = 0;
    rusage usage{};
    wait4(pid, &intStatus, 0, &usage);
    std::printf("  peak %.0f MB%s\n", static_cast<double>(usage.ru_maxrss) / 1024,
                WIFEXITED(intStatus) && WEXITSTATUS(intStatus) == 0 ? "" : "  FAILED");
}

} // namespace

int main()
{
    ShopLot("pairs of 1000, realistic", GroupSize::Pairs, 1000, false, 1000);
    ShopLot("pairs of 1000, tight", GroupSize::Pairs, 1000, true, 1000);
    ShopLot("pairs of 5000, realistic", GroupSize::Pairs, 5000, false, 10000);
    ShopLot("pairs of 5000, tight", GroupSize::Pairs, 5000, true, 10000);
    ShopLot("quads of 5000, realistic", GroupSize::Quads, 5000, false, 2000);
    ShopLot("quads of 5000, tight", GroupSize::Quads, 5000, true, 2000);
    ShopLot("pairs of 5000 at 10 mA, realistic", GroupSize::Pairs, 5000, false, 10000, true);
    ShopLot("pairs of 5000 at 10 mA, tight", GroupSize::Pairs, 5000, true, 10000, true);
    ShopLot("quads of 5000 at 10 mA, realistic", GroupSize::Quads, 5000, false, 2000, true);
    for (const bool blnDense : {false, true}) {
        std::printf("curve metric, %s\n", blnDense ? "the table of every pair first (as before)"
                                                   : "distances read when asked for");
        CurveShopLot("  curve pairs of 1000, realistic", GroupSize::Pairs, 1000, false, blnDense);
        CurveShopLot("  curve pairs of 1000, tight", GroupSize::Pairs, 1000, true, blnDense);
        CurveShopLot("  curve pairs of 5000, realistic", GroupSize::Pairs, 5000, false, blnDense);
        CurveShopLot("  curve pairs of 5000, tight", GroupSize::Pairs, 5000, true, blnDense);
        CurveShopLot("  curve quads of 5000, realistic", GroupSize::Quads, 5000, false, blnDense);
    }

    std::mt19937 rng(2026);
    const std::vector<LotTube> lot200 = RandomLot(rng, 200);
    const std::vector<LotTube> lot16 = RandomLot(rng, 16);
    Time(
        "pairs of 200", 20,
        [&] { return GroupLot(lot200, GroupSize::Pairs, 5, GroupMetric::Point).groups.size(); },
        100);
    std::printf("\n");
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
    std::printf("\n");
    Time(
        "quads of 200 at a current", 20,
        [&] { return GroupLot(atCurrent, GroupSize::Quads, 5, GroupMetric::Point).groups.size(); },
        1000);
    std::printf("\n");
    Time(
        "exact quads of 16", 20,
        [&] { return GroupQuadsExact(lot16, 5, GroupMetric::Point).groups.size(); }, 1000);
    std::printf("\n");
    // The search's worst case: every quad of the lot is within tolerance.
    std::vector<LotTube> alike = lot16;
    for (LotTube& t : alike)
        t = {20 + 0.01 * t.dblI, 5 + 0.01 * t.dblGm, {}};
    Time(
        "exact quads of 16, all alike", 20,
        [&] { return GroupQuadsExact(alike, 5, GroupMetric::Point).groups.size(); }, 1000);
    std::printf("\n");
    Time(
        "quads of 200 (heuristic)", 20,
        [&] { return GroupLot(lot200, GroupSize::Quads, 5, GroupMetric::Point).groups.size(); },
        1000);
    std::printf("\n");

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
