/*
 * Shows curve families from several sources in one plot, with overlays, a cursor readout, and
 * export. Changes set blnCollect or bits in intStale and ask the pacer for a repaint; when the
 * window's update request arrives, Collect reads the sources and Render replots what is stale.
 * Collect compares the new data with what the plot already holds and raises stale bits for
 * differences, so a new point of the current run can be drawn by replotting one layer. Colours,
 * hidden state and plottables are all held by family key and so survive a new Collect. While the
 * window is hidden requests just accumulate, and showing it reads everything again.
 */
#include "CurvesWindow.h"

#include "AppSettings.h"
#include "CurvesView.h"
#include "FileDialogs.h"
#include "OpenData.h"
#include "RepaintPacer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace
{
// One colour per family, distinct at a glance; after the twelfth the same hues darker.
QColor FamilyColourOf(int n)
{
    // n = 13 takes the second colour, darkened. The darker set alternates with the plain one, so n
    // = 24 looks like n = 0 again. The entries carry no alpha; fromRgb ignores it and gives an
    // opaque colour.
    static const QRgb Palette[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                   0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22, 0x000080, 0x800000};
    constexpr int Count = static_cast<int>(std::size(Palette));
    const QColor c = QColor::fromRgb(Palette[n % Count]);
    return (n / Count) % 2 ? c.darker(160) : c;
}

QVector<double> ToVector(const std::vector<double>& v)
{
    return QVector<double>(v.begin(), v.end());
}

// Equal point for point, a gap (NaN) equal to a gap.
bool SameSeries(const PlotSeries& a, const PlotSeries& b)
{
    auto same = [](const std::vector<double>& u, const std::vector<double>& v) {
        return u.size() == v.size() &&
               std::equal(u.begin(), u.end(), v.begin(), [](double p, double q) {
                   // NaN differs from itself, so without the second test a series with gaps would
                   // count as changed at each Collect and cause a replot each time.
                   return p == q || (std::isnan(p) && std::isnan(q));
               });
    };
    return same(a.dblX, b.dblX) && same(a.dblY, b.dblY);
}

// The main window's X axis as an electrode (table column 6 Va, 4 Vg, 3 Vf).
std::optional<Electrode> MainAxisElectrode(const AxisState& axes)
{
    switch (axes.intXcol) {
    case ColVa:
        return Electrode::Va;
    case ColVg:
        return Electrode::Vg;
    case ColVf:
        return Electrode::Vf;
    default:
        return std::nullopt;
    }
}

std::optional<double> MarkOnAxis(const OperatingMark& m, Electrode e)
{
    switch (e) {
    case Electrode::Va:
    // VaVs is placed by the mark's Va. A mark has no position for Vs, so on that axis the
    // operating point is left out.
    case Electrode::VaVs:
        return m.dblVa;
    case Electrode::Vg:
        return m.dblVg;
    case Electrode::Vf:
        return m.dblVf;
    case Electrode::Vs:
        break;
    }
    return std::nullopt;
}

QString Num(double dblValue, int intDecimals)
{
    return QString::number(dblValue, 'f', intDecimals);
}

QString KindName(CurrentKind kind)
{
    return kind == CurrentKind::Ia ? QStringLiteral("Ia") : QStringLiteral("Is");
}

void AppendSignature(std::vector<double>& sig, const PlotSeries& s)
{
    // The length goes first so that neighbouring series cannot run into each other: a value moved
    // from the end of one to the start of the next gives a different signature.
    sig.push_back(static_cast<double>(s.dblX.size()));
    sig.insert(sig.end(), s.dblX.begin(), s.dblX.end());
    sig.insert(sig.end(), s.dblY.begin(), s.dblY.end());
}

bool SameSignature(const std::vector<double>& a, const std::vector<double>& b)
{
    // Goes through SameSeries for its treatment of NaN, since signatures contain the gaps between
    // model curves.
    return SameSeries({a, {}}, {b, {}});
}
} // namespace

std::vector<CurvesLine> CurvesLinesOf(const OverlayLines& lines)
{
    std::vector<CurvesLine> out;
    for (const OverlaySegment& s : lines.segments) {
        // Any style other than solid is named and drawn as the AC line.
        const bool blnDashed = s.style != LineStyle::Solid;
        out.push_back({blnDashed ? QStringLiteral("AC load line") : QStringLiteral("DC load line"),
                       {{s.dblX1, s.dblX2}, {s.dblY1, s.dblY2}},
                       blnDashed,
                       false});
    }
    // A mark becomes a series of a single point, with blnMark telling CollectOverlays to draw a
    // symbol in place of a line.
    for (const OverlayMark& m : lines.marks)
        out.push_back({QStringLiteral("Stage operating point Va %1 V, Ia %2 mA")
                           .arg(QString::number(m.dblX, 'f', 1), QString::number(m.dblY, 'f', 3)),
                       {{m.dblX}, {m.dblY}},
                       false,
                       true});
    return out;
}

