#pragma once

#include <QtGlobal>

class LibrarySession;
class LibraryWindow;
class Ui;

// Export CSV… of the Tube Library window: the points of one kept tube as the CSV writer
// writes them (src/export/CsvFile.h), numbered as in the data file it was kept as. A tube that
// cannot be fetched or read shows one warning through ui.
void ExportLibraryCsv(LibrarySession& session, qint64 intId, Ui& ui);

// Adds the button "Export CSV…" to the window's commands, enabled while one row is selected.
void AddLibraryCsvExport(LibraryWindow& window, LibrarySession& session, Ui& ui);
