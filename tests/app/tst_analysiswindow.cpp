// The window's parts of the analysis: Open Data… from the plot's menu and by a dropped file,
// a malformed file refused with nothing shown changed, the cursor readout, and the "Curve
// Analysis" tool window with its shortcut, its results, Copy, a click on the plot and the
// live follow of the current table.
#include "AnalysedFamily.h"
#include "AnalysisWindow.h"
#include "CursorReadout.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "KorenFamily.h"
#include "Matching.h"
#include "PlotMapping.h"
#include "PlotView.h"
#include "ShownWindow.h"
#include "TestFile.h"
#include "TestWindow.h"
#include "WindowActive.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

namespace
{
// Grid curves 0.5 V apart, Va every 20 V: as the current table of measurement type 2.
CurveFamily Tube(double dblScale = 1)
{
    return KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.1, dblScale);
}

QAction* MenuAction(QMenu* menu, const QString& strText)
{
    for (QAction* a : menu->actions())
        if (a->text() == strText)
            return a;
    return nullptr;
}

} // namespace

class TstAnalysisWindow : public QObject
{
    Q_OBJECT

    FakeClock clock;
    TestWindow* form = nullptr;
    PlotView* picScreen = nullptr;
    QTemporaryDir dir;
    QString strGood, strMate, strBad;

    QString Write(const QString& strName, const QByteArray& bytes)
    {
        return WriteTestFile(dir, strName, bytes);
    }

    static CurveFamily Read(const QString& strPath)
    {
        QFile f(strPath);
        f.open(QIODevice::ReadOnly);
        CurveFamily family;
        std::string strError;
        ReadDataFile(f.readAll().toStdString(), "", family, strError);
        return family;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        strGood = Write("tube.ovd", DataFileBytes(MatrixFromFamily(Tube()), QLocale::c()));
        strMate = Write("mate.ovd", DataFileBytes(MatrixFromFamily(Tube(1.02)), QLocale::c()));
        strBad = Write("bad.ovd", DataFileBytes(MatrixFromFamily(Tube()), QLocale::c())
                                      .replace("\r\n2        1 ", "\r\n3        1 "));
    }