CurvesWindow::CurvesWindow(const AppState& state, const Clock& clock, AppSettings* appSettings,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), st(state), settings(appSettings),
      placement(appSettings, QStringLiteral("curves"))
{
    setObjectName(QStringLiteral("frmCurves"));
    setWindowTitle(QStringLiteral("Curves"));
    setMinimumSize(480, 320);

    view = new CurvesView(this);
    view->setObjectName(QStringLiteral("plotCurves"));
    view->setMinimumSize(320, 200);
    // Two paint buffers, composed for every painting: all that stays (grid, families,
    // overlays, axes, legend), and above it the current run with the cursor, so that a new
    // point or a cursor move renders that small layer alone.
    view->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    view->addLayer(QStringLiteral("live"), view->layer(QStringLiteral("overlay")),
                   QCustomPlot::limAbove);
    layerLive = view->layer(QStringLiteral("live"));
    // A buffered layer can be replotted alone; replotting a logical layer replots the whole plot.
    layerLive->setMode(QCPLayer::lmBuffered);
    layerCursor = layerLive;

    view->legend->setVisible(true);
    view->legend->setBrush(QColor(255, 255, 255, 220));
    view->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    view->yAxis->setLabel(QStringLiteral("Ia solid, Is dotted (mA)"));

    // The items register with the plot, which owns and deletes them. They stay hidden until ReadAt
    // places them.
    lineCursorX = new QCPItemStraightLine(view);
    lineCursorY = new QCPItemStraightLine(view);
    tracerNearest = new QCPItemTracer(view);
    for (QCPAbstractItem* item :
         std::initializer_list<QCPAbstractItem*>{lineCursorX, lineCursorY, tracerNearest}) {
        item->setLayer(layerCursor);
        item->setVisible(false);
    }
    // Width 0 is a cosmetic pen, one pixel wide at any scale.
    const QPen penCursor(QColor(0, 0, 0, 110), 0, Qt::DashLine);
    lineCursorX->setPen(penCursor);
    lineCursorY->setPen(penCursor);
    tracerNearest->setStyle(QCPItemTracer::tsCircle);
    tracerNearest->setSize(10);
    tracerNearest->setPen(QPen(Qt::black, 1.5));

    cboAxes = new QComboBox(this);
    cboAxes->setObjectName(QStringLiteral("cboCurvesAxes"));
    // The order matters: index 1 is taken as the main window's axes here, in SetAxesMode and in
    // ApplyRanges.
    cboAxes->addItems({QStringLiteral("Autoscale"), QStringLiteral("Main window's axes")});
    chkIa = new QCheckBox(QStringLiteral("Ia"), this);
    chkIa->setObjectName(QStringLiteral("chkCurvesIa"));
    chkIa->setChecked(true);
    chkIs = new QCheckBox(QStringLiteral("Is"), this);
    chkIs->setObjectName(QStringLiteral("chkCurvesIs"));
    chkIs->setChecked(true);
    chkMarkers = new QCheckBox(QStringLiteral("Markers"), this);
    chkMarkers->setObjectName(QStringLiteral("chkCurvesMarkers"));
    auto* cmdReset = new QPushButton(QStringLiteral("Reset View"), this);
    cmdReset->setObjectName(QStringLiteral("cmdCurvesReset"));
    auto* cmdAdd = new QPushButton(QStringLiteral("Add Files\u2026"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdCurvesAddFiles"));
    auto* cmdExport = new QToolButton(this);
    cmdExport->setObjectName(QStringLiteral("cmdCurvesExport"));
    cmdExport->setText(QStringLiteral("Export"));
    cmdExport->setPopupMode(QToolButton::InstantPopup);
    auto* mnuExport = new QMenu(cmdExport);
    mnuExport->addAction(QStringLiteral("At Window Size\u2026"), this, [this] { Export(false); });
    mnuExport->addAction(QStringLiteral("At Chosen Size\u2026"), this, [this] { Export(true); });
    cmdExport->setMenu(mnuExport);
    auto* cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCurvesCopy"));

    lblReadout = new QLabel(this);
    lblReadout->setObjectName(QStringLiteral("lblCurvesReadout"));
    lblReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblCurvesNote"));
    lblNote->setWordWrap(true);

    auto* rowTop = new QHBoxLayout;
    rowTop->addWidget(new QLabel(QStringLiteral("Axes:"), this));
    rowTop->addWidget(cboAxes);
    rowTop->addWidget(chkIa);
    rowTop->addWidget(chkIs);
    rowTop->addWidget(chkMarkers);
    rowTop->addStretch(1);
    rowTop->addWidget(cmdReset);
    rowTop->addWidget(cmdAdd);
    rowTop->addWidget(cmdExport);
    rowTop->addWidget(cmdCopy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rowTop);
    layout->addWidget(view, 1);
    layout->addWidget(lblReadout);
    layout->addWidget(lblNote);

    connect(cboAxes, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetAxesMode(i == 1 ? AxesMode::MainAxes : AxesMode::Autoscale); });
    // The boxes are read in ApplyStyle and ShownFamilies, so a toggle needs a new Collect for
    // styles, autoscaling and the note, not just a replot.
    for (QCheckBox* chk : {chkIa, chkIs, chkMarkers})
        connect(chk, &QCheckBox::toggled, this, [this] {
            blnCollect = true;
            RequestPaint(StaleFull);
        });
    connect(cmdReset, &QPushButton::clicked, this, [this] { ResetView(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { AddFiles(); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] {
        // What still waits for a paced repaint is read first, so that the copy shows the present
        // data.
        Refresh();
        CopyCurves(view, view->size());
    });
    connect(view, &CurvesView::viewMoved, this, [this] {
        // From here on ApplyRanges leaves the axes alone until ResetView. The note is updated
        // directly because a change of range alone brings no Collect, yet it changes which points
        // lie beyond the axes.
        blnManualView = true;
        UpdateNote();
        RequestPaint(StaleFull);
    });
    connect(view, &CurvesView::resetRequested, this, [this] { ResetView(); });
    // QCustomPlot also replots by itself (its queued replots) and paints the result at once,
    // which delivers the window's update request inside that replot, where a replot of ours
    // is ignored: what waits to be read is read first, so that such a replot shows it.
    connect(view, &QCustomPlot::beforeReplot, this, [this] {
        if (blnCollect)
            Collect();
    });
    connect(view, &CurvesView::cursorAt, this, [this](QPointF pt) { ReadAt(pt); });
    connect(view, &CurvesView::cursorLeft, this, [this] {
        lblReadout->clear();
        // With nothing visible there is nothing to erase, and no paint is asked for.
        if (lineCursorX->visible() || tracerNearest->visible()) {
            for (QCPAbstractItem* item :
                 std::initializer_list<QCPAbstractItem*>{lineCursorX, lineCursorY, tracerNearest})
                item->setVisible(false);
            RequestPaint(StaleCursor);
        }
    });
    connect(view, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
                // Of a family's four plottables only ia has a legend entry, so comparing with that
                // one finds the family. The entry of an overlay matches none, and a click on it
                // does nothing.
                auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
                if (!entry)
                    return;
                for (const auto& [strKey, d] : drawn)
                    if (d.ia == entry->plottable()) {
                        SetHidden(strKey, !IsHidden(strKey));
                        return;
                    }
            });

    pacer = std::make_unique<RepaintPacer>(this, clock);
    // What the seams show changes without a point coming in (a fit, a new operating point,
    // Store): followed while shown, and not during a run, whose points bring it along.
    tmrFollow.setInterval(FollowMs);
    connect(&tmrFollow, &QTimer::timeout, this, [this] {
        if (st.run.intRunState == RunMeasuring)
            return;
        // Collect raises stale bits only for what differs, so a tick without a change costs no
        // repaint.
        Collect();
        if (intStale != StaleNone)
            pacer->Repaint(view);
    });
}

CurvesWindow::~CurvesWindow()
{
    // A window hidden earlier was already recorded by hideEvent; this covers one destroyed while
    // still open.
    if (isVisible())
        placement.Keep(this);
}

void CurvesWindow::SetSeams(CurvesSeams s)
{
    // The seams are functions and may be left empty; each is tested before it is called.
    seams = std::move(s);
    blnCollect = true;
    RequestPaint(StaleFull);
}

void CurvesWindow::AddFile(const QString& strPath, const CurveFamily& family)
{
    AddOpenedFile(files, {strPath, family});
    // Makes Collect build the series of File and Kept families again, whose Drawn entries carry
    // the older number. Without it, a file opened a second time would keep its old curves.
    ++intFilesRevision;
    blnCollect = true;
    RequestPaint(StaleFull);
}

void CurvesWindow::TablesChanged()
{
    // No stale bit is set here: Collect finds out whether the live layer is enough. Asking for
    // StaleFull would make each new point of a run pay for a whole replot.
    blnCollect = true;
    if (isVisible())
        pacer->Repaint(view);
}

void CurvesWindow::SourcesChanged()
{
    blnCollect = true;
    RequestPaint(StaleFull);
}

void CurvesWindow::SetAxesMode(AxesMode mode)
{
    const int intIndex = mode == AxesMode::MainAxes ? 1 : 0;
    if (cboAxes->currentIndex() != intIndex) {
        cboAxes->setCurrentIndex(intIndex); // comes back here through the signal
        return;
    }
    // Reached also when the mode is already the chosen one, so setting it again drops a view moved
    // by hand.
    ResetView();
}

void CurvesWindow::SetMarkers(bool blnOn)
{
    chkMarkers->setChecked(blnOn);
}

void CurvesWindow::ResetView()
{
    blnManualView = false;
    blnCollect = true;
    RequestPaint(StaleFull);
}

void CurvesWindow::SetHidden(const std::string& strKey, bool blnHidden)
{
    // Kept by key and apart from the families: one that disappears and comes back under the same
    // key is still hidden.
    if (blnHidden)
        strHidden.insert(strKey);
    else
        strHidden.erase(strKey);
    blnCollect = true;
    RequestPaint(StaleFull);
}

QColor CurvesWindow::FamilyColour(const std::string& strKey) const
{
    const auto it = intColours.find(strKey);
    // A key that Collect has not yet given a number yields an invalid colour.
    return it == intColours.end() ? QColor() : FamilyColourOf(it->second);
}

PlotRanges CurvesWindow::Ranges() const
{
    return {{view->xAxis->range().lower, view->xAxis->range().upper},
            {view->yAxis->range().lower, view->yAxis->range().upper}};
}

QString CurvesWindow::ReadoutText() const
{
    return lblReadout->text();
}

QString CurvesWindow::NoteText() const
{
    return lblNote->text();
}

void CurvesWindow::Refresh()
{
    // Does at once what otherwise waits for the pacer, visible or not, so that export and copy
    // work on current data.
    Collect();
    intStale = StaleFull;
    Render();
}

void CurvesWindow::RequestPaint(int intLevel)
{
    // The bits add up across requests and are cleared by Render. In a hidden window they simply
    // wait.
    intStale |= intLevel;
    if (isVisible())
        pacer->Repaint(view);
}

bool CurvesWindow::event(QEvent* e)
{
    // The pacer lets the window's update request through when a frame is due and the link has
    // time: the plot is read and rendered then, and painted with it.
    if (e->type() == QEvent::UpdateRequest && isVisible()) {
        if (blnCollect)
            Collect();
        // Before the base class handles the event, so that the painting it triggers already
        // contains the new picture.
        Render();
    }
    return QWidget::event(e);
}

void CurvesWindow::Render()
{
    if (intStale & StaleFull) {
        // This mode replots immediately and only queues the painting. A full replot includes the
        // live layer, so the layer bits need no work of their own.
        view->replot(QCustomPlot::rpQueuedRefresh);
    } else {
        if (intStale & StaleLive)
            layerLive->replot();
        if (intStale & StaleCursor)
            layerCursor->replot();
    }
    intStale = StaleNone;
}

std::vector<ShownFamily> CurvesWindow::ShownFamilies(std::vector<size_t>* intIndex) const
{
    // Gives the families that are not hidden and are swept over the plot's axis. The pointers
    // refer into families and hold only until the next Collect replaces it. intIndex leads back
    // from a position in the result: with families[0] hidden, shown[0] belongs to families[1], and
    // intIndex[0] is 1.
    std::vector<ShownFamily> shown;
    for (size_t i = 0; i < families.size(); ++i) {
        const PlotFamily& f = families[i];
        if (IsHidden(f.strKey) || !axis || !SameAxis(*axis, f.family.swept))
            continue;
        shown.push_back({&f.family, chkIa->isChecked(), chkIs->isChecked()});
        if (intIndex)
            intIndex->push_back(i);
    }
    return shown;
}

void CurvesWindow::Collect()
{
    // The sequence below matters: colours and axis come before the styles that use them, the
    // series before the visibility that depends on their being empty or not, and the ranges before
    // the note that counts points outside them.
    blnCollect = false;
    families = CollectFamilies(st.tables, st.setup.intMeasType, files,
                               seams.kept ? seams.kept() : std::vector<KeptFamily>());
    std::vector<std::string> strKeys;
    std::vector<const CurveFamily*> ptrs;
    for (const PlotFamily& f : families) {
        strKeys.push_back(f.strKey);
        ptrs.push_back(&f.family);
    }
    AssignColours(intColours, strKeys);
    const std::optional<Electrode> axisBefore = axis;
    // One electrode is chosen for the whole plot. Families swept over another stay in the legend
    // but are not drawn.
    axis = AxisElectrode(ptrs);
    if (axis != axisBefore)
        intStale |= StaleFull;
    const QString strXlabel =
        axis ? QStringLiteral("%1 (V)").arg(QLatin1String(ElectrodeName(*axis))) : QString();
    // Set only when different, as the label lies outside the live layer and changing it takes a
    // full replot.
    if (view->xAxis->label() != strXlabel) {
        view->xAxis->setLabel(strXlabel);
        intStale |= StaleFull;
    }

    // Families no longer there go.
    for (auto it = drawn.begin(); it != drawn.end();) {
        if (std::find(strKeys.begin(), strKeys.end(), it->first) != strKeys.end()) {
            ++it;
            continue;
        }
        // removePlottable deletes the curve together with its legend entry, so the pointers in the
        // Drawn entry are dead afterwards and the entry is erased with them.
        view->removePlottable(it->second.ia);
        view->removePlottable(it->second.is);
        view->removePlottable(it->second.clippedIa);
        view->removePlottable(it->second.clippedIs);
        it = drawn.erase(it);
        intStale |= StaleFull;
    }
    for (const PlotFamily& f : families) {
        const bool blnLive = f.source == FamilySource::Current;
        // An entry already present is found again with its plottables and the series last given to
        // them; only a new key creates curves.
        auto [it, blnNew] = drawn.try_emplace(f.strKey);
        Drawn& d = it->second;
        if (blnNew) {
            // QCPCurve joins points in the order given, where a graph would sort them by X. One
            // plottable can therefore hold all curves of a family, separated by gaps.
            d.ia = new QCPCurve(view->xAxis, view->yAxis);
            d.is = new QCPCurve(view->xAxis, view->yAxis);
            // One legend entry stands for the whole family; the click handler relies on it
            // belonging to ia.
            d.is->removeFromLegend();
            d.clippedIa = new QCPCurve(view->xAxis, view->yAxis);
            d.clippedIs = new QCPCurve(view->xAxis, view->yAxis);
            for (QCPCurve* marks : {d.clippedIa, d.clippedIs}) {
                marks->removeFromLegend();
                marks->setLineStyle(QCPCurve::lsNone);
                marks->setVisible(false);
            }
            // The current run lives on its own layer, which is what allows a new point to be shown
            // without replotting grid and other families.
            if (blnLive) {
                d.ia->setLayer(layerLive);
                d.is->setLayer(layerLive);
                d.clippedIa->setLayer(layerLive);
                d.clippedIs->setLayer(layerLive);
            }
            intStale |= StaleFull;
        }
        // A file's or kept measurement's curves change only when it is read again.
        const bool blnFixed = f.source == FamilySource::File || f.source == FamilySource::Kept;
        // The series are skipped, but not the style: hiding, markers, or a different axis can
        // change without the file being read again.
        if (blnFixed && d.intRevision == intFilesRevision) {
            ApplyStyle(f, d, axis && SameAxis(*axis, f.family.swept));
            continue;
        }
        d.intRevision = intFilesRevision;
        PlotSeries ia = SeriesOf(f.family, CurrentKind::Ia);
        PlotSeries is =
            HasScreenCurrent(f.family) ? SeriesOf(f.family, CurrentKind::Is) : PlotSeries();
        // A new point of the current run asks for its layer alone. If it also widens the
        // autoscaled axes, ApplyRanges raises this to a full replot.
        const int intChanged = blnLive ? StaleLive : StaleFull;
        // Compared with the copy of what the plot was last given, so unchanged curves are neither
        // copied again nor replotted.
        if (!SameSeries(ia, d.seriesIa)) {
            d.ia->setData(ToVector(ia.dblX), ToVector(ia.dblY));
            d.seriesIa = std::move(ia);
            intStale |= intChanged;
        }
        if (!SameSeries(is, d.seriesIs)) {
            d.is->setData(ToVector(is.dblX), ToVector(is.dblY));
            d.seriesIs = std::move(is);
            intStale |= intChanged;
        }
        // Clipped readings are a second series drawn over the first as symbols without a line.
        PlotSeries clippedIa = ClippedOf(f.family, CurrentKind::Ia);
        PlotSeries clippedIs =
            HasScreenCurrent(f.family) ? ClippedOf(f.family, CurrentKind::Is) : PlotSeries();
        if (!SameSeries(clippedIa, d.seriesClippedIa)) {
            d.clippedIa->setData(ToVector(clippedIa.dblX), ToVector(clippedIa.dblY));
            d.seriesClippedIa = std::move(clippedIa);
            intStale |= intChanged;
        }
        if (!SameSeries(clippedIs, d.seriesClippedIs)) {
            d.clippedIs->setData(ToVector(clippedIs.dblX), ToVector(clippedIs.dblY));
            d.seriesClippedIs = std::move(clippedIs);
            intStale |= intChanged;
        }
        // Comes after the series are stored, because ApplyStyle hides Is and the clipped marks
        // when their series are empty.
        ApplyStyle(f, d, axis && SameAxis(*axis, f.family.swept));
    }
    CollectOverlays(axis);
    ApplyRanges();
    UpdateNote();
}

void CurvesWindow::ApplyStyle(const PlotFamily& f, Drawn& d, bool blnOnAxis)
{
    // Works out how the family should look, packs that into one string, and touches the plottables
    // only if the string differs from the last one.
    const QColor c = FamilyColour(f.strKey);
    const bool blnShown = blnOnAxis && !IsHidden(f.strKey);
    const bool blnMarkers = chkMarkers->isChecked();
    // While a run measures, its own curves are drawn without antialiasing, a fraction of the
    // cost for each new point; smooth again once it has ended.
    const bool blnSmooth = f.source != FamilySource::Current || st.run.intRunState != RunMeasuring;
    QString strName = f.strName;
    if (!blnOnAxis)
        strName += QStringLiteral(" (%1 swept: not on this axis)")
                       .arg(QLatin1String(ElectrodeName(f.family.swept)));
    else if (IsHidden(f.strKey))
        strName += QStringLiteral(" (hidden)");
    const bool blnIaShown = blnShown && chkIa->isChecked();
    // A family without screen current has an empty Is series and shows nothing for it, even with
    // the box ticked. Clipped marks follow the visibility of their own line.
    const bool blnIsShown = blnShown && chkIs->isChecked() && !d.seriesIs.dblX.empty();
    const bool blnClippedIa = blnIaShown && !d.seriesClippedIa.dblX.empty();
    const bool blnClippedIs = blnIsShown && !d.seriesClippedIs.dblX.empty();
    // For example "4280252340 011100 Current run": the colour, then markers off, Ia and Is shown,
    // smooth, no clipped marks, and the name. Anything new that affects the look has to go in here
    // as well, or a change of it will not be applied.
    const QString strStyle = QStringLiteral("%1 %2%3%4%5%6%7 ")
                                 .arg(c.rgb())
                                 .arg(int(blnMarkers))
                                 .arg(int(blnIaShown))
                                 .arg(int(blnIsShown))
                                 .arg(int(blnSmooth))
                                 .arg(int(blnClippedIa))
                                 .arg(int(blnClippedIs)) +
                             strName;
    if (strStyle == d.strStyle)
        return;
    d.strStyle = strStyle;
    // On the first call blnDrawn is still false, and Collect has already asked for a full replot
    // for the new family.
    if (d.blnDrawn && (f.source != FamilySource::Current || blnSmooth))
        intStale |= StaleFull; // a change the run's layer alone does not show
    d.blnDrawn = true;
    d.ia->setPen(QPen(c, 1.5));
    // A dotted pen one pixel wide: wider ones are stroked as paths, ten times the cost.
    d.is->setPen(QPen(c, 1, Qt::DotLine));
    d.ia->setScatterStyle(blnMarkers ? QCPScatterStyle(QCPScatterStyle::ssCircle, c, 5)
                                     : QCPScatterStyle(QCPScatterStyle::ssNone));
    d.is->setScatterStyle(blnMarkers ? QCPScatterStyle(QCPScatterStyle::ssSquare, c, 4)
                                     : QCPScatterStyle(QCPScatterStyle::ssNone));
    d.ia->setAntialiased(blnSmooth);
    d.is->setAntialiased(blnSmooth);
    d.ia->setAntialiasedScatters(blnSmooth);
    d.is->setAntialiasedScatters(blnSmooth);
    d.ia->setVisible(blnIaShown);
    d.is->setVisible(blnIsShown);
    // A clipped reading is crossed out in the family's colour, whether or not markers are on.
    for (QCPCurve* marks : {d.clippedIa, d.clippedIs}) {
        marks->setPen(QPen(c, 1.5));
        marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, c, 9));
        marks->setAntialiasedScatters(blnSmooth);
    }
    d.clippedIa->setVisible(blnClippedIa);
    d.clippedIs->setVisible(blnClippedIs);
    d.ia->setName(strName);
    // A family that is hidden or off the axis keeps its entry, in grey, so that a hidden one can
    // be clicked back.
    if (QCPPlottableLegendItem* item = view->legend->itemWithPlottable(d.ia))
        item->setTextColor(blnShown ? Qt::black : Qt::gray);
}

