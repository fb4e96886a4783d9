// Time of a Koren model fit to a full measurement: 11 curves of 18 points (198, the most a
// measurement holds being 200), made from the simulator's 12AU7 and EL34 with one converter
// code of noise. Goals: 100 ms for a triode, 300 ms for a pentode, so that Fit is interactive.
// Then the Dempwolf-Zoelzer triode, and the choice of --fit best (both models fitted once per
// curve left out, 22 fits and 2 more): a second or so per file is fine for a batch.
#include "ModelChoice.h"
#include "ModelFit.h"
#include "TubeModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace
{

CurveFamily Family(const TubeParams& tube, double dblVgFirst, double dblVgStep, double dblVs,
                   double dblNoiseMa, double dblNoiseIsMa)
{
    CurveFamily family;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int c = 0; c < 11; ++c) {
        Curve curve;
        curve.dblStep = dblVgFirst + c * dblVgStep;
        for (int i = 0; i < 18; ++i) {
            CurvePoint p;
            p.dblVa = 20.0 + i * (380.0 / 17.0);
            p.dblVg = curve.dblStep;
            p.dblVs = dblVs;
            p.dblVf = 6.3;
            const TubeCurrents currents = TubeModelCurrents(tube, p.dblVa, p.dblVs, p.dblVg, 6.3);
            p.dblIa = std::max(0.0, currents.dblIa + dblNoiseMa * noise(random));
            p.dblIs = std::max(0.0, currents.dblIs + dblNoiseIsMa * noise(random));
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    return family;
}

void Measure(const char* strWhat, const CurveFamily& family, TubeModelKind kind)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Runs = 20;
    double dblBest = 1e300, dblSum = 0;
    FitResult fit;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        fit = FitTubeModel(family, kind);
        const double dblMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        dblBest = std::min(dblBest, dblMs);
        dblSum += dblMs;
    }
    std::printf("%-34s %3d points: %7.2f ms mean, %7.2f ms best; %s, MU %.3f, RMS %.3f %%, "
                "%d evaluations\n",
                strWhat, fit.error.intPoints, dblSum / Runs, dblBest,
                fit.blnConverged ? "converged" : "NOT converged", fit.params.dblMu,
                fit.error.dblRmsPercent, fit.intEvaluations);
}

void MeasureChoice(const char* strWhat, const CurveFamily& family)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const ModelChoice choice = FitBestTriode(family);
    const double dblMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-34s %7.2f ms: %s (hold-out RMS Koren %.3f %%, Dempwolf-Zoelzer %.3f %%)\n",
                strWhat, dblMs, ModelKindName(choice.fit.kind), choice.koren.dblRmsPercent,
                choice.dempwolf.dblRmsPercent);
}

} // namespace

int main()
{
    // Noise of one code on the ranges a user would choose: Ia 0.305 mA on the high range for
    // both tubes at these currents, Is 0.056 mA.
    Measure("12AU7 triode, Ia(Va) per Vg", Family(*FindTube("12AU7"), 0, -2, 0, 0.305, 0),
            TubeModelKind::Triode);
    Measure("EL34 pentode, Ia(Va) per Vg, Vs 250",
            Family(*FindTube("EL34"), -4, -2, 250, 0.305, 0.056), TubeModelKind::Pentode);
    const CurveFamily triode = Family(*FindTube("12AU7"), 0, -2, 0, 0.305, 0);
    Measure("12AU7 Dempwolf-Zoelzer triode", triode, TubeModelKind::Dempwolf);
    MeasureChoice("12AU7 --fit best", triode);
    return 0;
}
