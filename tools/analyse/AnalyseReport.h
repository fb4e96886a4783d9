#pragma once

#include "AnalyseOptions.h"
#include "CurveFamily.h"
#include "FitAtPoint.h"
#include "LotReading.h"
#include "Matching.h"
#include "ModelChoice.h"
#include "ModelFit.h"
#include "SmallSignal.h"
#include "Stage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

// What orvalo-analyse found in one file: the file read as a tube of a lot (strName as given
// on the command line; with --point, parameters holds the result) and what more the options
// ask for. A further result (a fit, say) is a member here, set in AnalyseFiles and written by
// FileJson and FileText.
struct FileAnalysis : TubeReading {
    bool blnMatch = false; // --match and not the first file: match holds the comparison
    Comparison match;
    bool blnFit = false; // --fit: fit holds the model fitted (converged or not)
    FitResult fit;
    std::optional<ModelChoice> choice;      // --fit best: how the model was chosen
    std::optional<FitAgreement> fitAtPoint; // --fit with --point: the model at the point read
    bool blnStage = false;                  // --stage: stage holds the stage on the fitted model
    StageCircuit stageCircuit;
    StageResult stage;
};

// The family the data file at strFile holds, and the identity of its bytes
// (MeasurementIdentity) where intIdentity is given; false with one line "FILE: ...".
bool ReadFileFamily(const QString& strFile, CurveFamily& family, QString& strError,
                    uint64_t* intIdentity = nullptr);
// Whether anything the options ask for reads the files' families after AnalyseFiles: else it
// keeps each file without them (a lot of many files in little memory), and a certificate
// reads its group's files again as its page is drawn.
bool KeepsFamilies(const AnalyseOptions& options);

// Reads every file and computes what the options ask for. False with one line ("FILE: line 3:
// ...", "FILE: The operating point ...") at the first file that cannot be read or analysed.
bool AnalyseFiles(const AnalyseOptions& options, std::vector<FileAnalysis>& results,
                  QString& strError);

// One file's JSON object: file, swept, stepped, curves, points, and with a point: point {Va,
// Vg, Ia}, gm_mA_per_V, ra_kohm, mu, spread {...}; with --match: match {rms_percent,
// max_percent, dIa_percent, dgm_percent, matched}; with --fit: fit {model, MU, EX, KG1, KG2,
// KP, KVB, KS, KVS, rms_mA, rms_percent, is_rms_percent, converged, plausible, notes,
// excluded_points, sigma {...}, correlation_max, correlation_pair, and with a point at_point
// {Ia, gm_mA_per_V, ra_kohm, mu, agrees, dgm_percent, dra_percent, note}}; with --stage:
// stage {Va, Vg, Ia_mA, gain, ...}. Numbers that are not known are null; where ra is a bound,
// ra_kohm is null and ra_kohm_min (mu_min) set.
QJsonObject FileJson(const FileAnalysis& analysis);
// {"files": [...]}
QByteArray JsonReport(const std::vector<FileAnalysis>& results);

// The same as text for people, a few lines per file.
QString FileText(const FileAnalysis& analysis);
QString TextReport(const std::vector<FileAnalysis>& results);