void CurvesWindow::CollectOverlays(std::optional<Electrode> axisNow)
{
    // Everything the overlays are made of, to tell whether they changed.
    std::vector<double> sig;
    std::vector<OverlayCurve> model;
    const std::optional<Electrode> mainAxis = MainAxisElectrode(st.axes);
    // The model is asked for only when this plot and the main window run over the same axis;
    // otherwise its X values would be read as another electrode's voltage.
    if (seams.model && axisNow && mainAxis && SameAxis(*axisNow, *mainAxis))
        model = seams.model();
    PlotSeries modelIa, modelIs;
    for (const OverlayCurve& c : model) {
        for (PlotSeries* s : {&modelIa, &modelIs}) {
            if (s == &modelIs && !c.blnScreen)
                continue;
            // A NaN before each curve but the first breaks the line there, so one plottable shows
            // them all: curves of 3 and 2 points give 6 entries.
            if (!s->dblX.empty()) {
                s->dblX.push_back(std::nan(""));
                s->dblY.push_back(std::nan(""));
            }
            for (const OverlayPoint& p : c.points) {
                s->dblX.push_back(p.dblX);
                s->dblY.push_back(s == &modelIa ? p.dblIa : p.dblIs);
            }
        }
    }
    AppendSignature(sig, modelIa);
    AppendSignature(sig, modelIs);

    std::optional<std::pair<double, double>> point;
    // The point needs an axis, a mark, and a voltage of that mark on the axis. If one is missing,
    // nothing is drawn.
    if (seams.point && axisNow)
        if (const std::optional<OperatingMark> m = seams.point())
            if (const std::optional<double> x = MarkOnAxis(*m, *axisNow))
                point = std::pair{*x, m->dblIa};
    // The flag keeps "no point" apart from a point, and the values follow only when there is one.
    sig.push_back(point ? 1 : 0);
    if (point) {
        sig.push_back(point->first);
        sig.push_back(point->second);
    }

    PlotSeries hyperbola;
    std::optional<double> dblPaMax;
    // A limit in watts is a hyperbola only over the anode voltage, so on other axes it is not
    // asked for.
    if (seams.paMax && axisNow && SameAxis(*axisNow, Electrode::Va))
        dblPaMax = seams.paMax();
    if (dblPaMax) {
        // Over far more than any view shows, so that zooming out keeps the whole bend.
        double dblXmax = std::max(st.axes.dblXhigh, 1.0);
        // At least 1, so that axes without a sensible upper end still give a range to draw over.
        // The loop widens it to the largest measured values, hidden families included.
        double dblYmax = std::max(st.axes.dblYhigh, 1.0);
        for (const PlotFamily& f : families)
            for (const Curve& c : f.family.curves)
                for (const CurvePoint& p : c.points) {
                    dblXmax = std::max(dblXmax, Voltage(p, f.family.swept));
                    dblYmax = std::max(dblYmax, std::max(p.dblIa, p.dblIs));
                }
        // With 300 V and 50 mA as the largest values, the range goes to 1200 V and the current
        // passed is 500 mA.
        hyperbola = PowerHyperbola(*dblPaMax, {0, 4 * dblXmax}, 10 * dblYmax, 400);
    }
    // -1 stands for no limit, as a signature holds only numbers.
    sig.push_back(dblPaMax.value_or(-1));
    AppendSignature(sig, hyperbola);

    const std::vector<CurvesLine> lines =
        seams.loadLines && axisNow && SameAxis(*axisNow, Electrode::Va) ? seams.loadLines()
                                                                        : std::vector<CurvesLine>();
    for (const CurvesLine& l : lines) {
        // The name goes in as a hash for the same reason, so a line that is merely renamed is also
        // noticed. The two flags share one number from 0 to 3: dashed gives 1, a mark 2.
        sig.push_back(static_cast<double>(qHash(l.strName)));
        sig.push_back(l.blnDashed + 2 * l.blnMark);
        AppendSignature(sig, l.series);
    }

    // An equal signature leaves the existing overlay curves in place, which spares the timer and
    // each new point a full replot.
    if (SameSignature(sig, dblOverlaySignature) && !dblOverlaySignature.empty())
        return;
    dblOverlaySignature = std::move(sig);
    // The old overlays are deleted and built anew rather than matched one by one. The list is
    // emptied straight after, as its pointers are no longer valid.
    for (QCPCurve* c : overlays)
        view->removePlottable(c);
    overlays.clear();
    intStale |= StaleFull;

    // The curve belongs to the plot; overlays only remembers it for removal. It is returned so
    // that marks can replace the line by a symbol.
    auto add = [this](const PlotSeries& s, const QPen& pen, const QString& strName,
                      bool blnLegend) {
        auto* c = new QCPCurve(view->xAxis, view->yAxis);
        c->setData(ToVector(s.dblX), ToVector(s.dblY));
        c->setPen(pen);
        c->setName(strName);
        if (!blnLegend)
            c->removeFromLegend();
        overlays.push_back(c);
        return c;
    };
    const QColor grey(60, 60, 60);
    if (!modelIa.dblX.empty() && chkIa->isChecked())
        add(modelIa, QPen(grey, 1.2, Qt::DashLine), QStringLiteral("Model"), true);
    // The model gets a single legend entry: that of Ia when it is drawn, otherwise this one.
    if (!modelIs.dblX.empty() && chkIs->isChecked())
        add(modelIs, QPen(grey, 1.2, Qt::DashDotLine), QStringLiteral("Model (Is)"),
            modelIa.dblX.empty() || !chkIa->isChecked());
    // The hyperbola has points only if a limit was set, so dblPaMax can be read here.
    if (!hyperbola.dblX.empty())
        add(hyperbola, QPen(QColor(200, 0, 0), 1.5, Qt::DashDotDotLine),
            QStringLiteral("Pa max %1 W").arg(*dblPaMax), true);
    for (const CurvesLine& l : lines) {
        QCPCurve* c =
            add(l.series, QPen(QColor(30, 30, 30), 1.2, l.blnDashed ? Qt::DashLine : Qt::SolidLine),
                l.strName, true);
        if (l.blnMark) {
            c->setLineStyle(QCPCurve::lsNone);
            c->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(30, 30, 30), 8));
        }
    }
    // A point exists only together with axisNow, which the label reads. It is one coordinate pair,
    // so the line style is switched off and a symbol drawn.
    if (point) {
        QCPCurve* c = add({{point->first}, {point->second}}, QPen(Qt::black, 1.5),
                          QStringLiteral("Operating point %1 %2 V, Ia %3 mA")
                              .arg(QLatin1String(ElectrodeName(*axisNow)), Num(point->first, 1),
                                   Num(point->second, 3)),
                          true);
        c->setLineStyle(QCPCurve::lsNone);
        c->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCrossCircle, Qt::black, 12));
    }
}

