#pragma once

#include "LibraryTableModel.h"
#include "WindowPlacement.h"

#include <QWidget>
#include <functional>
#include <vector>

class AppSettings;
class LibrarySession;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

// The Tube Library window: the kept tubes in a table (type, label, date, points, note),
// filtered by type and by text; a row opens into the stored slot as Open Data does; the
// selected rows are removed after a question. It reads and writes the library only, never the
// instrument.
//
// For commands over the selection (grouping, export): SelectedIds(), the selectionChanged
// signal, and Commands(), the row of buttons to add one's own to.
class LibraryWindow : public QWidget
{
    Q_OBJECT
public:
    // warn shows a message (the main window's warning). It opens beside parent, or where it
    // was closed (kept in settings; may be null).
    LibraryWindow(LibrarySession& session, std::function<void(const QString&)> warn,
                  AppSettings* settings = nullptr, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    // Reads the library again; a library that cannot be opened shows one warning.
    void Refresh();
    // The ids of the selected rows, in the order shown.
    std::vector<qint64> SelectedIds() const;
    // The tubes of those rows.
    std::vector<KeptSummary> SelectedTubes() const;
    // Asks to open the current row (openRequested).
    void OpenCurrent();
    // Removes the selected tubes after a question.
    void RemoveSelected();
    // Asks for the library's location, kept in the settings.
    void ChangeLocation();

    void SetTypeFilter(const QString& strType);
    void SetTextFilter(const QString& strText);

    QTableView* Table() const { return tblLibrary; }
    LibraryTableModel* Model() const { return model; }
    QBoxLayout* Commands() const { return commands; }

signals:
    void openRequested(qint64 intId);
    void selectionChanged();
    // The location setting was changed to strSetting (empty: the default).
    void locationChosen(const QString& strSetting);

protected:
    // The question before a removal; true to remove.
    virtual bool AskRemove(const QString& strQuestion);
    // The location dialog; false when cancelled.
    virtual bool AskLocation(QString& strSetting);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FillTypes();
    void ApplyFilter();

    LibrarySession& session;
    std::function<void(const QString&)> warn;
    LibraryTableModel* model = nullptr;
    QTableView* tblLibrary = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* txtFind = nullptr;
    QLabel* lblLocation = nullptr;
    QBoxLayout* commands = nullptr;
    ToolWindowPlacement placement;
};
