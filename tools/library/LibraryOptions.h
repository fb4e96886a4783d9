#pragma once

#include "BoxLabels.h"
#include "CurveDistance.h"
#include "Grouping.h"
#include "SmallSignal.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The command line of orvalo-library:
//   orvalo-library [--library LOCATION] add FILE.ovd... --type TYPE [--label TEXT]
//                  [--note TEXT] [--allow-duplicate] [--json]
//   orvalo-library [--library LOCATION] list [--type TYPE] [--json]
//   orvalo-library [--library LOCATION] export ID OUT.ovd
//   orvalo-library [--library LOCATION] remove ID
//   orvalo-library [--library LOCATION] group (--type TYPE | --ids 1,2,...) --by pairs|quads
//                  --point Va=...,Vg=...|Va=...,Ia=...[,Vs=...] [--tolerance PCT]
//                  [--vg-tolerance MV] [--cathode] [--metric point|curve [--range R]] [--json]
//   orvalo-library [--library LOCATION] report [--pdf OUT.pdf] [--certificates OUT.pdf]
//                  [--labels OUT.pdf [--label-sheet a4|roll62]] [--type TYPE | --ids 1,2,...]
//                  [--point P [--by pairs|quads [--tolerance PCT] [--cathode]]]
// Options may stand before or after the verb; an option with a value takes it as the next
// argument or after "=" (--type=EL34); "--" ends the options.
//
// To add a verb: a value of LibraryVerb, its name in VerbNames (LibraryOptions.cpp), what it
// takes in CheckVerb, a branch in RunLibraryCommand (LibraryCommand.cpp) and its usage lines.
enum class LibraryVerb { None, Add, List, Export, Remove, Group, Report };

struct LibraryOptions {
    LibraryVerb verb = LibraryVerb::None;
    QString strLibrary; // --library; empty: ORVALO_LIBRARY, the window's setting, the default
    QString strType;    // --type
    bool blnType = false;
    QString strLabel; // --label
    bool blnLabel = false;
    QString strNote; // --note
    bool blnNote = false;
    bool blnAllowDuplicate = false; // add --allow-duplicate: bytes kept already, kept again
    bool blnJson = false;
    bool blnHelp = false;
    bool blnVersion = false;
    QStringList strOperands; // after the verb: files, or the id and the file
    qint64 intId = 0;        // export, remove
    // group and report: the tubes (--ids, else --type), the point and the grouping.
    std::vector<qint64> intIds;          // --ids 1,2,...
    std::optional<GroupSize> group;      // --by pairs|quads
    std::optional<OperatingPoint> point; // --point
    double dblTolerance = 5;             // --tolerance, %
    bool blnTolerance = false;
    bool blnCathode = false;                 // --cathode: Ia + Is
    GroupMetric metric = GroupMetric::Point; // --metric
    bool blnMetric = false;
    double dblVgTolerance = DefaultVgTolerance; // --vg-tolerance, V
    bool blnVgTolerance = false;
    std::optional<CurveRange> range;        // --range of --metric curve
    QString strPdf;                         // report --pdf
    QString strCertificates;                // report --certificates
    QString strLabels;                      // report --labels
    LabelSheet labelSheet = LabelSheet::A4; // --label-sheet
    bool blnLabelSheet = false;
};

struct LibraryArguments {
    LibraryOptions options;
    QString strError; // one line naming the bad argument; empty when the line is good
};

// Reads the arguments after the program name.
LibraryArguments ParseLibraryArguments(const QStringList& strArgs);

// The text of --help.
QString LibraryUsage(const QString& strProgram);
