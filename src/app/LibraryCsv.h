#pragma once

#include <QtGlobal>

class LibrarySession;
class LibraryWindow;
class MainView;

// Export CSV… of the Tube Library window: the points of one kept tube as the CSV writer
// writes them (src/export/CsvFile.h), numbered as in the data file it was kept as. A tube that
// cannot be fetched or read shows one warning through view.
void ExportLibraryCsv(LibrarySession& session, qint64 intId, MainView& view);

// Adds the button "Export CSV…" to the window's commands, enabled while one row is selected.
void AddLibraryCsvExport(LibraryWindow& window, LibrarySession& session, MainView& view);
