#pragma once

#include "AnalyseSpiceOptions.h"
#include "BoxLabels.h"
#include "CurveDistance.h"
#include "Grouping.h"
#include "SmallSignal.h"
#include "SpiceExport.h"
#include "Stage.h"
#include "TubeModels.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of orvalo-analyse:
//   orvalo-analyse [--point Va=250,Vg=-2 | --point Va=250,Ia=1.2] [--match] [--tolerance 5]
//                  [--json] [--fit triode|pentode|dempwolf|best [--pa-max W] [--spice OUT.cir
//                  [--dialect ngspice|ltspice] [--pins koren|standard] [--caps Cgk=...]
//                  [--force]]]
//                  [--group pairs|quads [--vg-tolerance MV] [--metric point|curve
//                  [--range Va=50..300,Ia=0..60]]] [--reference REF.ovd
//                  [--good-from 90] [--weak-from 70]] [--cathode] [--lot-csv OUT.csv] [--pdf
//                  OUT.pdf] [--certificates OUT.pdf] [--labels OUT.pdf [--label-sheet S]]
//                  [--stage CIRCUIT [--swing VPK]]
//                  FILE.ovd [FILE.ovd ...]
//   orvalo-analyse --csv FILE.ovd
// An option with a value takes it as the next argument or after "=" (--tolerance=5).
//
// To add an option: a member here, a row of the table in ParseAnalyseArguments (its handler
// returns the error line; checks against other options go after the table), a line of
// AnalyseUsage; what it computes goes into FileAnalysis (AnalyseReport.h) and its JSON member
// into FileJson.
struct AnalyseOptions {
    std::optional<OperatingPoint> point; // --point: the parameters there
    bool blnMatch = false;               // --match: every further file against the first
    double dblTolerance = 5;             // --tolerance, % for the verdict
    bool blnJson = false;                // --json: one JSON object instead of text
    std::optional<TubeModelKind> fit;    // --fit: the model fitted to each file
    bool blnFitBest = false; // --fit best: the triode model that predicts left-out curves best
    QString strSpice;        // --spice: the fitted model of the one file, as SPICE
    SpiceFileOptions spice;  // --dialect, --pins, --caps, --force of --spice
    double dblPaMax = 0;     // --pa-max: points beyond this anode dissipation (W) left out of --fit
    std::optional<GroupSize> group;             // --group pairs|quads: the files sorted into groups
    GroupMetric metric = GroupMetric::Point;    // --metric point|curve of --group
    double dblVgTolerance = DefaultVgTolerance; // --vg-tolerance, V: of a point at a current
    std::optional<CurveRange> range;            // --range: the window of --metric curve
    bool blnCathode = false; // --cathode: --group and --reference on Ia + Is instead of Ia
    QString strReference;    // --reference REF.ovd: each file in % of it, with a verdict
    double dblGoodFrom = 90; // --good-from, % of the reference
    double dblWeakFrom = 70; // --weak-from, % of the reference
    QString strCsv;          // --lot-csv OUT.csv: the grouping or the verdicts, a row a tube
    QString strPdf;          // --pdf OUT.pdf: a printable report of the files
    QString strCertificates; // --certificates OUT.pdf: a certificate a group of --group
    QString strLabels;       // --labels OUT.pdf: a box label a file, at --point
    LabelSheet labelSheet = LabelSheet::A4; // --label-sheet a4|roll62 of --labels
    std::optional<StageCircuit> stage;      // --stage: a stage on each file's fitted model
    double dblSwing = 1; // --swing: the stage's output peak for its distortion, V
    bool blnCsv = false; // --csv: the one file's points as CSV instead of a report
    bool blnHelp = false;
    bool blnVersion = false; // --version: the program's version, nothing else
    QStringList strFiles;
};

struct AnalyseArguments {
    AnalyseOptions options;
    QString strError; // one line naming the bad argument; empty when the line is good
};

// Reads the arguments after the program name.
AnalyseArguments ParseAnalyseArguments(const QStringList& strArgs);

// The text of --help.
QString AnalyseUsage(const QString& strProgram);
