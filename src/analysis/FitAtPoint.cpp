/*
 * Judges a fitted model at one operating point by setting its gm and ra against those read from
 * the measured curves, and words a disagreement as a note. The overload taking a family reads the
 * curves first and passes the reading to the overload taking Parameters, which does the comparing.
 * That one turns the fit's covariance into a spread of the model's slopes, evaluating the model
 * again at stepped parameters, and widens the tolerance by it. StageAgreementNote turns the
 * outcome into a caution for a stage.
 */
#include "FitAtPoint.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{

std::string Figure(double dbl, const char* strFormat)
{
    // snprintf cuts a longer text off at 47 characters and still terminates it.
    char buf[48];
    std::snprintf(buf, sizeof buf, strFormat, dbl);
    return buf;
}

// gm (mA/V) and ra (kOhm) of the model at the point.
std::array<double, 2> Slopes(const ModelInForce& m, const KorenParams& p, double dblVa,
                             double dblVg, double dblVs)
{
    // With a tied screen the plate voltage also serves as the screen voltage, and dblVs is
    // ignored.
    const ModelPoint at = ModelAt(m.kind, p, dblVa, dblVg, m.blnTiedScreen ? dblVa : dblVs);
    // A slope in mA/V inverts to kOhm: 0.1 mA/V gives 10 kOhm.
    return {at.dblIaByVg, 1.0 / at.dblIaByVa};
}

// The spread of the model's gm and ra from its parameters' covariance: sqrt(g' C g) with g
// the slopes' derivatives by the parameters' logarithms. 0 where nothing is known.
std::array<double, 2> ModelSpread(const ModelInForce& m, double dblVa, double dblVg, double dblVs)
{
    const std::vector<double KorenParams::*> members = FittedMembers(m.kind);
    const size_t n = members.size();
    // Parameters edited by hand carry no covariance; the size test also keeps the indexing below
    // in range. The rows must follow the order of FittedMembers, which is not checked.
    if (m.covarianceLog.size() != n * n)
        return {0.0, 0.0};
    constexpr double H = 1e-5;
    std::array<std::vector<double>, 2> g{std::vector<double>(n), std::vector<double>(n)};
    for (size_t k = 0; k < n; ++k) {
        KorenParams up = m.params, down = m.params;
        // Scaling by exp(H) is a step of H in ln p, the variable the covariance is given in. A
        // parameter of 0 stays 0 and contributes no derivative.
        up.*members[k] *= std::exp(H);
        down.*members[k] *= std::exp(-H);
        const std::array<double, 2> a = Slopes(m, up, dblVa, dblVg, dblVs);
        const std::array<double, 2> b = Slopes(m, down, dblVa, dblVg, dblVs);
        for (size_t j = 0; j < 2; ++j)
            g[j][k] = (a[j] - b[j]) / (2 * H);
    }
    std::array<double, 2> spread{};
    for (size_t j = 0; j < 2; ++j) {
        double dblVar = 0;
        for (size_t a = 0; a < n; ++a)
            for (size_t b = 0; b < n; ++b)
                dblVar += g[j][a] * m.covarianceLog[a * n + b] * g[j][b];
        // A covariance of NaN, as a singular fit leaves it, ends here as spread 0, so the
        // tolerance then rests on the curves' spread and the floor alone.
        spread[j] = std::isfinite(dblVar) && dblVar > 0.0 ? std::sqrt(dblVar) : 0.0;
    }
    return spread;
}

// Lets an unknown (NaN) spread of the curves count as none, as it would otherwise turn the
// combined spread into NaN.
double Finite(double dbl)
{
    return std::isfinite(dbl) ? dbl : 0.0;
}

} // namespace

ModelInForce ModelOf(const FitResult& fit)
{
    // Filled by position, so the order must follow the members of ModelInForce.
    return {fit.kind, fit.params, fit.blnTriodeConnected, fit.covarianceLog};
}