    void init()
    {
        form = new TestWindow(std::make_unique<FakeSerialPort>(clock),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        QVERIFY(ShowAnodeCurves(*form, 10));
        form->State().tables.dblMatrix = MatrixFromFamily(Tube());
        form->RedrawPlot();
        picScreen = qobject_cast<PlotView*>(form->Widget(Ctl::picScreen));
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
    }

    // Another tool's file opened into the stored slot is analysed as that file, both as the
    // stored curves and as the opened file: its own voltages (Vg 0 stays 0, micro-amperes kept,
    // not cut to the table's two decimals).
    void ForeignFileAsStored()
    {
        const QString strDat = Write("ecc88.txt", "% ECC88\n"
                                                  "100 0.1 100 0.000123 0 0 0.01 0 0 0 NA\n"
                                                  "200 0.1 200 0.004567 0 0 0.01 0 0 0 NA\n"
                                                  "100 0.1 100 0.000045 0 -2 0.01 2 0 0 NA\n"
                                                  "200 0.1 200 0.001234 0 -2 0.01 2 0 0 NA\n");
        form->OpenDataFile(strDat);
        form->ShowAnalysis();
        AnalysisWindow* w = form->Analysis();
        QVERIFY(w);
        for (int intSource : {1, 2}) {
            const std::optional<CurveFamily> f = w->Family(intSource);
            QVERIFY(f);
            QCOMPARE(f->origin.format, CurveFormat::PsuTracer);
            QCOMPARE(f->curves.size(), size_t(2));
            QCOMPARE(f->curves[0].dblStep, 0.0);
            QCOMPARE(f->curves[0].points[0].dblVa, 100.0);
            QCOMPARE(f->curves[0].points[0].dblIa, 0.123);
            QCOMPARE(f->curves[1].points[1].dblIa, 1.234);
        }
    }

    // The file's curves land where Store puts them and show as Recall shows them; a malformed
    // or missing file gives one warning and leaves table, caption and picture as they were.
    void OpenDataFromTheMenu()
    {
        AppState& st = form->State();
        const QImage imgBefore = picScreen->Image();
        form->strOpenPath = strGood;
        QMenu* menu = form->ShowPlotMenu(QPoint(40, 40));
        QVERIFY(MenuAction(menu, QStringLiteral("Open Data\u2026")));
        MenuAction(menu, QStringLiteral("Open Data\u2026"))->trigger();
        menu->close();
        QCOMPARE(form->warnings, QStringList());
        QVERIFY(st.tables.dblMatrixStored == MatrixFromFamily(Read(strGood)));
        QVERIFY(st.tables.blnRecall);
        QCOMPARE(form->Text(Ctl::cmdRecall), QStringLiteral("Dismiss"));
        const QImage imgOpened = picScreen->Image();
        QVERIFY(imgOpened != imgBefore);

        const MeasMatrix stored = st.tables.dblMatrixStored;
        for (const QString& strPath : {strBad, dir.filePath("none.ovd")}) {
            form->warnings.clear();
            form->strOpenPath = strPath;
            form->OpenData();
            QCOMPARE(form->warnings.size(), 1);
            QVERIFY(st.tables.dblMatrixStored == stored);
            QVERIFY(st.tables.blnRecall);
            QCOMPARE(form->Text(Ctl::cmdRecall), QStringLiteral("Dismiss"));
            QCOMPARE(picScreen->Image(), imgOpened);
        }
        form->warnings.clear();
        form->strOpenPath = strBad;
        form->OpenData();
        QCOMPARE(form->warnings,
                 QStringList("The data file " + QDir::toNativeSeparators(strBad) +
                             " could not be read: line 3: point 3 of curve 1 follows point 1"));
        // A cancelled dialog does nothing.
        form->warnings.clear();
        form->strOpenPath.clear();
        form->OpenData();
        QCOMPARE(form->warnings, QStringList());
        // Under a type of other axes the file is opened, and a note names the type to choose.
        qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType))->setCurrentIndex(0);
        form->warnings.clear();
        form->OpenDataFile(strGood);
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains(QStringLiteral(
                     "holds Ia(Va) per Vg curves; the plot draws them over the X axis of \"I "
                     "(Vgs)")) &&
                     form->warnings[0].endsWith(QStringLiteral(
                         "Choose \"I (Va) step Vgs, Vs, Vf constant\" to see them.")),
                 qPrintable(form->warnings[0]));
        QVERIFY(st.tables.dblMatrixStored == MatrixFromFamily(Read(strGood)));
        QVERIFY(st.tables.blnRecall);
    }

    void OpenDataByDrop()
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(strMate)});
        const QPoint pt(600, 100);
        QDragEnterEvent enter(pt, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(pt, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(form, &drop);
        QTRY_VERIFY(form->State().tables.blnRecall);
        QVERIFY(form->State().tables.dblMatrixStored == MatrixFromFamily(Read(strMate)));
        // Text is no data file.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent other(pt, Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(form, &other);
        QVERIFY(!other.isAccepted());
    }

    // Axis values anywhere over the plot, the point itself near a marker, nothing outside the
    // frame; the tooltip follows the pointer and the picture stays as it is.
    void Readout()
    {
        const AppState& st = form->State();
        const QSize size = picScreen->size();
        QCOMPARE(CursorReadoutText(st, *form, PlotPixelOf(50, 90, size), size),
                 QStringLiteral("Va 200 V, Ia 9 mA"));
        QCOMPARE(CursorReadoutText(st, *form, PlotPixelOf(-5, 50, size), size), QString());
        // Row 123: curve 7 (Vg 0 V), point 10 (Va 220 V).
        const int r = 123;
        const QPointF px = PlotPixelOf(intXscale(st, r), intIascale(st, r), size);
        const QString strText = CursorReadoutText(st, *form, px + QPointF(2, -1), size);
        const QString strPoint =
            QStringLiteral("curve 7, Vgs 0 V, point 10: Va 220 V, Ia %1 mA, Is %2 mA")
                .arg(QString::number(std::floor(st.tables.dblMatrix(r, ColIa) * 100 + 0.5) / 100),
                     QString::number(std::floor(st.tables.dblMatrix(r, ColIs) * 100 + 0.5) / 100));
        QVERIFY2(strText.endsWith("\n" + strPoint), qPrintable(strText));
        QVERIFY2(strText.startsWith(QStringLiteral("Va 22")), qPrintable(strText));
        // A negative value has the typeset minus sign.
        const int q = 4 * 19 + 18; // curve 5 (Vg -1 V), point 19
        QVERIFY(CursorReadoutText(st, *form, PlotPixelOf(intXscale(st, q), intIascale(st, q), size),
                                  size)
                    .contains(QStringLiteral("curve 5, Vgs \u22121 V, point 19: Va 400 V")));
        // That point lies on the right axis: from just beyond it, the point alone.
        QVERIFY(CursorReadoutText(
                    st, *form,
                    PlotPixelOf(intXscale(st, q), intIascale(st, q), size) + QPointF(3, 0), size)
                    .startsWith(QStringLiteral("curve 5, Vgs \u22121 V, point 19: Va 400 V")));

        const QImage imgBefore = picScreen->Image();
        QTest::mouseMove(picScreen, px.toPoint());
        QTRY_VERIFY(QToolTip::text().endsWith(strPoint));
        QCOMPARE(picScreen->Image(), imgBefore);
    }

    // Ctrl+Shift+R opens the tool window; it shows what the core computes for the current
    // table, the match against the opened mate, copies it all as tab-separated text, takes the
    // point from a click on the plot and follows the table while it changes.
    void AnalysisWindowShowsTheCore()
    {
        form->OpenDataFile(strMate);
        QVERIFY(WaitWindowActive(form));
        // The shortcut works from an entry field too: no field takes it for itself.
        auto* txtMeasStart = qobject_cast<QLineEdit*>(form->Widget(Ctl::txtMeasStart));
        txtMeasStart->setFocus();
        QTest::keyClick(txtMeasStart, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        AnalysisWindow* w = form->Analysis();
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Curve Analysis"));
        w->findChild<QLineEdit*>("txtVa")->setText("250");
        w->findChild<QLineEdit*>("txtVg")->setText("-1.75");
        w->findChild<QComboBox*>("cboReference")->setCurrentIndex(2); // stored curves
        QCOMPARE(w->Message(), QString());

        const AppState& st = form->State();
        const CurveFamily current =
            FamilyAsSaved(st.tables.dblMatrix, &st.tables.rowSense, 2, "current");
        // The mate as Open Data put it into the stored table.
        const CurveFamily mate = FamilyAsSaved(st.tables.dblMatrixStored, nullptr, 2, "stored");
        OperatingPoint op;
        op.dblVa = 250;
        op.dblVg = -1.75;
        const Parameters p = ParametersAt(current, op);
        const Comparison c = CompareFamilies(mate, current, op, 5);
        auto row = [w](const QString& strName) {
            for (const QStringList& r : w->Rows())
                if (r.value(0) == strName)
                    return r;
            return QStringList();
        };
        QCOMPARE(row("gm").value(1), QString::fromStdString(FormatFixed(p.anode.dblGm, 3)));
        QCOMPARE(row("ra").value(1), QString::fromStdString(FormatFixed(p.anode.dblRa, 2)));
        QCOMPARE(row("gm (Ia+Is)").value(1),
                 QString::fromStdString(FormatFixed(p.cathode.dblGm, 3)));
        QCOMPARE(row("Verdict").value(1), QString::fromStdString(c.strVerdict));
        QVERIFY(c.strVerdict.rfind("Matched within 5 % at the same grid voltage", 0) == 0);
        // Both views, each saying where it reads.
        QCOMPARE(row(QString::fromUtf8("\u0394gm, fixed bias")),
                 QStringList({QString::fromUtf8("\u0394gm, fixed bias"),
                              QString::fromStdString(FormatFixed(c.dblGmPercent, 2)),
                              QStringLiteral("at Vg -1.75 V"), QStringLiteral("%")}));
        QVERIFY(c.blnSelfBias);
        QCOMPARE(
            row(QString::fromUtf8("\u0394Vg, self bias")),
            QStringList({QString::fromUtf8("\u0394Vg, self bias"),
                         QString::fromStdString(FormatFixed(c.dblVgDifference, 3)),
                         QStringLiteral("at Ia %1 mA")
                             .arg(QString::fromStdString(FormatFixed(c.reference.anode.dblI, 3))),
                         QStringLiteral("V")}));

        w->findChild<QPushButton*>("cmdCopy")->click();
        const QString strCopied = QApplication::clipboard()->text();
        QCOMPARE(strCopied, w->ResultsText());
        QVERIFY(strCopied.contains("gm\t" + row("gm").value(1) + "\t"));

        // Outside the curves: the refusal instead of numbers.
        w->findChild<QLineEdit*>("txtVa")->setText("450");
        QCOMPARE(w->Message(),
                 QStringLiteral("The operating point Va 450 V lies outside the measured 39.737 "
                                "to 399.782 V"));
        QVERIFY(row("gm").isEmpty());
        QVERIFY(!row("Verdict").isEmpty()); // the curves are still compared
        // Not a number under the user's settings (the tests run in the C locale): the message
        // names the separator that is taken.
        w->findChild<QLineEdit*>("txtVa")->setText("250,5");
        QCOMPARE(w->Message(), QStringLiteral("Va: a number is expected (decimal separator '.')"));

        // A click at Va 250 V, Ia 2 mA sets the point by its current.
        const QSize size = picScreen->size();
        QTest::mouseClick(picScreen, Qt::LeftButton, {}, PlotPixelOf(62.5, 20, size).toPoint());
        QCOMPARE(w->findChild<QLineEdit*>("txtVg")->text(), QString());
        QVERIFY(std::fabs(w->findChild<QLineEdit*>("txtIa")->text().toDouble() - 2) < 0.05);
        QVERIFY(std::fabs(w->findChild<QLineEdit*>("txtVa")->text().toDouble() - 250) < 1.5);
        QVERIFY2(!row("gm").isEmpty(), qPrintable(w->Message()));

        // The table changes as in a run, and the point is drawn: the window follows without
        // being asked, once the wait is over.
        const QString strGm = row("gm").value(1);
        form->State().tables.dblMatrix = MatrixFromFamily(Tube(1.5));
        form->RedrawPlot();
        QCOMPARE(row("gm").value(1), strGm);
        QTRY_VERIFY(row("gm").value(1) != strGm);
    }
};

QTEST_MAIN(TstAnalysisWindow)
#include "tst_analysiswindow.moc"
