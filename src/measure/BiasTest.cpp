#include "BiasTest.h"

#include "InstrumentScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{

constexpr double VaMax = 400;         // V, the set-up's top
constexpr double TargetShare = 0.01;  // the regulation's window about the target
constexpr double SettleShare = 0.005; // how far Ia may move within the settling span
constexpr double StepShare = 0.05;    // the gm step's change of Ia
constexpr double VaStepShare = 0.04;  // the ra step's share of Va

std::string Text(const char* strFormat, double a, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, strFormat, a, b, c);
    return buf;
}

// The anode current grows about as the 3/2 power of the grid's distance from cut-off, so its
// 2/3 power is nearly straight in Vg: interpolation there hits the target in a step or two.
double Straight(double dblIa)
{
    return std::pow(std::max(dblIa, 0.0), 2.0 / 3.0);
}

double RangeTop(bool blnIaHigh)
{
    // Field 1 less the sense reference (code 40) at the converter's top.
    return AnodeCurrentMa(SenseVolts(SenseCodeMax - 40), blnIaHigh);
}

} // namespace

double BiasCurrentLimit(const BiasSetup& setup, double dblVa)
{
    double dblLimit = std::numeric_limits<double>::infinity();
    if (setup.dblIaMax > 0)
        dblLimit = setup.dblIaMax;
    if (setup.dblPaMax > 0 && dblVa > 0)
        dblLimit = std::min(dblLimit, setup.dblPaMax * 1000.0 / dblVa);
    return dblLimit;
}

std::string BiasSetupError(const BiasSetup& setup)
{
    if (!(setup.dblVa > 0 && setup.dblVa <= VaMax))
        return Text("The anode voltage %.0f V lies outside 0 to %.0f V", setup.dblVa, VaMax);
    if (!(setup.dblVs >= 0 && setup.dblVs <= VaMax))
        return Text("The screen voltage %.0f V lies outside 0 to %.0f V", setup.dblVs, VaMax);
    if (!(setup.dblIa > 0))
        return "The target current must lie above 0 mA";
    const double dblStep = IaStepMa(setup.blnIaHigh);
    if (setup.dblIa < 3 * dblStep)
        return Text("The target Ia %.3g mA lies within three steps of the current range's "
                    "resolution %.3g mA",
                    setup.dblIa, dblStep);
    if (setup.dblIa > RangeTop(setup.blnIaHigh))
        return Text("The target Ia %.4g mA lies beyond the current range's %.4g mA", setup.dblIa,
                    RangeTop(setup.blnIaHigh));
    if (setup.dblIaMax > 0 && setup.dblIa > setup.dblIaMax)
        return Text("The target Ia %.4g mA lies above Ia max %.4g mA", setup.dblIa, setup.dblIaMax);
    if (setup.dblPaMax > 0 && setup.dblIa > BiasCurrentLimit(setup, setup.dblVa))
        return Text("The target Ia %.4g mA at Va %.0f V lies above Pa max (%.4g mA at most)",
                    setup.dblIa, setup.dblVa, BiasCurrentLimit(setup, setup.dblVa));
    if (!(setup.dblSettleLimit >= BiasTest::SettleSpan))
        return "The settling limit must be at least 10 s";
    return "";
}

std::string BiasResultText(const BiasResult& r)
{
    std::string str = Text("Vg %.2f V at Ia %.3g mA: ", r.dblVg, r.dblIa);
    str += std::isnan(r.dblGm) ? std::string("gm –, ") : Text("gm %.3g mA/V, ", r.dblGm);
    if (r.blnRaBound)
        str += Text("ra > %.3g kOhm, mu > %.3g", r.dblRaMin, r.dblGm * r.dblRaMin);
    else
        str += Text("ra %.3g kOhm, mu %.3g", r.dblRa, r.dblMu);
    str += Text(", settled in %.0f s", r.dblSettle);
    if (r.blnQuantised)
        str += " (the nearest grid step to the target)";
    return str;
}

BiasTest::BiasTest(const BiasSetup& s) : setup(s)
{
    dblVgPerCode = AppliedReadback(setup.blnRangeRelais).dblVgStep;
    intMinCode = 0;
    intMaxCode = std::clamp(VgCode(0.0, setup.blnRangeRelais), 0LL, 1023LL);
    intClimb = std::max(1LL, std::llround(0.25 / dblVgPerCode));
    dblWindow = Window();
}

double BiasTest::Window() const
{
    return std::max(TargetShare * setup.dblIa, IaStepMa(setup.blnIaHigh));
}

// A Vg inside the code's interval, so that the link's rounding gives that very code.
double BiasTest::VgOf(long long intOfCode) const
{
    const double dblBottom = AppliedVg(-1000.0, setup.blnRangeRelais); // code 0
    const double dblVg = dblBottom + (static_cast<double>(intOfCode) + 0.25) * dblVgPerCode;
    return intOfCode >= intMaxCode ? std::min(dblVg, 0.0) : dblVg;
}

