#pragma once

#include "AnalyseReport.h"
#include "Grouping.h"
#include "Library.h"
#include "LibraryOptions.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The verbs over kept tubes that read them at an operating point: group (the tubes of a type
// sorted into pairs or quads, as orvalo-analyse --group sorts files, with "ids" for "files")
// and report (the printable PDF of chosen tubes, with the grouping's page when --by is given).

// The tubes chosen (options.intIds, else options.strType), each read at options.point, and
// their grouping by options.group: what group prints and the Tube Library window shows.
struct KeptLot {
    std::vector<KeptMeasurement> tubes;
    std::vector<FileAnalysis> results; // a tube each, in the same order
    LotGrouping grouping;              // members are indices into tubes
};
// The tubes chosen, each read at options.point when given; false with one line naming the tube.
bool AnalyseKept(Library& library, const LibraryOptions& options,
                 std::vector<KeptMeasurement>& tubes, std::vector<FileAnalysis>& results,
                 QString& strError);
// False with one line naming the tube that cannot be read or matched.
bool SortKept(Library& library, const LibraryOptions& options, KeptLot& lot, QString& strError);

// True with what goes to standard output in out; false with one line in strError.
bool GroupKept(Library& library, const LibraryOptions& options, QByteArray& out, QString& strError);
// Writes options.strPdf whole or not at all; needs a QGuiApplication.
bool ReportKept(Library& library, const LibraryOptions& options, QByteArray& out,
                QString& strError);
