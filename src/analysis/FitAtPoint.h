#pragma once

#include "CurveFamily.h"
#include "ModelFit.h"
#include "SmallSignal.h"
#include "TubeModels.h"

#include <string>
#include <vector>

// A fitted model judged where it is used: its gm and ra at an operating point against the
// point analysis of the family it was fitted to (ParametersAt). A model may follow the
// curves within a fraction of a percent overall and still be off in slope where a stage is
// biased. The two agree when each of gm and ra lies within the combined spread of both (the
// analysis's spread and the model's from its parameters' covariance), or within 3 %, which
// ever is larger.

// The model as the judgment needs it: a Va=Vs family's model (blnTiedScreen) is the triode's
// on Ia + Is; covarianceLog that of FitResult (empty for parameters edited by hand).
struct ModelInForce {
    TubeModelKind kind = TubeModelKind::Triode;
    KorenParams params;
    bool blnTiedScreen = false;
    std::vector<double> covarianceLog;
};

// The model of a converged fit.
ModelInForce ModelOf(const FitResult& fit);

constexpr double FitAgreementFloorPercent = 3.0;

struct FitAgreement {
    bool blnKnown = false; // false: the point analysis read nothing there (strNote says why)
    double dblVa = 0, dblVg = 0, dblVs = 0;    // the point
    ModelPoint model;                          // the model there (Ia: Ia + Is for a Va=Vs model)
    double dblGmModel = 0, dblRaModel = 0;     // mA/V, kOhm
    double dblGmCurves = 0, dblRaCurves = 0;   // the point analysis; ra NaN where only a bound
    double dblRaCurvesMin = 0;                 // where ra is a bound: the curves' ra lies above
    double dblGmPercent = 0, dblRaPercent = 0; // (model - curves) / curves, %; ra NaN for a bound
    double dblGmAllowedPercent = 0, dblRaAllowedPercent = 0;
    bool blnAgrees = true;
    // Where they do not agree: "at Va 250 V, Vg -2 V the model's gm 1.52 mA/V lies 12.3 %
    // from the curves' 1.73 mA/V (spread 3.0 %)"; where the analysis read nothing, why.
    std::string strNote;
};

// The model against the point analysis already read at a point of the family.
FitAgreement FitAgreementAt(const ModelInForce& model, const Parameters& at);

// The same at (Va, Vg), the point analysis read first.
FitAgreement FitAgreementAt(const CurveFamily& family, const ModelInForce& model, double dblVa,
                            double dblVg);

// The caution of a stage whose operating point (Va, Vg) lies where the model does not agree
// with the curves ("The model does not hold at the operating point: at Va ... ; the stage is
// the model's, not the tube's"); empty where it agrees or the curves read nothing there.
std::string StageAgreementNote(const CurveFamily& family, const ModelInForce& model, double dblVa,
                               double dblVg);