void CurvesWindow::ApplyRanges()
{
    // A view the user has moved stays put while points come in.
    if (blnManualView)
        return;
    const PlotRanges mainAxes{{st.axes.dblXmin, st.axes.dblXmax},
                              {st.axes.dblYmin, st.axes.dblYmax}};
    const PlotRanges target =
        cboAxes->currentIndex() == 1 ? mainAxes : AutoscaleRanges(ShownFamilies(), mainAxes);
    // Without this comparison each Collect would set the ranges again and turn every live update
    // into a full replot.
    if (target == Ranges())
        return;
    view->xAxis->setRange(target.x.dblMin, target.x.dblMax);
    view->yAxis->setRange(target.y.dblMin, target.y.dblMax);
    intStale |= StaleFull;
}

void CurvesWindow::UpdateNote()
{
    QStringList strNotes;
    std::vector<size_t> intIndex;
    const std::vector<ShownFamily> shown = ShownFamilies(&intIndex);
    const PlotRanges ranges = Ranges();
    for (size_t i = 0; i < shown.size(); ++i) {
        // Measured against the ranges in force, so zooming in also makes the note report the
        // points left outside.
        const Beyond b = PointsBeyond(shown[i], ranges);
        if (!b.Total())
            continue;
        QString strNote = QStringLiteral("%1: %2 points beyond the axes")
                              .arg(families[intIndex[i]].strName)
                              .arg(b.Total());
        if (b.intAbove)
            strNote += QStringLiteral(" (%1 above, up to %2 mA)")
                           .arg(b.intAbove)
                           .arg(Num(b.dblHighest, 1));
        strNotes << strNote;
    }
    // Hidden families are named here too; they are left out of the count above but not of this
    // loop.
    for (const PlotFamily& f : families)
        if (axis && !SameAxis(*axis, f.family.swept))
            strNotes << QStringLiteral("%1 is swept over %2 and is not drawn on the %3 axis")
                            .arg(f.strName, QLatin1String(ElectrodeName(f.family.swept)),
                                 QLatin1String(ElectrodeName(*axis)));
    const QString strText = strNotes.join(QStringLiteral("; "));
    if (lblNote->text() != strText)
        lblNote->setText(strText);
}

