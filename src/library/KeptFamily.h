#pragma once

#include "CurveFamily.h"
#include "KeptMeasurement.h"

#include <string>

// A kept measurement's family as its file holds it, read as the kind of file it was added as,
// with the readings the run flagged at the converter's limit marked clipped
// (MarkFlaggedReadings, as the window marks a run's flags), so they are left out wherever the
// kept tube is analysed. A file added from disk has no flags: its clipped readings are those
// its reader finds. The family's origin names the file it was added from.
bool ReadKeptFamily(const KeptMeasurement& kept, const std::string& strSource, CurveFamily& family,
                    std::string& strError);
