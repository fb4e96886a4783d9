/*
 * Chooses between Koren's and Dempwolf-Zoelzer's triode by prediction, not by closeness of fit.
 * FitBestTriode first fits Koren's to the whole family, then has LeaveOneCurveOut score both
 * models on curves their fits did not see. The scores are compared only when both are known, and
 * the gain is held against the readings' resolution. Whichever way it goes, the note carries the
 * reason.
 */
#include "ModelChoice.h"

#include "Readings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{

std::string Fixed(double dbl, int intDecimals)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", intDecimals, dbl);
    return buf;
}

std::string ErrorText(const HoldOutError& e)
{
    return Fixed(e.dblRmsMa, 4) + " mA (" + Fixed(e.dblRmsPercent, 2) + " %)";
}

} // namespace

HoldOutError LeaveOneCurveOut(const CurveFamily& family, TubeModelKind kind,
                              const FitOptions& options)
{
    HoldOutError e;
    std::vector<FitPoint> points;
    int intLeftOut = 0;
    std::string strMessage;
    if (!CollectFitPoints(family, kind, options, points, intLeftOut, strMessage))
        return e;
    // FitTubeModel resolves the kind itself, but KorenCurrents is called directly below, so a tied
    // family asked for as a pentode must be read as a triode here too.
    const TubeModelKind effective = EffectiveModelKind(family, kind);
    std::set<int> curves;
    double dblMax = 0;
    for (const FitPoint& point : points) {
        curves.insert(point.intCurve);
        dblMax = std::max(dblMax, point.dblIa);
    }
    // With three curves each reduced fit still has two, the fewest CollectFitPoints accepts.
    if (curves.size() < 3)
        return e;
    double dblSum = 0;
    for (int intCurve : curves) {
        CurveFamily rest = family;
        // intCurve is a position in family.curves, so each round erases from a fresh copy; erasing
        // from a shared one would shift the later positions.
        rest.curves.erase(rest.curves.begin() + intCurve);
        const FitResult fit = FitTubeModel(rest, kind, options);
        // One failed fit voids the whole score: blnKnown stays false although the counts may
        // already be above zero.
        if (!fit.blnConverged)
            return e;
        for (const FitPoint& point : points) {
            if (point.intCurve != intCurve)
                continue;
            const double dblDiff =
                KorenCurrents(effective, fit.params, point.dblVa, point.dblVs, point.dblVg).dblIa -
                point.dblIa;
            dblSum += dblDiff * dblDiff;
            ++e.intPoints;
        }
        ++e.intCurves;
    }
    e.blnKnown = e.intPoints > 0;
    e.dblRmsMa = e.blnKnown ? std::sqrt(dblSum / e.intPoints) : 0.0;
    // An RMS of 0.05 mA with a largest measured current of 10 mA gives 0.5 %.
    e.dblRmsPercent = dblMax > 0.0 ? 100.0 * e.dblRmsMa / dblMax : 0.0;
    return e;
}

ModelChoice FitBestTriode(const CurveFamily& family, const FitOptions& options)
{
    ModelChoice choice;
    choice.fit = FitTubeModel(family, TubeModelKind::Triode, options);
    // blnOk is false only when the points were refused; a fit that merely failed to converge goes
    // on.
    if (!choice.fit.blnOk)
        return choice;
    const bool blnTied = family.swept == Electrode::VaVs || family.stepped == Electrode::VaVs;
    // In a tied family the fitted current is Ia + Is, so the cathode current's resolution applies.
    choice.dblResolutionMa = CurrentResolution(family, blnTied ? Current::Ik : Current::Ia);
    choice.koren = LeaveOneCurveOut(family, TubeModelKind::Triode, options);
    choice.dempwolf = LeaveOneCurveOut(family, TubeModelKind::Dempwolf, options);
    const std::string strResolution = Fixed(choice.dblResolutionMa, 4) + " mA";
    if (!choice.koren.blnKnown || !choice.dempwolf.blnKnown) {
        choice.strNote = "Koren's triode kept: the curves cannot be left out in turn (" +
                         std::string(!choice.koren.blnKnown && !choice.dempwolf.blnKnown
                                         ? "three curves are needed, and each fit without one "
                                           "to converge"
                                     : !choice.koren.blnKnown
                                         ? "Koren's fit without one curve did not converge"
                                         : "Dempwolf-Zoelzer's fit without one curve did not "
                                           "converge") +
                         ")";
        return choice;
    }
    const double dblGain = choice.koren.dblRmsMa - choice.dempwolf.dblRmsMa;
    // Errors of 0.093 and 0.041 mA give a gain of 0.052 mA: enough at a resolution of 0.01 mA, not
    // at 0.06 mA.
    if (dblGain > choice.dblResolutionMa) {
        FitResult dempwolf = FitTubeModel(family, TubeModelKind::Dempwolf, options);
        if (dempwolf.blnConverged) {
            choice.strNote = "Dempwolf-Zoelzer's triode chosen: it predicts the curves left out "
                             "better, hold-out RMS " +
                             ErrorText(choice.dempwolf) + " against Koren's " +
                             ErrorText(choice.koren);
            choice.fit = std::move(dempwolf);
            return choice;
        }
    }
    choice.strNote =
        "Koren's triode kept: hold-out RMS " + ErrorText(choice.koren) +
        " against Dempwolf-Zoelzer's " + ErrorText(choice.dempwolf) +
        (dblGain > 0.0 ? ", better by less than the readings' resolution " + strResolution : "");
    return choice;
}
