#pragma once

#include "AppState.h"
#include "CurveFamily.h"

#include <QString>
#include <string>
#include <vector>

// The families the Curves window can show, gathered from where they live: the current run and
// the stored set (the tables), the data files opened, and measurements kept in the tube
// library. QtCore only; the window draws what this gives.

enum class FamilySource { Current, Stored, File, Kept };

// A data file opened into the window or by Open Data, as read.
struct OpenedFile {
    QString strPath;
    CurveFamily family;
};

// A measurement kept in the library: its key there, the tube type and label it was kept with.
struct KeptFamily {
    QString strId;
    QString strType;
    QString strLabel;
    CurveFamily family;
};

// One family of the window: a key that stays the same while it is shown (for its colour and
// whether it is hidden), the name its legend entry shows, the curves.
struct PlotFamily {
    FamilySource source = FamilySource::Current;
    std::string strKey;
    QString strName;
    CurveFamily family;
};

// In this order: "Current run" once a point of the table is measured; "Stored" when the stored
// table holds points that are not an opened file's (Open Data puts a file there, which shows
// under its own name); each file by its file name; each kept measurement by type and label.
// Repeated names get " (2)", " (3)", ... The tables are read as measurement type intMeasType
// measures them.
std::vector<PlotFamily> CollectFamilies(const TableState& tables, int intMeasType,
                                        const std::vector<OpenedFile>& files,
                                        const std::vector<KeptFamily>& kept);

// Adds the file, or replaces the one of the same path (opened again: read again).
void AddOpenedFile(std::vector<OpenedFile>& files, OpenedFile file);
