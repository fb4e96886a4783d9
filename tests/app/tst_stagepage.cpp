// The Stage page of Curve Analysis on the main window: nothing drawn until the page is open
// with a model fitted; then the DC and AC load lines and the operating point over the Ia(Va)
// plot in a pass after DrawPicture, following an edited field, gone with the page or the
// window; refusals and field warnings shown with no lines; the test circuit written whole.
#include "AnalysisWindow.h"
#include "DrawPicture.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "ImageSurface.h"
#include "KorenFamily.h"
#include "ModelFitPanel.h"
#include "PlotView.h"
#include "ShownWindow.h"
#include "StagePanel.h"
#include "TestWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TstStagePage : public QObject
{
    Q_OBJECT

    FakeClock clock;

private slots:
    void loadLinesOverThePlot();
    void fieldsRefused_data();
    void fieldsRefused();
    void testCircuitWritten();
};

namespace
{

struct Scene {
    std::unique_ptr<TestWindow> form;
    AnalysisWindow* analysis = nullptr;
    PlotView* picScreen = nullptr;
    QImage imgPlain;
};

// The main window with a 12AX7's Ia(Va) family measured, on axes 0..400 V and 0..10 mA, and
// the analysis window shown with the triode model fitted.
bool Prepare(FakeClock& clock, Scene& s)
{
    s.form = std::make_unique<TestWindow>(
        std::make_unique<FakeSerialPort>(clock),
        ComDevices{QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
    TestWindow& form = *s.form;
    if (!ShowAnodeCurves(form, 10))
        return false;
    form.State().tables.dblMatrix =
        MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20)));
    form.RedrawPlot();
    s.picScreen = qobject_cast<PlotView*>(form.Widget(Ctl::picScreen));
    s.imgPlain = s.picScreen->Image();
    form.ShowAnalysis();
    s.analysis = form.Analysis();
    if (!QTest::qWaitForWindowExposed(s.analysis))
        return false;
    s.analysis->Model()->Fit();
    return s.analysis->Model()->Result().blnConverged;
}

} // namespace

void TstStagePage::loadLinesOverThePlot()
{
    Scene s;
    QVERIFY(Prepare(clock, s));
    StagePanel* stage = s.analysis->Stage();
    // Solved on the fitted model with the page's defaults, but not drawn while it is closed.
    QVERIFY2(stage->Result().blnOk, qPrintable(stage->Message()));
    QCOMPARE(s.picScreen->Image(), s.imgPlain);

    s.analysis->ShowStagePage();
    const QImage imgStage = s.picScreen->Image();
    QVERIFY(imgStage != s.imgPlain);
    const OverlayLines lines = s.analysis->StageOverlay();
    QCOMPARE(int(lines.segments.size()), 2);
    QCOMPARE(int(lines.marks.size()), 1);
    ImageSurface expected(s.picScreen->size());
    DrawPicture(s.form->State(), expected);
    DrawOverlayLines(s.form->State().axes, expected, lines);
    QCOMPARE(imgStage, expected.Image());
    // The operating point drawn is the stage's, on its DC load line.
    QCOMPARE(lines.marks[0].dblX, stage->Result().dblVa);
    QCOMPARE(lines.marks[0].dblY, stage->Result().dblIa);
    QVERIFY(std::fabs(lines.segments[0].dblX2 - 250) < 1e-6); // the DC line ends at B+

    // An edited field: solved again, drawn again.
    const double dblVaBefore = stage->Result().dblVa;
    stage->findChild<QLineEdit*>("txtStageRa")->setText("47k");
    QVERIFY(stage->Result().blnOk);
    QVERIFY(stage->Result().dblVa > dblVaBefore);
    QVERIFY(s.picScreen->Image() != imgStage);
    QVERIFY(s.picScreen->Image() != s.imgPlain);

    // Back on the model's page, or the window hidden: DrawPicture's picture alone.
    s.analysis->findChild<QTabWidget*>("tabModel")->setCurrentIndex(0);
    QCOMPARE(s.picScreen->Image(), s.imgPlain);
    s.analysis->ShowStagePage();
    QVERIFY(s.picScreen->Image() != s.imgPlain);
    s.analysis->hide();
    QCOMPARE(s.picScreen->Image(), s.imgPlain);
}

