#pragma once

#include "AnalyseSpiceOptions.h"
#include "CurveFamily.h"
#include "FitAtPoint.h"
#include "ModelChoice.h"
#include "ModelFit.h"
#include "SpiceExport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The Koren model fit of orvalo-analyse (--fit, --spice, --dialect): its JSON member, its
// lines of text and the SPICE file.

// "fit": {model (triode, pentode or dempwolf), MU, EX, KG1, KG2, KP, KVB, KS, KVS, GAMMA, G,
// C (null where not the model's), rms_mA, rms_percent, is_rms_percent,
// converged, plausible, notes, excluded_points, sigma {the same parameters}, correlation_max,
// correlation_pair [two names]} and with a point at_point {Ia, gm_mA_per_V, ra_kohm, mu,
// agrees, dgm_percent, dra_percent, note}: the model there against the point analysis of the
// same curves (agrees null where the analysis read nothing). The parameters and errors are
// null when the fit did not converge, the screen's for a triode. With --fit best also holdout
// {chosen, triode {rms_mA, rms_percent, curves}, dempwolf {...}, resolution_mA, note}.
QJsonObject FitJson(const FitResult& fit, const std::optional<FitAgreement>& atPoint = {},
                    const std::optional<ModelChoice>& choice = {});

// A few lines for people, each starting with two blanks.
QString FitText(const FitResult& fit, const std::optional<FitAgreement>& atPoint = {},
                const std::optional<ModelChoice>& choice = {});

// False with the reason when strPath, the --spice output, is one of the data files strFiles to
// be read: writing it would destroy the measurement.
bool SpiceTargetIsFree(const QString& strPath, const QStringList& strFiles, QString& strError);

// Writes the fitted model of the family read from strSource to strPath, whole
// or not at all. False with the reason when the fit did not converge, is not plausible
// (unless forced), or the file cannot be written.
bool WriteSpiceModel(const QString& strPath, const SpiceFileOptions& options, const FitResult& fit,
                     const QString& strSource, QString& strError);
