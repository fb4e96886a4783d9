#pragma once

#include "AnalyseLot.h"
#include "AnalyseOptions.h"
#include "AnalyseReport.h"

#include <QString>
#include <vector>

// --certificates and --labels of data files: a certificate a group of --group, a box label a
// file, each tube named by its file's name without the folder and the ending, dated by the
// file's time (files are grouped without a reference, so without percentages or verdicts).
// Written whole or not at all. Needs a QGuiApplication.
bool WriteAnalyseCertificates(const AnalyseOptions& options,
                              const std::vector<FileAnalysis>& results, const LotResults& lot,
                              QString& strError);
bool WriteAnalyseLabels(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
                        const LotResults& lot, QString& strError);