BiasStep BiasTest::PointAt(long long intOfCode, double dblVa, double dblAt)
{
    intCode = intOfCode;
    dblLastVa = dblVa;
    ++intCommands;
    BiasStep step;
    step.kind = BiasStep::Kind::Point;
    step.point = {dblVa, setup.dblVs, VgOf(intOfCode), setup.dblVf};
    step.dblAt = dblAt;
    return step;
}

BiasStep BiasTest::Fail(const std::string& strWhy)
{
    phase = Phase::Finished;
    BiasStep step;
    step.kind = BiasStep::Kind::Failed;
    step.strWhy = strWhy;
    step.result.intCommands = intCommands;
    return step;
}

BiasStep BiasTest::Start(double dblNow)
{
    const std::string strError = BiasSetupError(setup);
    if (!strError.empty())
        return Fail(strError);
    phase = Phase::Regulate;
    return PointAt(intMinCode, setup.dblVa, dblNow);
}

BiasStep BiasTest::Next(const BiasReading& reading)
{
    const double dblLimit = BiasCurrentLimit(setup, dblLastVa);
    if (phase != Phase::Finished && (reading.blnClipped || reading.dblIa > dblLimit)) {
        const double dblVg = AppliedVg(VgOf(intCode), setup.blnRangeRelais);
        if (intCommands == 1)
            return Fail(Text("Ia is %.4g mA already at Vg %.2f V, the most negative grid voltage: "
                             "above the limit of %.4g mA",
                             reading.dblIa, dblVg, dblLimit));
        if (reading.blnClipped)
            return Fail(
                Text("Ia beyond the current range at Vg %.2f V, Va %.0f V", dblVg, dblLastVa));
        return Fail(Text("Ia %.4g mA at Vg %.2f V passes the limit of %.4g mA", reading.dblIa,
                         dblVg, dblLimit));
    }
    switch (phase) {
    case Phase::Regulate:
        return Regulate(reading);
    case Phase::Settle:
        return Settle(reading);
    case Phase::Steps:
        return Steps(reading);
    case Phase::Idle:
    case Phase::Finished:
        break;
    }
    return Fail("The bias test is not running");
}

BiasStep BiasTest::Regulate(const BiasReading& reading)
{
    const double dblIa = reading.dblIa;
    const double dblTarget = setup.dblIa;
    const double dblVg = AppliedVg(VgOf(intCode), setup.blnRangeRelais);
    if (std::abs(dblIa - dblTarget) <= dblWindow)
        return BeginSettle(reading);

    const bool blnAbove = dblIa > dblTarget;
    intSameSide = (blnAbove == blnLastAbove) ? intSameSide + 1 : 1;
    blnLastAbove = blnAbove;
    const Known known{intCode, dblIa};
    if (blnAbove) {
        above = known;
    } else {
        // The slope for the next step, from the last two readings below the target.
        if (below && below->dblIa > 0 && dblIa > below->dblIa && intCode != below->intCode)
            dblGmPerCode = (dblIa - below->dblIa) / static_cast<double>(intCode - below->intCode);
        belowBefore = below;
        below = known;
        // Growing steps from cut-off; from a single code again as the first current shows.
        const long long intCap = std::llround((setup.blnRangeRelais ? 2.0 : 1.0) / dblVgPerCode);
        const double dblStep = IaStepMa(setup.blnIaHigh);
        if (RisingClearly() || (dblIa >= dblStep && (!belowBefore || belowBefore->dblIa < dblStep)))
            intClimb = 1;
        else
            intClimb = std::min(2 * intClimb, intCap);
    }
    if (above && below && above->intCode != below->intCode)
        dblGmPerCode =
            (above->dblIa - below->dblIa) / static_cast<double>(above->intCode - below->intCode);

    if (!blnAbove && intCode >= intMaxCode)
        return Fail(
            Text("Ia reaches only %.4g mA at Vg %.2f V, the top of the grid range", dblIa, dblVg));
    if (blnAbove && !below)
        return Fail(Text("Ia is %.4g mA already at Vg %.2f V, the most negative grid voltage: "
                         "above the target",
                         dblIa, dblVg));
    if (above && below && above->intCode - below->intCode <= 1) {
        // The grid converter's step moves Ia by more than the window: the nearer code holds.
        const Known nearer =
            (above->dblIa - dblTarget < dblTarget - below->dblIa) ? *above : *below;
        blnQuantised = true;
        dblWindow = std::abs(nearer.dblIa - dblTarget) + IaStepMa(setup.blnIaHigh);
        if (nearer.intCode == intCode)
            return BeginSettle(reading);
        return PointAt(nearer.intCode, setup.dblVa, reading.dblTime);
    }
    return PointAt(NextCode(), setup.dblVa, reading.dblTime);
}

