// The Curves window beside the main one: opened by its key and the plot's menu, the families
// it holds with their legend entries and styles, hiding from the legend, autoscale and the main
// window's axes, zoom and reset, the edge that cuts what lies beyond, the readout, the
// overlays, a run's new point painted on its layer alone, export and the kept geometry.
#include "AnalysisWindow.h"
#include "AppSettings.h"
#include "CurvesView.h"
#include "CurvesWindow.h"
#include "DataFile.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Library.h"
#include "LibraryWindow.h"
#include "RepaintPacer.h"
#include "ShownWindow.h"
#include "TestFile.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "WindowActive.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Grid curves 0.5 V apart, Va every 20 V; Is a tenth of Ia.
CurveFamily Tube(double dblScale = 1)
{
    return KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.1, dblScale);
}

// One curve over Va 0 .. 400 V with the currents given, Is 0.
CurveFamily Line(const std::vector<double>& dblIa)
{
    CurveFamily f;
    Curve c;
    c.dblStep = -1;
    for (size_t i = 0; i < dblIa.size(); ++i) {
        CurvePoint p;
        p.dblVa = 400.0 * i / (dblIa.size() - 1);
        p.dblVg = -1;
        p.dblVf = 6.3;
        p.dblIa = dblIa[i];
        c.points.push_back(p);
    }
    f.curves.push_back(c);
    return f;
}

QStringList LegendNames(QCustomPlot* plot)
{
    QStringList out;
    for (int i = 0; i < plot->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i)))
            out << item->plottable()->name();
    return out;
}

QCPPlottableLegendItem* LegendItem(QCustomPlot* plot, const QString& strStart)
{
    for (int i = 0; i < plot->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i)))
            if (item->plottable()->name().startsWith(strStart))
                return item;
    return nullptr;
}

// The pens of the drawn curves in a family's colour.
QList<Qt::PenStyle> StylesOf(QCustomPlot* plot, const QColor& c)
{
    QList<Qt::PenStyle> out;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (plot->plottable(i)->pen().color() == c && plot->plottable(i)->visible())
            out << plot->plottable(i)->pen().style();
    return out;
}

// Pixels of row y between x0 and x1 (outside the rectangle skip) close to colour c.
int CountNear(const QImage& img, int y, int x0, int x1, const QColor& c, const QRect& skip = {})
{
    int n = 0;
    for (int x = x0; x <= x1; ++x) {
        if (skip.contains(x, y))
            continue;
        const QColor p = img.pixelColor(x, y);
        const int d = std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                      std::abs(p.blue() - c.blue());
        n += d < 90;
    }
    return n;
}
} // namespace

class TstCurvesWindow : public QObject
{
    Q_OBJECT

    FakeClock clock;
    QTemporaryDir dir;
    TestWindow* form = nullptr;
    QString strTube, strMate;

    CurvesWindow* Open()
    {
        form->ShowCurves();
        CurvesWindow* w = form->Curves();
        if (w && QTest::qWaitForWindowExposed(w))
            w->Refresh();
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(KeepSettingsIn(dir, QStringLiteral("tst_curveswindow")));
        strTube =
            WriteTestFile(dir, "tube.ovd", DataFileBytes(MatrixFromFamily(Tube()), QLocale::c()));
        strMate = WriteTestFile(dir, "mate.ovd",
                                DataFileBytes(MatrixFromFamily(Tube(1.3)), QLocale::c()));
    }

