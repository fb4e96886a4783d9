#pragma once

#include "CurveFamily.h"
#include "ModelFit.h"

#include <string>

// Which triode model a family is fitted with, chosen by how each predicts curves it did not
// see: leave-one-curve-out, each curve in turn left out of the fit and the model fitted to
// the rest read against it. Koren's triode is kept unless Dempwolf-Zoelzer's predicts better
// by more than the readings resolve.

// The error of a model on curves left out of its fit.
struct HoldOutError {
    bool blnKnown = false;    // false: some curve's fit without it did not converge
    int intCurves = 0;        // curves left out in turn (those with points in the fit)
    int intPoints = 0;        // points compared
    double dblRmsMa = 0;      // over every point left out
    double dblRmsPercent = 0; // of the largest current compared
};

// Each curve of the family left out in turn; needs three curves with points in the fit.
HoldOutError LeaveOneCurveOut(const CurveFamily& family, TubeModelKind kind,
                              const FitOptions& options = {});

struct ModelChoice {
    FitResult fit;                // the model chosen, fitted to every curve
    HoldOutError koren, dempwolf; // their hold-out errors
    double dblResolutionMa = 0;   // the readings' resolution the difference is held to
    // "Dempwolf-Zoelzer predicts the curves left out better: hold-out RMS 0.041 mA (0.38 %)
    // against Koren's 0.093 mA (0.86 %)", or why Koren's is kept.
    std::string strNote;
};

// Fits both triode models and chooses as above. A family that cannot be held out (fewer than
// three curves, a fit that does not converge) keeps Koren's, and the note says why.
ModelChoice FitBestTriode(const CurveFamily& family, const FitOptions& options = {});
