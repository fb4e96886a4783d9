// Time of a stage solved with its distortion: the operating point, the gain, the headroom, the
// input peak for the output peak and one period of 256 samples with its harmonics, for a
// triode bypassed and unbypassed and a pentode. Goal: at most 20 ms each, so that the Stage
// page follows an edited field without a visible pause.
#include "Stage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{

void Measure(const char* strWhat, const StageTube& tube, const StageCircuit& c, double dblSwing)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Runs = 50;
    double dblBest = 1e300, dblSum = 0;
    StageResult r;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        r = SolveStage(tube, c, dblSwing);
        const double dblMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        dblBest = std::min(dblBest, dblMs);
        dblSum += dblMs;
    }
    std::printf("%-28s %6.3f ms mean, %6.3f ms best; Ia %.3f mA, gain %.2f, THD %.3f %% at %g V "
                "peak%s\n",
                strWhat, dblSum / Runs, dblBest, r.dblIa, r.dblGain, r.dblThd, dblSwing,
                r.blnOk ? "" : " (refused)");
}

} // namespace

int main()
{
    StageTube triode;
    triode.params = {100, 1.4, 1060, 0, 600, 300};
    StageCircuit c; // B+ 250 V, Ra 100k, Rk 1.5k bypassed
    Measure("triode, bypassed", triode, c, 10);
    c.blnBypassed = false;
    c.dblRl = 220e3;
    Measure("triode, unbypassed, loaded", triode, c, 10);

    StageTube pentode;
    pentode.kind = TubeModelKind::Pentode;
    pentode.params = {10.98593, 1.354503, 659.6311, 1375.118, 59.79561, 24.09052};
    pentode.dblVs = 250;
    StageCircuit p;
    p.dblBplus = 300;
    p.dblRa = 4.7e3;
    p.dblRk = 470;
    p.blnBypassed = false;
    p.dblRl = 10e3;
    Measure("pentode, unbypassed, loaded", pentode, p, 30);
    return 0;
}
