#pragma once

#include <QString>

class AppSettings;
class QWidget;

// The extension of the first pattern of a "text|pattern" filter ("Orvalo datafile
// (*.ovd)|*.ovd" gives "ovd"); empty when that pattern names none (*, *.*).
QString FilterSuffix(const QString& strFilter);

// The modal save dialog of Save Data and Export CSV: opened in strFolder with the one filter;
// a name typed without an extension takes the filter's before the overwrite question sees it,
// so an existing file of the completed name is asked about too. The chosen path, or empty
// text when cancelled. Its size and view are kept in settings (ExecFileDialog).
QString AskSaveFile(QWidget* parent, const QString& strFolder, const QString& strFilter,
                    AppSettings* settings = nullptr);