void CurvesWindow::ReadAt(QPointF pt)
{
    std::vector<size_t> intIndex;
    const std::vector<ShownFamily> shown = ShownFamilies(&intIndex);
    const QRect rectAxes = view->axisRect()->rect();
    const double dblX = view->xAxis->pixelToCoord(pt.x());
    const double dblY = view->yAxis->pixelToCoord(pt.y());
    // Volts and mA per pixel let the search compare distances in pixels although the axes have
    // different units. With 300 V over 600 pixels it is 0.5 V, so 40 pixels span 20 V. The lower
    // bound of 1 avoids dividing by zero on a collapsed axis rectangle.
    const double dblXpp = view->xAxis->range().size() / std::max(1, rectAxes.width());
    const double dblYpp = view->yAxis->range().size() / std::max(1, rectAxes.height());
    constexpr double MaxPixels = 40;
    const std::optional<Readout> r = ReadoutAt(shown, dblX, dblY, dblXpp, dblYpp, MaxPixels);

    // A straight line item runs endlessly through its two points. Any two with the same X make a
    // vertical, so 0 and 1 need not lie within the view.
    lineCursorX->point1->setCoords(dblX, 0);
    lineCursorX->point2->setCoords(dblX, 1);
    lineCursorY->point1->setCoords(0, dblY);
    lineCursorY->point2->setCoords(1, dblY);
    lineCursorX->setVisible(true);
    lineCursorY->setVisible(true);
    const QString strSwept = axis ? QLatin1String(ElectrodeName(*axis)) : QStringLiteral("V");
    QString strText =
        QStringLiteral("Cursor %1 %2 V, %3 mA").arg(strSwept, Num(dblX, 1), Num(dblY, 3));
    if (r) {
        // intFamily counts within the shown families; intIndex turns it into the index in
        // families, which has the name.
        const PlotFamily& f = families[intIndex[r->intFamily]];
        tracerNearest->position->setCoords(r->dblX, r->dblY);
        tracerNearest->setVisible(true);
        strText +=
            QStringLiteral("   Nearest: %1, %2 %3 V: %4 %5 V, %6 %7 mA")
                .arg(f.strName, QLatin1String(ElectrodeName(f.family.stepped)), Num(r->dblStep, 1),
                     strSwept, Num(r->dblX, 1), KindName(r->kind), Num(r->dblY, 3));
        // Given only when the nearest curve has a value at the cursor's X, and marked as
        // interpolated because it was not measured.
        if (r->dblAtCursor)
            strText += QStringLiteral("   On that curve at %1 %2 V: %3 %4 mA (interpolated)")
                           .arg(strSwept, Num(dblX, 1), KindName(r->kind), Num(*r->dblAtCursor, 3));
    } else {
        tracerNearest->setVisible(false);
    }
    lblReadout->setText(strText);
    // No Collect is asked for: moving the pointer changes no data, and only the cursor's layer is
    // drawn again.
    RequestPaint(StaleCursor);
}