    void init()
    {
        form = new TestWindow(std::make_unique<FakeSerialPort>(clock),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        QVERIFY(ShowAnodeCurves(*form, 200));
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
    }

    // Ctrl+Shift+V from an entry field and the plot's menu open the one window.
    void OpensByKeyAndMenu()
    {
        QVERIFY(WaitWindowActive(form));
        auto* txtMeasStart = qobject_cast<QLineEdit*>(form->Widget(Ctl::txtMeasStart));
        txtMeasStart->setFocus();
        QTest::keyClick(txtMeasStart, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        CurvesWindow* w = form->Curves();
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Curves"));
        w->close();
        QMenu* menu = form->ShowPlotMenu(QPoint(40, 40));
        QAction* act = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Curves"))
                act = a;
        QVERIFY(act);
        act->trigger();
        menu->close();
        QCOMPARE(form->Curves(), w);
        QVERIFY(w->isVisible());
    }

    // The current run, the stored set and the files, each a legend entry with its name and a
    // colour of its own, Ia solid and Is dotted. A file opened while the window is open joins.
    // A click on an entry hides the family, greys the entry and autoscale leaves it out.
    void FamiliesInTheLegend()
    {
        AppState& st = form->State();
        st.tables.dblMatrix = MatrixFromFamily(Tube(0.5));
        st.tables.dblMatrixStored = MatrixFromFamily(Tube(0.8));
        form->OpenDataFile(strTube); // into the stored table too: shown once, by its name
        CurvesWindow* w = Open();
        QVERIFY(w);
        QCOMPARE(LegendNames(w->View()), (QStringList{"Current run", "tube.ovd"}));
        form->OpenDataFile(strMate);
        w->Refresh();
        QCOMPARE(LegendNames(w->View()), (QStringList{"Current run", "tube.ovd", "mate.ovd"}));
        QCOMPARE(w->Families().size(), size_t(3));

        QSet<QRgb> colours;
        for (const PlotFamily& f : w->Families()) {
            const QColor c = w->FamilyColour(f.strKey);
            colours << c.rgb();
            QCOMPARE(StylesOf(w->View(), c), (QList<Qt::PenStyle>{Qt::SolidLine, Qt::DotLine}));
        }
        QCOMPARE(colours.size(), 3);

        // mate.ovd holds the largest currents: hidden, the range comes down to the others'.
        const std::string strMateKey = w->Families()[2].strKey;
        const double dblTopBefore = w->Ranges().y.dblMax;
        QCPPlottableLegendItem* item = LegendItem(w->View(), "mate.ovd");
        QVERIFY(item);
        QTest::mouseClick(w->View(), Qt::LeftButton, {}, item->rect().center());
        QVERIFY(w->IsHidden(strMateKey));
        w->Refresh();
        QCOMPARE(StylesOf(w->View(), w->FamilyColour(strMateKey)), QList<Qt::PenStyle>());
        QCOMPARE(LegendItem(w->View(), "mate.ovd")->textColor(), QColor(Qt::gray));
        QVERIFY(w->Ranges().y.dblMax < dblTopBefore);
        QTest::mouseClick(w->View(), Qt::LeftButton, {},
                          LegendItem(w->View(), "mate.ovd")->rect().center());
        QVERIFY(!w->IsHidden(strMateKey));
        w->Refresh();
        QCOMPARE(w->Ranges().y.dblMax, dblTopBefore);
    }

    // Opened with families present, the window paints them by itself: no pointer over it, no
    // refresh asked for. Shown again after a hide, it paints what came in meanwhile.
    void PaintedWhenShown()
    {
        form->OpenDataFile(strTube);
        form->ShowCurves();
        CurvesWindow* w = form->Curves();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const auto drawn = [w](const std::string& strKey) {
            const QImage img = w->View()->grab().toImage();
            const QColor c = w->FamilyColour(strKey);
            const QRect legend = w->View()->legend->outerRect();
            const qreal dblRatio = img.devicePixelRatio();
            const QRect skip(QPoint(int(legend.left() * dblRatio), int(legend.top() * dblRatio)),
                             legend.size() * dblRatio);
            int n = 0;
            if (c.isValid())
                for (int y = 0; y < img.height(); ++y)
                    n += CountNear(img, y, 0, img.width() - 1, c, skip);
            return n;
        };
        const std::string strTubeKey = "file:" + strTube.toStdString();
        QTRY_VERIFY2(drawn(strTubeKey) > 200, qPrintable(QString::number(drawn(strTubeKey))));

        w->hide();
        form->OpenDataFile(strMate);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const std::string strMateKey = "file:" + strMate.toStdString();
        QTRY_VERIFY2(drawn(strMateKey) > 200, qPrintable(QString::number(drawn(strMateKey))));
    }

    // Autoscale shows what is drawn; the main window's axes are its own; a zoom holds until
    // reset, and new points do not move it.
    void AxesZoomAndReset()
    {
        AppState& st = form->State();
        st.tables.dblMatrix = MatrixFromFamily(Tube());
        CurvesWindow* w = Open();
        const CurveFamily current = FamilyFromMatrix(st.tables.dblMatrix, 2, "current");
        const PlotRanges autoscale = AutoscaleRanges({{&current, true, true}}, {});
        QCOMPARE(w->Ranges(), autoscale);
        QCOMPARE(w->View()->xAxis->label(), QStringLiteral("Va (V)"));

        w->SetAxesMode(CurvesWindow::AxesMode::MainAxes);
        w->Refresh();
        QCOMPARE(w->Ranges(), (PlotRanges{{0, 400}, {0, 200}}));
        w->SetAxesMode(CurvesWindow::AxesMode::Autoscale);
        w->Refresh();
        QCOMPARE(w->Ranges(), autoscale);

        const QRect rect = w->View()->axisRect()->rect();
        QTest::mousePress(w->View(), Qt::RightButton, {}, rect.center());
        QTest::mouseMove(w->View(), rect.center() + QPoint(60, 40));
        QTest::mouseRelease(w->View(), Qt::RightButton, {}, rect.center() + QPoint(60, 40));
        const PlotRanges zoomed = w->Ranges();
        QVERIFY(zoomed.x.dblMax - zoomed.x.dblMin < (autoscale.x.dblMax - autoscale.x.dblMin) / 3);
        st.tables.dblMatrix = MatrixFromFamily(Tube(2));
        w->Refresh();
        QCOMPARE(w->Ranges(), zoomed);
        w->ResetView();
        w->Refresh();
        const CurveFamily doubled = FamilyFromMatrix(st.tables.dblMatrix, 2, "current");
        QCOMPARE(w->Ranges(), AutoscaleRanges({{&doubled, true, true}}, {}));
    }

    // Readings beyond the axes are cut at the edge: a file wholly above the main window's
    // 200 mA leaves no pixel on the edge's row or inside, one that crosses it crosses the row
    // once and is not drawn along it; the note says how many points lie beyond and how high.
    void ClippedAtTheEdge_data()
    {
        QTest::addColumn<bool>("blnMarkers");
        QTest::newRow("lines") << false;
        QTest::newRow("markers") << true;
    }
    void ClippedAtTheEdge()
    {
        QFETCH(bool, blnMarkers);
        CurvesWindow* w = Open();
        w->AddFile(dir.filePath("high.ovd"), Line({0, 60, 120, 232, 225, 215}));
        w->AddFile(dir.filePath("above.ovd"), Line({250, 280, 300, 310, 320, 330}));
        w->SetAxesMode(CurvesWindow::AxesMode::MainAxes);
        w->SetMarkers(blnMarkers);
        w->Refresh();
        QCOMPARE(w->Ranges(), (PlotRanges{{0, 400}, {0, 200}}));
        const QImage img = w->View()->grab().toImage();
        const qreal dblRatio = img.devicePixelRatio();
        const QRect rect = w->View()->axisRect()->rect();
        const QRect legend = w->View()->legend->outerRect();
        auto px = [dblRatio](int v) { return static_cast<int>(std::lround(v * dblRatio)); };
        const QRect skip(px(legend.left()) - 2, px(legend.top()) - 2, px(legend.width()) + 4,
                         px(legend.height()) + 4);
        const int x0 = px(rect.left()), x1 = px(rect.right());
        const int yEdge =
            static_cast<int>(std::lround(w->View()->yAxis->coordToPixel(200) * dblRatio));
        const QColor cHigh = w->FamilyColour("file:" + dir.filePath("high.ovd").toStdString());
        const QColor cAbove = w->FamilyColour("file:" + dir.filePath("above.ovd").toStdString());
        int intInside = 0;
        for (int y = px(rect.top()); y <= px(rect.bottom()); ++y) {
            QCOMPARE(CountNear(img, y, x0, x1, cAbove, skip), 0);
            intInside += CountNear(img, y, x0, x1, cHigh, skip);
        }
        QVERIFY(intInside > 100); // the crossing file is drawn below the edge
        for (int y : {yEdge - 1, yEdge, yEdge + 1})
            QVERIFY2(CountNear(img, y, x0, x1, cHigh, skip) <= 8,
                     qPrintable(QStringLiteral("row %1: %2 pixels")
                                    .arg(y)
                                    .arg(CountNear(img, y, x0, x1, cHigh, skip))));
        QVERIFY2(w->NoteText().contains(QStringLiteral("high.ovd: 3 points beyond the axes (3 "
                                                       "above, up to 232.0 mA)")),
                 qPrintable(w->NoteText()));
        QVERIFY(w->NoteText().contains(QStringLiteral("above.ovd: 6 points beyond")));
    }

    // The cursor reads the nearest measured point and the curve's value under it.
    void Readout()
    {
        CurvesWindow* w = Open();
        w->AddFile(dir.filePath("line.ovd"), Line({0, 10, 20, 30, 40}));
        w->Refresh();
        QCustomPlot* plot = w->View();
        // Near the point at Va 100 V, 10 mA, at Va 110 V on the curve.
        const QPointF pt(plot->xAxis->coordToPixel(110), plot->yAxis->coordToPixel(10.5));
        w->ReadAt(pt);
        const QString strText = w->ReadoutText();
        QVERIFY2(strText.contains(QStringLiteral("Nearest: line.ovd, Vg -1.0 V: Va 100.0 V, Ia "
                                                 "10.000 mA")),
                 qPrintable(strText));
        const double dblX = plot->xAxis->pixelToCoord(pt.x());
        QVERIFY2(
            strText.contains(
                QStringLiteral("Ia %1 mA (interpolated)").arg(QString::number(dblX / 10, 'f', 3))),
            qPrintable(strText));
    }

    // The overlays as their parts give them: on a Va axis the model, the operating point, the
    // Pa max hyperbola and the load lines; on a grid axis neither hyperbola nor load line.
    void Overlays()
    {
        CurvesWindow* w = Open();
        w->AddFile(dir.filePath("tube.ovd"), Tube());
        CurvesSeams seams;
        seams.model = [] {
            OverlayCurve c;
            c.points = {{100, 1, 0.1}, {200, 2, 0.2}};
            return std::vector<OverlayCurve>{c};
        };
        seams.point = [] { return std::optional(OperatingMark{250, -1.5, 6.3, 1.25}); };
        seams.paMax = [] { return std::optional(1.0); };
        seams.loadLines = [] {
            OverlayLines stage;
            stage.segments = {{0, 3, 300, 0, 0xFF000000, LineStyle::Solid},
                              {100, 2.5, 250, 0, 0xFF000000, LineStyle::Dash}};
            stage.marks = {{200, 1, 0xFF000000}};
            return CurvesLinesOf(stage);
        };
        w->SetSeams(seams);
        w->Refresh();
        QCOMPARE(LegendNames(w->View()),
                 (QStringList{"tube.ovd", "Model", "Pa max 1 W", "DC load line", "AC load line",
                              "Stage operating point Va 200.0 V, Ia 1.000 mA",
                              "Operating point Va 250.0 V, Ia 1.250 mA"}));
        auto* ac = qobject_cast<QCPCurve*>(LegendItem(w->View(), "AC load line")->plottable());
        QCOMPARE(ac->pen().style(), Qt::DashLine);
        QCOMPARE(ac->data()->size(), 2);
        auto* mark = qobject_cast<QCPCurve*>(LegendItem(w->View(), "Stage operating")->plottable());
        QCOMPARE(mark->lineStyle(), QCPCurve::lsNone);

        FakeClock other;
        CurvesWindow grid(form->State(), other, nullptr, nullptr);
        grid.AddFile(dir.filePath("grid.ovd"),
                     KorenFamily(false, {200, 250}, Steps(-3, 0, 0.5), 0, 1));
        grid.SetSeams(seams);
        grid.Refresh();
        QCOMPARE(LegendNames(grid.View()),
                 (QStringList{"grid.ovd", "Operating point Vg -1.5 V, Ia 1.250 mA"}));
    }

    // Curve Analysis's operating point and the protection's Pa max reach the window through
    // the real wiring.
    void OperatingPointOfTheAnalysis()
    {
        AppState& st = form->State();
        st.tables.dblMatrix = MatrixFromFamily(Tube());
        form->RedrawPlot();
        form->ShowAnalysis();
        AnalysisWindow* a = form->Analysis();
        a->findChild<QLineEdit*>("txtVa")->setText("250");
        a->findChild<QLineEdit*>("txtVg")->setText("-1.75");
        a->Refresh();
        QVERIFY(a->PointRead());
        CurvesWindow* w = Open();
        QVERIFY(LegendItem(w->View(), "Operating point Va 250.0 V, Ia "));
        // The tube protection's Pa max, drawn while it is set.
        QVERIFY(!LegendItem(w->View(), "Pa max"));
        st.protection.dblPaMax = 2.5;
        w->Refresh();
        QVERIFY(LegendItem(w->View(), "Pa max 2.5 W"));
    }

    // "Show in Curves" of the Tube Library window: the selected kept tubes, by type and label;
    // shown again, a tube is not doubled.
    void KeptFromTheLibrary()
    {
        const QString strStore = dir.filePath(QStringLiteral("kept.sqlite"));
        QString strError;
        {
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items(2);
            for (size_t i = 0; i < items.size(); ++i) {
                items[i].bytes = DataFileBytes(MatrixFromFamily(Tube(1 + 0.2 * i)), QLocale::c());
                items[i].strType = QStringLiteral("ECC83");
                items[i].strLabel = QStringLiteral("A%1").arg(i + 1);
                items[i].measured = QDateTime::currentDateTimeUtc();
            }
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        form->UseLibraryOption(strStore);
        form->ShowLibrary();
        LibraryWindow* lib = form->LibraryView();
        QVERIFY(lib);
        lib->Table()->selectAll();
        QCOMPARE(lib->SelectedIds().size(), size_t(2));
        auto* cmd = lib->findChild<QPushButton*>(QStringLiteral("cmdShowInCurves"));
        QVERIFY(cmd);
        cmd->click();
        QVERIFY(form->warnings.isEmpty());
        CurvesWindow* w = form->Curves();
        QVERIFY(w && w->isVisible());
        w->Refresh();
        QCOMPARE(LegendNames(w->View()), (QStringList{"ECC83 A1", "ECC83 A2"}));
        QCOMPARE(w->Families()[1].family.curves.size(), Tube().curves.size());
        cmd->click();
        w->Refresh();
        QCOMPARE(LegendNames(w->View()), (QStringList{"ECC83 A1", "ECC83 A2"}));
    }

    // Another tool's file opens by its content whatever its name, with all its points: the
    // main window's table takes the first 200 and says so, the Curves window draws every one,
    // the point held by the supply's limit crossed out.
    void ForeignFileOpened()
    {
        QByteArray bytes = "% Sample: 6N23P\n";
        for (int c = 0; c < 12; ++c)
            for (int i = 1; i <= 20; ++i)
                bytes += QStringLiteral("%1 0.05 %1 %2 %4 %3 0.001 %3 0 0 NA\n")
                             .arg(25 * i)
                             .arg(1e-5 * i * i / (c + 1), 0, 'g', 17)
                             .arg(-0.5 * c)
                             .arg(c == 0 && i == 20 ? 1 : 0)
                             .toLatin1();
        const QString strPath = WriteTestFile(dir, "6n23p.txt", bytes);
        form->OpenDataFile(strPath);
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings.front().contains(QLatin1String("holds 240 points; the plot shows "
                                                               "the first 200")),
                 qPrintable(form->warnings.front()));
        QCOMPARE(form->State().tables.dblMatrixStored.Curve(199), 10);
        CurvesWindow* w = Open();
        QVERIFY(w);
        QCOMPARE(LegendNames(w->View()), (QStringList{"6n23p.txt"}));
        const CurveFamily& shown = w->Families().front().family;
        QCOMPARE(shown.origin.format, CurveFormat::PsuTracer);
        QCOMPARE(shown.curves.size(), size_t(12));
        QCOMPARE(shown.curves.back().points.back().dblVa, 500.0);
        QCOMPARE(shown.curves.back().points.back().dblIa, 1e-5 * 20 * 20 / 12 * 1000);
        w->Refresh();
        QList<QCPCurve*> crossed;
        for (int i = 0; i < w->View()->plottableCount(); ++i) {
            auto* curve = qobject_cast<QCPCurve*>(w->View()->plottable(i));
            if (curve && curve->visible() &&
                curve->scatterStyle().shape() == QCPScatterStyle::ssCross)
                crossed << curve;
        }
        QCOMPARE(crossed.size(), 1);
        QCOMPARE(crossed.front()->data()->size(), 1);
        QCOMPARE(crossed.front()->data()->begin()->key, 500.0);
        QCOMPARE(crossed.front()->data()->begin()->value, 4.0);
        QCOMPARE(crossed.front()->lineStyle(), QCPCurve::lsNone);
        // Ia unticked: the line and its crosses go.
        w->findChild<QCheckBox*>(QStringLiteral("chkCurvesIa"))->setChecked(false);
        w->Refresh();
        QVERIFY(!crossed.front()->visible());
    }

    // A run's new point inside the ranges paints the run's layer alone: no full replot. One
    // beyond the top widens the range, and all is replotted.
    void NewPointPaintsItsLayer()
    {
        AppState& st = form->State();
        CurvesWindow* w = Open();
        for (int i = 0; i < 5; ++i)
            w->AddFile(dir.filePath(QStringLiteral("f%1.ovd").arg(i)), Tube(1 + 0.1 * i));
        MeasMatrix full = MatrixFromFamily(Tube(0.5));
        st.tables.dblMatrix = full;
        st.tables.dblMatrix(30, ColCurve) = -st.tables.dblMatrix(30, ColCurve);
        for (int r = 31; r < MeasMatrix::Rows; ++r)
            st.tables.dblMatrix(r, ColCurve) = 0;
        form->RedrawPlot();
        auto points = [w] {
            size_t n = 0;
            if (!w->Families().empty() && w->Families().front().source == FamilySource::Current)
                for (const Curve& c : w->Families().front().family.curves)
                    n += c.points.size();
            return n;
        };
        QTRY_COMPARE(points(), size_t(30));
        // Read by the follow timer perhaps, and painted once the frame comes.
        QTRY_VERIFY(w->Pacer().SecondsToFrame() < 0);
        int intFull = 0;
        connect(w->View(), &QCustomPlot::beforeReplot, this, [&] { ++intFull; });
        const PlotRanges before = w->Ranges();

        st.tables.dblMatrix(30, ColCurve) = -st.tables.dblMatrix(30, ColCurve);
        form->RedrawPlot();
        QTRY_COMPARE(points(), size_t(31));
        QTest::qWait(3 * CurvesWindow::FollowMs); // the follow timer changes nothing either
        QCOMPARE(intFull, 0);
        QCOMPARE(w->Ranges(), before);

        st.tables.dblMatrix(31, ColCurve) = st.tables.dblMatrix(30, ColCurve);
        st.tables.dblMatrix(31, ColVa) = 400;
        st.tables.dblMatrix(31, ColIa) = before.y.dblMax * 3;
        form->RedrawPlot();
        QTRY_COMPARE(points(), size_t(32));
        QVERIFY(intFull > 0);
        QVERIFY(w->Ranges().y.dblMax >= before.y.dblMax * 3);
    }

    // PNG, SVG and PDF at the window's size or a chosen one; the clipboard gets image and
    // drawing; a file that cannot be written gives the reason.
    void Export_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strFilter");
        QTest::addColumn<QSize>("size"); // empty: the plot's own
        QTest::newRow("png at window size") << "a.png" << QString() << QSize();
        QTest::newRow("png chosen") << "b" << CurvesFilter(CurvesFormat::Png) << QSize(1200, 800);
        QTest::newRow("svg") << "c.SVG" << CurvesFilter(CurvesFormat::Pdf) << QSize(640, 400);
        QTest::newRow("pdf") << "d" << CurvesFilter(CurvesFormat::Pdf) << QSize(700, 500);
    }
    void Export()
    {
        QFETCH(QString, strName);
        QFETCH(QString, strFilter);
        QFETCH(QSize, size);
        CurvesWindow* w = Open();
        w->AddFile(dir.filePath("tube.ovd"), Tube());
        w->Refresh();
        if (size.isEmpty())
            size = w->View()->size();
        const CurvesFormat format = CurvesFormatOf(strName, strFilter);
        const QString strPath = CurvesFilePath(dir.filePath(strName), format);
        QString strError;
        QVERIFY2(WriteCurvesFile(w->View(), strPath, format, size, strError), qPrintable(strError));
        QFile f(strPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        switch (format) {
        case CurvesFormat::Png: {
            QVERIFY(strPath.endsWith(QLatin1String(".png")));
            const QImage img = QImage::fromData(bytes, "PNG");
            QCOMPARE(img.size(), size);
            break;
        }
        case CurvesFormat::Svg: {
            QVERIFY(strPath.endsWith(QLatin1String(".SVG")));
            QSvgRenderer svg(bytes);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBox().size(), size);
            QVERIFY(bytes.contains("tube.ovd"));
            break;
        }
        case CurvesFormat::Pdf:
            QVERIFY(strPath.endsWith(QLatin1String(".pdf")));
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(QString::fromLatin1(bytes).contains(
                QRegularExpression(QStringLiteral("/MediaBox \\[0 0 %1(\\.0+)? %2(\\.0+)?\\]")
                                       .arg(size.width())
                                       .arg(size.height()))));
            break;
        }

        QVERIFY(!WriteCurvesFile(w->View(), dir.filePath("missing/x.png"), CurvesFormat::Png, size,
                                 strError));
        QVERIFY(!strError.isEmpty());
        QByteArray empty;
        QVERIFY(!CurvesBytes(w->View(), CurvesFormat::Pdf, QSize(), empty, strError));
    }

    void Copy()
    {
        CurvesWindow* w = Open();
        w->AddFile(dir.filePath("tube.ovd"), Tube());
        CopyCurves(w->View(), w->View()->size());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), w->View()->size());
        QVERIFY(QSvgRenderer(data->data(QStringLiteral("image/svg+xml"))).isValid());
    }

    // The window's place and size are kept and taken again by the next one.
    void GeometryKept()
    {
        AppSettings settings;
        form->UseSettings(&settings);
        CurvesWindow* w = Open();
        w->resize(700, 450);
        QTRY_COMPARE(w->size(), QSize(700, 450));
        w->close();
        QVERIFY(!settings.CurvesGeometry().isEmpty());
        FakeClock other;
        CurvesWindow next(form->State(), other, &settings, nullptr);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.size(), QSize(700, 450));
    }
};

QTEST_MAIN(TstCurvesWindow)
#include "tst_curveswindow.moc"
