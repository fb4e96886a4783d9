#pragma once

#include "AppState.h"
#include "CurveFamily.h"
#include "OverlayCurves.h"
#include "OverlayLines.h"
#include "SmallSignal.h"
#include "WindowPlacement.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class AppSettings;
class ModelFitPanel;
class StagePanel;
class QTabWidget;
class PlotView;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// "Curve Analysis": the tool window beside the main window. A thin shell over the analysis
// core: the source family (current measurement, stored curves or the opened file), the
// reference to match against, the operating point as fields or by a click on the plot, the
// parameters with their spreads, the comparison with its verdict, and "Copy" of all results
// as tab-separated text; below, the tube model (ModelFitPanel) fitted to the source family,
// whose curves the main plot draws over its own while the window is shown. While shown it
// follows the tables when told they changed, at most a few times a second; it only reads
// them and never talks to the instrument.
class AnalysisWindow : public QWidget
{
    Q_OBJECT
public:
    // st is read, never written; opened is the data file opened last; clicks on plot set the
    // operating point. It opens beside parent, or where it was closed (kept in settings, which
    // the save dialogs use too; may be null), keeping plot free.
    AnalysisWindow(const AppState& st, std::optional<CurveFamily> opened, PlotView* plot,
                   AppSettings* settings, QWidget* parent);
    ~AnalysisWindow() override;

    // A data file was opened: its family is the source "Opened file" from now on.
    void SetOpened(std::optional<CurveFamily> family);
    // The tables or the type changed: while shown, the results follow within RefreshMs.
    void TablesChanged();

    // Reads the tables and the fields again and shows the results.
    void Refresh();
    // The results as rows of cells, and as tab-separated lines (what "Copy" copies).
    const std::vector<QStringList>& Rows() const { return rows; }
    QString ResultsText() const;
    // The refusal or field warning shown above the results; empty when there is none.
    QString Message() const;

    // The families the window reads: 0 current, 1 stored, 2 the opened file (also as 1 when
    // the stored table holds another tool's file opened into it).
    std::optional<CurveFamily> Family(int intSource) const;

    // Sets the operating point from a click at pixel pt of the plot: the swept voltage and the
    // current under it.
    void SetPointFromPlot(QPointF pt);

    // The tube model part, and the model's curves the main plot draws over its picture:
    // none unless the window is shown with "Show model" ticked.
    ModelFitPanel* Model() const { return pnlModel; }
    std::vector<OverlayCurve> ModelOverlay() const;
    // The parameters at the operating point as last read; none when no point was read.
    const std::optional<Parameters>& PointRead() const { return pointRead; }

    // The Stage page beside the tube model's, and its load lines and operating point, drawn
    // over an Ia(Va) plot while the window is shown with that page open.
    StagePanel* Stage() const { return pnlStage; }
    void ShowStagePage();
    OverlayLines StageOverlay() const;

    static constexpr int RefreshMs = 300; // at most a few times a second

signals:
    // The curves of ModelOverlay changed: the plot draws its picture again.
    void overlayChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const AppState& st;
    std::optional<CurveFamily> opened;
    PlotView* plot;
    QComboBox* cboSource;
    QComboBox* cboReference;
    QLineEdit* txtVa;
    QLineEdit* txtVg;
    QLineEdit* txtIa;
    QLineEdit* txtVf;
    QLineEdit* txtTolerance;
    QLabel* lblMessage;
    QTableWidget* grdResults;
    ModelFitPanel* pnlModel;
    StagePanel* pnlStage;
    QTabWidget* tabModel;
    QTimer tmrFollow; // single shot: one refresh for the changes within RefreshMs
    ToolWindowPlacement placement;
    std::vector<QStringList> rows;
    std::optional<Parameters> pointRead;
};
