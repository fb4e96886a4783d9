#pragma once

#include "CurveFamily.h"
#include "ModelFit.h"
#include "Stage.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The stage of orvalo-analyse (--stage CIRCUIT with --fit, --swing VPK): the argument, the stage
// solved on a file's fitted model, its JSON member and its lines of text.

// --stage's value, or nullopt with the error line ("--stage CIRCUIT: ...").
std::optional<StageCircuit> ParseStageOption(const QString& strValue, QString& strError);
// --swing's value: a peak voltage of 0 V or more.
std::optional<double> ParseSwingOption(const QString& strValue, QString& strError);

// The stage on the model fitted to family (converged), or false with one line.
bool SolveFileStage(const CurveFamily& family, const FitResult& fit, const StageCircuit& circuit,
                    double dblSwing, StageResult& result, QString& strError);

// "stage": {Va, Vg, Ia_mA, gain, gain_db, headroom_Vpk, swing_Vpk, thd_percent, h2_percent,
// h3_percent, note}; note null when the stage stays on the measured curves, the distortion
// null at a swing of 0.
QJsonObject StageJson(const StageResult& r);

// A few lines for people, each starting with two blanks.
QString StageText(const StageCircuit& circuit, const StageResult& r);