void CurvesWindow::Export(bool blnChooseSize)
{
    QSize size = view->size();
    if (blnChooseSize) {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Export Size"));
        auto* spnWidth = new QSpinBox(&dialog);
        auto* spnHeight = new QSpinBox(&dialog);
        for (QSpinBox* spn : {spnWidth, spnHeight}) {
            // These bounds keep the size from being empty, which CurvesBytes would refuse.
            spn->setRange(64, 10000);
            spn->setSuffix(QStringLiteral(" px"));
        }
        spnWidth->setValue(size.width());
        spnHeight->setValue(size.height());
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* form = new QFormLayout(&dialog);
        form->addRow(QStringLiteral("Width:"), spnWidth);
        form->addRow(QStringLiteral("Height:"), spnHeight);
        form->addRow(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return;
        size = QSize(spnWidth->value(), spnHeight->value());
    }
    // Without settings the dialog starts in the working directory, and the folder chosen is not
    // remembered.
    const QString strFolder =
        settings ? settings->FolderOf(AppSettings::Folder::SavePlot, QDir::currentPath())
                 : QDir::currentPath();
    // Passed by pointer: it holds PNG beforehand, and CurvesFormatOf uses it afterwards for a name
    // without a known extension.
    QString strFilter = CurvesFilter(CurvesFormat::Png);
    const QString strChosen =
        AskFileToSave(this, QStringLiteral("Export Curves"), strFolder,
                      QStringList{CurvesFilter(CurvesFormat::Png), CurvesFilter(CurvesFormat::Svg),
                                  CurvesFilter(CurvesFormat::Pdf)}
                          .join(QStringLiteral(";;")),
                      &strFilter, settings);
    if (strChosen.isEmpty())
        return;
    if (settings)
        settings->SetFolderFrom(AppSettings::Folder::SavePlot, strChosen);
    const CurvesFormat format = CurvesFormatOf(strChosen, strFilter);
    const QString strPath = CurvesFilePath(strChosen, format);
    // Rendering reads the plottables as they are, so waiting changes are brought in first. The
    // size chosen applies to the file and not to the window.
    Refresh();
    QString strError;
    if (!WriteCurvesFile(view, strPath, format, size, strError))
        QMessageBox::warning(this, QStringLiteral("Orvalo"),
                             QStringLiteral("The curves %1 could not be saved: %2")
                                 .arg(QDir::toNativeSeparators(strPath), strError));
}

void CurvesWindow::AddFiles()
{
    const QString strFolder =
        settings ? settings->FolderOf(AppSettings::Folder::OpenData, QDir::currentPath())
                 : QDir::currentPath();
    const QStringList strPaths = AskFilesToOpen(this, QStringLiteral("Add Data Files"), strFolder,
                                                DataFileFilter(), settings);
    QStringList strWarnings;
    // Each file is read on its own: one that fails adds a line to the single message at the end,
    // and the others are still shown. A cancelled dialog gives an empty list and changes nothing.
    for (const QString& strPath : strPaths) {
        CurveFamily family;
        QString strWarning;
        if (ReadDataFamily(strPath, family, strWarning))
            AddFile(strPath, family);
        else
            strWarnings << strWarning;
    }
    if (settings && !strPaths.isEmpty())
        settings->SetFolderFrom(AppSettings::Folder::OpenData, strPaths.front());
    if (!strWarnings.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Orvalo"), strWarnings.join(QLatin1Char('\n')));
}

void CurvesWindow::showEvent(QShowEvent* event)
{
    // Done once, and before Place, so that a kept placement has the last word and later showings
    // do not return to the default size.
    if (!blnSized) {
        blnSized = true;
        resize(900, 600); // unless a kept size replaces it
    }
    // Spontaneous events come from the window system, such as restoring a minimised window; the
    // placement is left alone then, and hideEvent makes the same distinction.
    if (!event->spontaneous())
        placement.Place(this);
    QWidget::showEvent(event);
    // Read and rendered now: the plot's own painting on exposure only shows what was rendered,
    // and nothing else would ask for it until the pointer moves over the plot.
    blnCollect = true;
    RequestPaint(StaleFull);
    tmrFollow.start();
}

void CurvesWindow::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        placement.Keep(this);
    // Stopped for spontaneous hiding as well; showEvent starts it again and reads what changed in
    // between.
    tmrFollow.stop();
    QWidget::hideEvent(event);
}
