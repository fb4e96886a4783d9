#pragma once

#include "CurveFamily.h"
#include "TubeModels.h"

#include <string>
#include <vector>

// Fitting Koren's models, and the Dempwolf-Zoelzer triode, to a measured family.
//
// Least squares on Ia over the points with a current above zero, each point's error relative
// to its current by default; for the pentode then the screen law (KG2, KS, KVS) on Is with MU,
// EX and KP as fitted. A family with anode and screen tied (Va=Vs) is a
// triode-connected pentode: it is fitted as a triode on the current of the tied electrodes,
// Ia + Is. Start values by the usual sequence (MU from the anode-voltage difference at equal
// current between the two curves of most current, EX and KG1 from a log-linear regression of
// ln Ia against ln(Va/MU + Vg), then KP and KVB by a coarse search), then Eigen's
// Levenberg-Marquardt over the logarithms of the parameters, which keeps them positive.
// The Dempwolf-Zoelzer triode (MU, GAMMA, G, C; its grid current held at the paper's) starts
// from Koren's MU and EX with C by a coarse search and G by least squares, then the same
// solver with forward-difference derivatives.

struct FitOptions {
    // Anode dissipation limit, W: points with Va * Ia above it are left out (0: none).
    double dblMaxDissipationW = 0;
    // Most model evaluations the solver may spend.
    int intMaxEvaluations = 4000;
    // Each point's error relative to its current (1 / max(I, 5 % of the largest I)), so that
    // the model holds where a preamp works, not only at the highest currents; false: in mA.
    bool blnRelative = true;
};

// What the family yields for a model: the points it is fitted on and what is left out.
struct FitPoint {
    int intCurve = 0; // index into family.curves
    int intPoint = 0; // index into the curve's points
    double dblVa = 0, dblVg = 0, dblVs = 0;
    double dblIa = 0; // mA: Ia, or Ia + Is when anode and screen are tied
    double dblIs = 0; // mA, pentode
};

struct CurveError {
    double dblStep = 0;  // the curve's stepped value
    int intPoints = 0;   // points of the curve in the fit
    double dblRmsMa = 0; // 0 when intPoints is 0
};

// How far a model lies from the measured currents.
struct ModelError {
    int intPoints = 0;        // points compared
    int intLeftOut = 0;       // points beyond the dissipation limit
    double dblRmsMa = 0;      // Ia
    double dblRmsPercent = 0; // of the largest Ia compared
    double dblMaxCurrentMa = 0;
    FitPoint worst; // the point of the largest |model - measured| Ia
    double dblWorstModelMa = 0;
    std::vector<CurveError> curves; // one per curve of the family, in its order
    // Pentode: the screen current, over the points with Is above zero.
    int intScreenPoints = 0;
    double dblScreenRmsMa = 0;
    double dblScreenRmsPercent = 0; // of the largest Is compared
};

// The range of the points a model was fitted over, V.
struct FitRange {
    double dblVaLow = 0, dblVaHigh = 0;
    double dblVgLow = 0, dblVgHigh = 0;
    double dblVsLow = 0, dblVsHigh = 0;
};

struct FitResult {
    bool blnOk = false;        // false: refused, strMessage says why; nothing else is set
    bool blnConverged = false; // false: the solver did not converge; params are not a fit
    std::string strMessage;    // why it was refused or did not converge, else empty
    TubeModelKind kind = TubeModelKind::Triode; // the model fitted
    bool blnTriodeConnected = false;            // Va=Vs family fitted as a triode on Ia + Is
    KorenParams start;                          // the start values
    KorenParams params;                         // the fitted parameters (when blnConverged)
    ModelError error;                           // of params (when blnConverged)
    int intEvaluations = 0;                     // model evaluations of the solver
    // Whether the fitted parameters are a tube's (when blnConverged): false with one note per
    // reason ("EX 0.37 lies outside the 1.0 to 2.5 of tubes", "KP stopped at the fit's bound
    // 1e+05", "the family looks like a pentode's: fit it as a pentode"). A parameter at a
    // bound is named only where the fit with that bound widened differs from this one over the
    // fitted points by more than the readings resolve (its RMS error, or a slope times the
    // measurement's step).
    bool blnPlausible = false;
    std::vector<std::string> strNotes;
    // Points with a clipped reading, left out of the fit (strNotes says so too); for a point
    // whose screen reading alone was clipped, only that reading.
    int intExcludedPoints = 0;
    FitRange range; // the voltages of the points fitted
    // How well the points determine the parameters (when blnConverged): each one's standard
    // error from the Jacobian at the optimum, NaN where it was held at a bound of the solver
    // or is not determined; the largest correlation between two parameters and their names
    // ("KP", "KG1"; NaN and empty with none). The screen law's KG2, KS and KVS are fitted on
    // Is apart from the rest, so they correlate among themselves only.
    KorenParams sigma;
    double dblCorrelationMax = 0;
    std::string strCorrelatedFirst, strCorrelatedSecond;
    // The covariance of the logarithms of the parameters FittedMembers names (row after row),
    // for the spread of what the model gives; empty when not known.
    std::vector<double> covarianceLog;
};

// The parameters whose covariance a fit of the model gives, in its order: MU, EX, KG1, KP,
// KVB for Koren's laws, MU, GAMMA, G, C for Dempwolf-Zoelzer's.
std::vector<double KorenParams::*> FittedMembers(TubeModelKind kind);

// The ranges of a plausible fit.
constexpr double PlausibleExLow = 1.0, PlausibleExHigh = 2.5;
constexpr double PlausibleMuLow = 0.5, PlausibleMuHigh = 1000.0;

// The model a family is fitted with when kind is asked for: a Va=Vs family is a triode.
TubeModelKind EffectiveModelKind(const CurveFamily& family, TubeModelKind kind);

// The points a model is fitted on, or false with a message when the family cannot be fitted
// with that model: Vf swept or stepped, fewer than two curves, too few points with current,
// a pentode without screen current.
bool CollectFitPoints(const CurveFamily& family, TubeModelKind kind, const FitOptions& options,
                      std::vector<FitPoint>& points, int& intLeftOut, std::string& strMessage);

// The error of given parameters against the family (parameters edited by hand, or a fit's).
ModelError ModelErrors(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                       const FitOptions& options);

// Start values, then the solver. kind is the model asked for; see EffectiveModelKind.
FitResult FitTubeModel(const CurveFamily& family, TubeModelKind kind,
                       const FitOptions& options = {});

// The model's curves for the family's stepped values: each measured curve's voltages with
// the model's currents, swept at intSamples points evenly over the curve's swept range
// (intSamples < 2: at the measured points).
CurveFamily ModelFamily(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                        int intSamples = 0);