void TstStagePage::fieldsRefused_data()
{
    QTest::addColumn<QString>("strField");
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strMessage");
    QTest::newRow("resistor 0") << "txtStageRa"
                                << "0"
                                << "Ra: a resistance above 0 is expected";
    QTest::newRow("not a number") << "txtBplus"
                                  << "25o"
                                  << "B+: a number is expected";
    QTest::newRow("B+ beyond 1000 V") << "txtBplus"
                                      << "1500"
                                      << "B+ 1500 V lies outside 1 to 1000 V";
    QTest::newRow("swing beyond the headroom") << "txtStageSwing"
                                               << "300"
                                               << "is beyond the headroom";
    QTest::newRow("the load in megohms") << "txtStageRl"
                                         << "2.2M"
                                         << "";
}

void TstStagePage::fieldsRefused()
{
    QFETCH(QString, strField);
    QFETCH(QString, strText);
    QFETCH(QString, strMessage);
    Scene s;
    QVERIFY(Prepare(clock, s));
    StagePanel* stage = s.analysis->Stage();
    s.analysis->ShowStagePage();
    QVERIFY(s.picScreen->Image() != s.imgPlain);
    stage->findChild<QLineEdit*>(strField)->setText(
        strText == "2.2M" ? QLocale().toString(2.2) + "M" : strText);
    if (strMessage.isEmpty()) {
        QVERIFY2(stage->Result().blnOk, qPrintable(stage->Message()));
        QCOMPARE(stage->Circuit().dblRl, 2.2e6);
        return;
    }
    QVERIFY(!stage->Result().blnOk);
    QVERIFY2(stage->Message().contains(strMessage), qPrintable(stage->Message()));
    QVERIFY(stage->Rows().empty());
    QVERIFY(s.analysis->StageOverlay().Empty());
    QCOMPARE(s.picScreen->Image(), s.imgPlain);
    QVERIFY(!stage->findChild<QPushButton*>("cmdExportCircuit")->isEnabled());
}

void TstStagePage::testCircuitWritten()
{
    Scene s;
    QVERIFY(Prepare(clock, s));
    StagePanel* stage = s.analysis->Stage();
    QTemporaryDir dir;
    const QString strPath = dir.filePath("stage.cir");
    QString strSuggested;
    stage->SetSaveDialog([&](QWidget*, const QString& strName) {
        strSuggested = strName;
        return strPath;
    });
    s.analysis->Model()->findChild<QLineEdit*>("txtModelName")->setText("V1");
    stage->findChild<QLineEdit*>("txtStageRl")->setText("220k");
    QVERIFY(stage->Result().blnOk);
    QTest::mouseClick(stage->findChild<QPushButton*>("cmdExportCircuit"), Qt::LeftButton);
    QCOMPARE(strSuggested, QString("V1_stage.cir"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString strDeck = QString::fromUtf8(file.readAll());
    for (const char* strLine : {"* Common-cathode stage of V1: B+ 250 V, Ra 100k, Rk 1.5k "
                                "bypassed, RL 220k\n",
                                "\n.subckt V1 A G K\n", "\nX1 a g k V1\n", "\nRL out 0 220000\n",
                                "\nfourier 1k v(out)\n", "\n.end\n"})
        QVERIFY2(strDeck.contains(strLine), strLine);
    QVERIFY2(stage->Message().contains("Test circuit written to"), qPrintable(stage->Message()));

    // Where it cannot be written, it says so and leaves nothing.
    QVERIFY(!stage->ExportCircuit(dir.filePath("no such folder/stage.cir")));
    QVERIFY(stage->Message().contains("could not be written"));
}

QTEST_MAIN(TstStagePage)
#include "tst_stagepage.moc"