// The last two readings below the target show a slope the converter's steps cannot fake.
bool BiasTest::RisingClearly() const
{
    const double dblStep = IaStepMa(setup.blnIaHigh);
    return below && belowBefore && belowBefore->dblIa >= 4 * dblStep &&
           below->dblIa > belowBefore->dblIa + 2 * dblStep;
}

long long BiasTest::NextCode() const
{
    const double dblTarget = setup.dblIa;
    const double dblStep = IaStepMa(setup.blnIaHigh);
    // Close under a limit, aim a little short so that a step cannot carry Ia past it.
    double dblAim = dblTarget;
    if (BiasCurrentLimit(setup, setup.dblVa) < dblTarget + 2 * dblWindow)
        dblAim = dblTarget - 0.5 * dblWindow;

    long long intNext = 0;
    if (above) {
        if (intSameSide >= 2) {
            intNext = (below->intCode + above->intCode) / 2; // no progress: halve the bracket
        } else {
            const double dblShare = (Straight(dblAim) - Straight(below->dblIa)) /
                                    (Straight(above->dblIa) - Straight(below->dblIa));
            intNext = below->intCode +
                      std::llround(dblShare * static_cast<double>(above->intCode - below->intCode));
        }
        return std::clamp(intNext, below->intCode + 1, above->intCode - 1);
    }

    const long long intCap = std::llround((setup.blnRangeRelais ? 2.0 : 1.0) / dblVgPerCode);
    // Still at cut-off, or the current too small to tell a slope: climb; rising clearly: as far
    // as the slope allows.
    intNext = below->intCode + (RisingClearly() ? 4 * intCap : intClimb);
    if (belowBefore && belowBefore->dblIa > 2 * dblStep && below->intCode > belowBefore->intCode) {
        // Along the exponential through the last two readings, at the steepest slope they allow
        // to a step each. The anode current's logarithm bends down as Vg rises (from the
        // exponential tail at cut-off to the power law above), so this falls short of the aim,
        // never past it.
        const double dblHere = std::min(dblAim, 10 * below->dblIa);
        const double dblSlope =
            std::log((below->dblIa + dblStep) / (belowBefore->dblIa - dblStep)) /
            static_cast<double>(below->intCode - belowBefore->intCode);
        const long long intReach =
            static_cast<long long>(std::floor(std::log(dblHere / below->dblIa) / dblSlope));
        intNext = std::min(intNext, below->intCode + std::max(1LL, intReach));
    }
    return std::min(intNext, intMaxCode);
}

BiasStep BiasTest::BeginSettle(const BiasReading& reading)
{
    if (phase != Phase::Settle) {
        phase = Phase::Settle;
        dblReached = reading.dblTime;
    }
    window.clear();
    window.emplace_back(reading.dblTime, reading.dblIa);
    return PointAt(intCode, setup.dblVa, reading.dblTime + SettleInterval);
}

double BiasTest::SecondsLeft(double dblNow) const
{
    if (phase != Phase::Settle)
        return 0;
    if (window.empty())
        return SettleSpan;
    return std::clamp(SettleSpan - (dblNow - window.front().first), 0.0, SettleSpan);
}

