// The tube model over the main plot: nothing but DrawPicture's picture until "Show model" is
// ticked; then the model's curves drawn in a pass of their own after DrawPicture, following
// edited parameters, and gone again when unticked or when the analysis window is hidden.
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
#include "TestWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

class TstModelOverlay : public QObject
{
    Q_OBJECT

    FakeClock clock;

private slots:
    void modelOverThePlot();
};

void TstModelOverlay::modelOverThePlot()
{
    TestWindow form(std::make_unique<FakeSerialPort>(clock),
                    {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
    QVERIFY(ShowAnodeCurves(form, 10));
    AppState& st = form.State();
    st.tables.dblMatrix =
        MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20)));
    form.RedrawPlot();
    auto* picScreen = qobject_cast<PlotView*>(form.Widget(Ctl::picScreen));
    const QImage imgPlain = picScreen->Image();

    form.ShowAnalysis();
    AnalysisWindow* analysis = form.Analysis();
    QVERIFY(QTest::qWaitForWindowExposed(analysis));
    ModelFitPanel* panel = analysis->Model();
    panel->Fit();
    QVERIFY2(panel->Result().blnConverged, qPrintable(panel->Message()));
    QCOMPARE(picScreen->Image(), imgPlain); // "Show model" is off at start

    panel->findChild<QCheckBox*>("chkShowModel")->setChecked(true);
    const QImage imgModel = picScreen->Image();
    QVERIFY(imgModel != imgPlain);
    // DrawPicture's picture, then the model's seven curves over it.
    const std::vector<OverlayCurve> overlay = analysis->ModelOverlay();
    QCOMPARE(int(overlay.size()), 7);
    ImageSurface expected(picScreen->size());
    DrawPicture(st, expected);
    DrawOverlayCurves(st.axes, expected, overlay, true, st.plot.blnIs);
    QCOMPARE(imgModel, expected.Image());

    // MU edited by hand: the curves follow.
    auto* txtMu = panel->findChild<QLineEdit*>("txtMU");
    txtMu->setText(QLocale().toString(80.0));
    txtMu->setModified(true);
    emit txtMu->editingFinished();
    QVERIFY(picScreen->Image() != imgModel);
    QVERIFY(picScreen->Image() != imgPlain);

    panel->findChild<QCheckBox*>("chkShowModel")->setChecked(false);
    QCOMPARE(picScreen->Image(), imgPlain);
    panel->findChild<QCheckBox*>("chkShowModel")->setChecked(true);
    analysis->hide();
    QCOMPARE(picScreen->Image(), imgPlain);
}

QTEST_MAIN(TstModelOverlay)
#include "tst_modeloverlay.moc"
