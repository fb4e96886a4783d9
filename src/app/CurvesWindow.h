#pragma once

#include "AppState.h"
#include "Clock.h"
#include "CurvesExport.h"
#include "CurvesSources.h"
#include "OverlayCurves.h"
#include "OverlayLines.h"
#include "PlotFamilies.h"
#include "WindowPlacement.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class AppSettings;
class CurvesView;
class QCheckBox;
class QComboBox;
class QCPCurve;
class QCPItemStraightLine;
class QCPItemTracer;
class QCPLayer;
class QLabel;
class RepaintPacer;

// The operating point Curve Analysis reads its parameters at.
struct OperatingMark {
    double dblVa = 0, dblVg = 0, dblVf = 0; // V
    double dblIa = 0;                       // mA
};

// A line drawn over the families with its legend name, such as a stage's load line, or with
// blnMark a point marked (its first).
struct CurvesLine {
    QString strName;
    PlotSeries series; // V, mA
    bool blnDashed = false;
    bool blnMark = false;
};

// A stage's overlay as the window draws it: the solid segment the DC load line, the dashed one
// the AC load line, each mark its operating point.
std::vector<CurvesLine> CurvesLinesOf(const OverlayLines& lines);

// Where the window takes what it draws beside the tables and files; each may be left empty,
// and is then not drawn. The window only reads through them.
//   model:     the tube model's curves of Curve Analysis while it shows them
//   point:     Curve Analysis's operating point
//   paMax:     the anode dissipation limit, W (drawn as a hyperbola over a Va axis)
//   loadLines: the load lines of a stage and its operating point
//   kept:      measurements kept in the tube library
struct CurvesSeams {
    std::function<std::vector<OverlayCurve>()> model;
    std::function<std::optional<OperatingMark>()> point;
    std::function<std::optional<double>()> paMax;
    std::function<std::vector<CurvesLine>()> loadLines;
    std::function<std::vector<KeptFamily>()> kept;
};

// "Curves": many families side by side in a resizable window beside the main one, whose plot
// stays as it is. Each family (the current run, the stored set, opened files, kept
// measurements) is a legend entry with its name and colour, Ia solid and Is dotted; a click on
// the entry hides or shows it. The axes autoscale to what is shown or take the main window's;
// wheel, drag and rectangle zoom and pan; points beyond the axes are cut at the edge and
// counted below the plot. The cursor reads the nearest measured point and the curve's value
// under it. The window reads the program state and never talks to the instrument; what a run
// adds is painted by the window's own pacer at the display's frame, where the link has time.
class CurvesWindow : public QWidget
{
    Q_OBJECT
public:
    // st is read, never written; settings (may be null) keeps the window's place and size.
    CurvesWindow(const AppState& st, const Clock& clock, AppSettings* settings, QWidget* parent);
    ~CurvesWindow() override;

    void SetSeams(CurvesSeams seams);
    // A data file's family, shown under the file's name (read again: replaced).
    void AddFile(const QString& strPath, const CurveFamily& family);
    // The tables changed (a point came in): read and painted with the display's next frame.
    void TablesChanged();
    // What the seams give changed (a kept tube added): read again.
    void SourcesChanged();
    RepaintPacer& Pacer() const { return *pacer; }

    enum class AxesMode { Autoscale, MainAxes };
    void SetAxesMode(AxesMode mode);
    void SetMarkers(bool blnOn);
    // Back to the ranges of the axes mode after a zoom or pan.
    void ResetView();

    // What is shown, for tests and the export.
    const std::vector<PlotFamily>& Families() const { return families; }
    bool IsHidden(const std::string& strKey) const { return strHidden.count(strKey) > 0; }
    void SetHidden(const std::string& strKey, bool blnHidden);
    QColor FamilyColour(const std::string& strKey) const;
    PlotRanges Ranges() const;
    CurvesView* View() const { return view; }
    QString ReadoutText() const;
    QString NoteText() const;
    // Reads at pixel pt of the plot as the cursor does.
    void ReadAt(QPointF pt);
    // Reads the tables and seams now, and renders the plot as the next painting would.
    void Refresh();

    static constexpr int FollowMs = 300; // what the seams show is followed this often

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What must be rendered again, as bits.
    enum Stale { StaleNone = 0, StaleCursor = 1, StaleLive = 2, StaleFull = 4 };
    struct Drawn {
        QCPCurve* ia = nullptr;
        QCPCurve* is = nullptr;
        QCPCurve* clippedIa = nullptr; // markers only: the clipped readings
        QCPCurve* clippedIs = nullptr;
        PlotSeries seriesIa, seriesIs, seriesClippedIa, seriesClippedIs;
        int intRevision = -1; // intFilesRevision the series were read at (files, kept)
        QString strStyle;     // what ApplyStyle last applied
        bool blnDrawn = false;
    };
    void Collect();
    void Render();
    void RequestPaint(int intLevel);
    void ApplyStyle(const PlotFamily& f, Drawn& d, bool blnOnAxis);
    void CollectOverlays(std::optional<Electrode> axis);
    void ApplyRanges();
    std::vector<ShownFamily> ShownFamilies(std::vector<size_t>* intIndex = nullptr) const;
    void UpdateNote();
    void Export(bool blnChooseSize);
    void AddFiles();

    const AppState& st;
    AppSettings* settings;
    CurvesSeams seams;
    std::unique_ptr<RepaintPacer> pacer;
    CurvesView* view;
    QCPLayer* layerLive = nullptr;
    QCPLayer* layerCursor = nullptr;
    QComboBox* cboAxes;
    QCheckBox* chkIa;
    QCheckBox* chkIs;
    QCheckBox* chkMarkers;
    QLabel* lblReadout;
    QLabel* lblNote;
    QTimer tmrFollow;

    std::vector<OpenedFile> files;
    int intFilesRevision = 0; // counts the files added: their families change only then
    std::vector<PlotFamily> families;
    std::map<std::string, int> intColours;
    std::set<std::string> strHidden;
    std::map<std::string, Drawn> drawn;
    std::optional<Electrode> axis;
    std::vector<QCPCurve*> overlays;
    std::vector<double> dblOverlaySignature;
    QCPItemStraightLine* lineCursorX = nullptr;
    QCPItemStraightLine* lineCursorY = nullptr;
    QCPItemTracer* tracerNearest = nullptr;
    bool blnManualView = false; // zoomed or panned: the ranges stay until reset
    bool blnCollect = true;     // the tables changed since the last reading
    int intStale = StaleFull;
    bool blnSized = false;
    ToolWindowPlacement placement;
};