BiasStep BiasTest::Settle(const BiasReading& reading)
{
    const double dblTarget = setup.dblIa;
    const double dblTolerance =
        std::max(SettleShare * dblTarget, IaStepMa(setup.blnIaHigh) * (1 + 1e-9));
    const double dblT = reading.dblTime;

    if (std::abs(reading.dblIa - dblTarget) > dblWindow) {
        // Drifted off the target: set Vg again by the slope, and hold still from there.
        if (dblT - dblReached > setup.dblSettleLimit)
            return Fail(Text("The tube does not settle: Ia drifted to %.4g mA within %.0f s",
                             reading.dblIa, setup.dblSettleLimit));
        long long intDelta = 1;
        if (dblGmPerCode > 0)
            intDelta =
                std::max(1LL, std::llround(std::abs(dblTarget - reading.dblIa) / dblGmPerCode));
        long long intNext = reading.dblIa < dblTarget ? intCode + intDelta : intCode - intDelta;
        intNext = std::clamp(intNext, intMinCode, intMaxCode);
        if (intNext > intCode && dblGmPerCode > 0) {
            const double dblLimit = BiasCurrentLimit(setup, setup.dblVa);
            while (intNext > intCode + 1 &&
                   reading.dblIa + dblGmPerCode * static_cast<double>(intNext - intCode) > dblLimit)
                --intNext;
        }
        window.clear();
        return PointAt(intNext, setup.dblVa, dblT + SettleInterval);
    }

    window.emplace_back(dblT, reading.dblIa);
    auto spread = [this] {
        const auto [lo, hi] =
            std::minmax_element(window.begin(), window.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
        return hi->second - lo->second;
    };
    while (window.size() > 1 && spread() > dblTolerance)
        window.pop_front();
    // Keep one reading at or before the span's start: the span is covered from there.
    while (window.size() > 2 && dblT - window[1].first >= SettleSpan)
        window.pop_front();

    if (dblT - window.front().first >= SettleSpan) {
        double dblSum = 0;
        for (const auto& [t, i] : window)
            dblSum += i;
        dblSettledIa = dblSum / static_cast<double>(window.size());
        dblSettle = dblT - dblReached;
        phase = Phase::Steps;
        probes.clear();
        intProbe = 0;
        // Vg down first: its change tells how far a step up may go under the limits.
        // Each side moves Ia by 5 %, and by ten resolution steps at least.
        long long intDelta = 2;
        const double dblChange = std::max(StepShare * dblSettledIa, 10 * IaStepMa(setup.blnIaHigh));
        if (dblGmPerCode > 0)
            intDelta = std::max(2LL, std::llround(dblChange / dblGmPerCode));
        // The same step either side, so the step down tells what the step up will bring.
        intDelta = std::min({intDelta, intCode - intMinCode, intMaxCode - intCode});
        probes.push_back({intCode - intDelta, setup.dblVa, 0});
        probes.push_back({intCode + intDelta, setup.dblVa, 0});
        const double dblDeltaVa = std::max(VaStepShare * setup.dblVa,
                                           2 * AppliedReadback(setup.blnRangeRelais).dblVaStep);
        probes.push_back({intCode, std::max(setup.dblVa - dblDeltaVa, 0.0), 0});
        probes.push_back({intCode, std::min(setup.dblVa + dblDeltaVa, VaMax), 0});
        return NextProbe(dblT);
    }
    if (dblT - dblReached > setup.dblSettleLimit)
        return Fail(Text("The tube does not settle: Ia moved %.2g %% within the last %.0f s",
                         100 * spread() / dblTarget, SettleSpan));
    return PointAt(intCode, setup.dblVa, dblT + SettleInterval);
}

BiasStep BiasTest::NextProbe(double dblNow)
{
    while (intProbe < probes.size()) {
        Probe& probe = probes[intProbe];
        // A step up goes out only where the step down shows it stays under the limits (with a
        // margin for the curve's bend); else the point itself stands in.
        if (intProbe == 1 || intProbe == 3) {
            const double dblRise = dblSettledIa - probes[intProbe - 1].dblIa;
            const double dblUp = dblSettledIa + 1.5 * std::max(dblRise, 0.0);
            if (dblUp > BiasCurrentLimit(setup, probe.dblVa)) {
                probe.intCode = probes[2].intCode; // the settled point's code
                probe.dblVa = setup.dblVa;
                probe.dblIa = dblSettledIa;
                ++intProbe;
                continue;
            }
        }
        return PointAt(probe.intCode, probe.dblVa, dblNow);
    }
    return Finish();
}

BiasStep BiasTest::Steps(const BiasReading& reading)
{
    probes[intProbe].dblIa = reading.dblIa;
    ++intProbe;
    return NextProbe(reading.dblTime);
}

BiasStep BiasTest::Finish()
{
    phase = Phase::Finished;
    const bool blnWide = setup.blnRangeRelais;
    const long long intPoint = probes[2].intCode;
    BiasResult r;
    r.dblVg = AppliedVg(VgOf(intPoint), blnWide);
    r.dblIa = dblSettledIa;
    const double dblDg =
        AppliedVg(VgOf(probes[1].intCode), blnWide) - AppliedVg(VgOf(probes[0].intCode), blnWide);
    r.dblGm = dblDg > 0 ? (probes[1].dblIa - probes[0].dblIa) / dblDg
                        : std::numeric_limits<double>::quiet_NaN();
    const double dblDa = AppliedVa(probes[3].dblVa) - AppliedVa(probes[2].dblVa);
    const double dblDi = probes[3].dblIa - probes[2].dblIa;
    const double dblStep = IaStepMa(setup.blnIaHigh);
    if (dblDi < 3 * dblStep) {
        r.blnRaBound = true;
        r.dblRaMin = dblDa / (std::max(dblDi, 0.0) + dblStep);
        r.dblRa = r.dblMu = std::numeric_limits<double>::quiet_NaN();
    } else {
        r.dblRa = dblDa / dblDi;
        r.dblMu = r.dblGm * r.dblRa;
    }
    r.dblSettle = dblSettle;
    r.blnQuantised = blnQuantised;
    r.intCommands = intCommands;
    BiasStep step;
    step.kind = BiasStep::Kind::Done;
    step.result = r;
    return step;
}
