#pragma once

#include "AppState.h"
#include "CurveFamily.h"
#include "MainView.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Open Data: a data file's curves go where Store puts a table and are shown as Recall shows
// them, so that a tube measured today is compared with one measured before.

// Reads the file at strPath, of any kind ReadCurveFile knows, told by its content; false with
// the warning to show (the file name and, for a malformed file, the line and what is wrong).
bool ReadDataFamily(const QString& strPath, CurveFamily& family, QString& strWarning);

// The family into the stored table, shown with the caption "Dismiss".
void ShowStoredFamily(TableState& tables, MainView& view, const CurveFamily& family);

// The note shown when the family's swept and stepped voltages are not those of measurement
// type intMeasType, whose X axis the plot draws the stored curves over: the type to choose.
// Empty when they match or no type has them.
QString TypeMismatchNote(const QString& strPath, const CurveFamily& family, int intMeasType);

// Both: true when the file was opened (its family in opened). A file that cannot be read or
// is malformed shows one warning; nothing shown changes. A file of another type than
// intMeasType is opened and the note above shown; so is one of more points than the table
// holds (another tool's), with the number the plot shows.
bool ReadDataFileIntoTables(TableState& tables, MainView& view, const QString& strPath,
                            int intMeasType, CurveFamily& opened);

// The filter of the open dialog, the save dialog's.
QString DataFileFilter();

// Takes a local file dropped on the widget and passes its path on; other drops are refused.
class DataFileDrop : public QObject
{
    Q_OBJECT
public:
    DataFileDrop(QWidget* widget, std::function<void(const QString&)> onFile);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget;
    std::function<void(const QString&)> onFile;
};