FitAgreement FitAgreementAt(const ModelInForce& model, const Parameters& at)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    FitAgreement r;
    r.dblVa = at.dblVa;
    r.dblVg = at.dblVg;
    r.dblVs = at.dblVs;
    // blnAgrees keeps its default of true on this path, so a caller has to look at blnKnown before
    // trusting it.
    if (!at.strError.empty() || at.blnEmission) {
        r.strNote = at.strError;
        return r;
    }
    // A Va=Vs model is the tied electrodes' current, as the cathode's reading.
    const SmallSignal& curves = model.blnTiedScreen && at.blnCathode ? at.cathode : at.anode;
    r.blnKnown = true;
    r.model = ModelAt(model.kind, model.params, at.dblVa, at.dblVg,
                      model.blnTiedScreen ? at.dblVa : at.dblVs);
    r.dblGmModel = r.model.dblIaByVg;
    r.dblRaModel = 1.0 / r.model.dblIaByVa;
    r.dblGmCurves = curves.dblGm;
    r.dblRaCurves = curves.blnRaBound ? NaN : curves.dblRa;
    r.dblRaCurvesMin = curves.blnRaBound ? curves.dblRaMin : 0.0;
    const std::array<double, 2> spread = ModelSpread(model, at.dblVa, at.dblVg, at.dblVs);
    // Tolerance in percent of the curves' value. For gm 2 mA/V with spreads 0.08 and 0.06, hypot
    // gives 0.1, hence 5 %; with 0.03 and 0.04 it gives 2.5 %, and the floor of 3 % applies.
    const auto allowed = [](double dblCurves, double dblCurvesSpread, double dblModelSpread) {
        const double dblCombined = std::hypot(Finite(dblCurvesSpread), dblModelSpread);
        return std::max(FitAgreementFloorPercent, 100.0 * dblCombined / std::fabs(dblCurves));
    };
    r.dblGmPercent = 100.0 * (r.dblGmModel - r.dblGmCurves) / r.dblGmCurves;
    r.dblGmAllowedPercent = allowed(r.dblGmCurves, curves.dblSpreadGm, spread[0]);
    // A percentage that is not finite, as from a curve gm of 0, raises no disagreement on gm.
    const bool blnGm = std::isfinite(r.dblGmPercent) && r.dblGmCurves != 0.0 &&
                       std::fabs(r.dblGmPercent) > r.dblGmAllowedPercent;
    bool blnRa = false;
    if (curves.blnRaBound) {
        // The curves only bound ra from below: the model disagrees when it lies under that.
        r.dblRaPercent = NaN;
        r.dblRaAllowedPercent = FitAgreementFloorPercent;
        // Written as a negation so that NaN fails along with zero and negative values. With a
        // bound of 100 kOhm, a model ra of 97 or more passes, however large.
        blnRa = !(r.dblRaModel > 0.0) ||
                r.dblRaModel < r.dblRaCurvesMin * (1.0 - FitAgreementFloorPercent / 100.0);
    } else {
        r.dblRaPercent = 100.0 * (r.dblRaModel - r.dblRaCurves) / r.dblRaCurves;
        r.dblRaAllowedPercent = allowed(r.dblRaCurves, curves.dblSpreadRa, spread[1]);
        // Unlike gm, a model ra that gives a NaN or infinite percentage counts as a disagreement,
        // provided the curves' own ra is finite and positive.
        blnRa = std::isfinite(r.dblRaCurves) && r.dblRaCurves > 0.0 &&
                !(std::fabs(r.dblRaPercent) <= r.dblRaAllowedPercent);
    }
    r.blnAgrees = !blnGm && !blnRa;
    if (r.blnAgrees)
        return r;
    std::string strWhere =
        "at Va " + Figure(at.dblVa, "%.4g") + " V, Vg " + Figure(at.dblVg, "%.4g") + " V";
    std::string strWhat;
    if (blnGm)
        strWhat = "the model's gm " + Figure(r.dblGmModel, "%.3g") + " mA/V lies " +
                  Figure(std::fabs(r.dblGmPercent), "%.1f") + " % from the curves' " +
                  Figure(r.dblGmCurves, "%.3g") + " mA/V (spread " +
                  Figure(r.dblGmAllowedPercent, "%.1f") + " %)";
    if (blnRa) {
        if (!strWhat.empty())
            strWhat += ", and ";
        strWhat += curves.blnRaBound
                       ? "the model's ra " + Figure(r.dblRaModel, "%.3g") +
                             " kOhm lies below the curves' " + Figure(r.dblRaCurvesMin, "%.3g") +
                             " kOhm"
                       : "the model's ra " + Figure(r.dblRaModel, "%.3g") + " kOhm lies " +
                             Figure(std::fabs(r.dblRaPercent), "%.1f") + " % from the curves' " +
                             Figure(r.dblRaCurves, "%.3g") + " kOhm (spread " +
                             Figure(r.dblRaAllowedPercent, "%.1f") + " %)";
    }
    r.strNote = strWhere + " " + strWhat;
    return r;
}

FitAgreement FitAgreementAt(const CurveFamily& family, const ModelInForce& model, double dblVa,
                            double dblVg)
{
    // Only Va and Vg are set; the other members keep the defaults of OperatingPoint.
    OperatingPoint point;
    point.dblVa = dblVa;
    point.dblVg = dblVg;
    return FitAgreementAt(model, ParametersAt(family, point));
}

std::string StageAgreementNote(const CurveFamily& family, const ModelInForce& model, double dblVa,
                               double dblVg)
{
    const FitAgreement at = FitAgreementAt(family, model, dblVa, dblVg);
    if (!at.blnKnown || at.blnAgrees)
        return {};
    return "The model does not hold at the operating point: " + at.strNote +
           "; the stage is the model's, not the tube's";
}
