#pragma once

#include "AnalyseLot.h"
#include "AnalyseOptions.h"
#include "AnalyseReport.h"

#include <QString>
#include <vector>

// --pdf: the printable report of the files, a page for the lot (its groups or verdicts, when
// asked for) and a page per file, written whole or not at all. Needs a QGuiApplication.
bool WriteAnalysePdf(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
                     const LotResults& lot, QString& strError);
