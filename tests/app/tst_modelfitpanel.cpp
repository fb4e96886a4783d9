// The tube model part of the analysis window: Fit fills the parameters and errors, the model's
// curves are drawn only with "Show model", edited parameters move them, a family that cannot
// be fitted shows nothing as fitted, and the export's dialect follows the dialog's filter.
#include "FileSizeLimit.h"
#include "ModelFitPanel.h"
#include "ModelFixtures.h"
#include "SpiceExport.h"
#include "StagePanel.h"
#include "TypeField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const KorenParams Tube{21.5, 1.3, 1180, 0, 84, 300}; // a 12AU7

// Ia(Va) curves of the model itself, six grid voltages; with dblScreenShare a screen current
// of that share of Ia, as if the tube had a screen.
CurveFamily TriodeFamily(const std::string& strSource, double dblScreenShare = 0)
{
    CurveFamily family;
    family.strSource = strSource;
    for (double dblVg : {0.0, -2.0, -4.0, -6.0, -8.0, -10.0}) {
        Curve curve;
        curve.dblStep = dblVg;
        for (double dblVa = 20; dblVa <= 300; dblVa += 20) {
            CurvePoint p;
            p.dblVa = dblVa;
            p.dblVg = dblVg;
            p.dblVf = 6.3;
            p.dblIa = KorenCurrents(TubeModelKind::Triode, Tube, dblVa, 0, dblVg).dblIa;
            p.dblIs = dblScreenShare * p.dblIa;
            p.dblVs = dblScreenShare > 0 ? 250 : 0;
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    return family;
}

// Ia(Va) curves of a pentode model at Vs 250 V, six grid voltages, with its screen current.
CurveFamily PentodeFamily()
{
    const KorenParams pentode{11, 1.35, 650, 4200, 60, 24, 20, 30};
    CurveFamily family;
    family.strSource = "current";
    for (double dblVg : {-4.0, -8.0, -12.0, -16.0, -20.0, -24.0}) {
        Curve curve;
        curve.dblStep = dblVg;
        for (double dblVa = 20; dblVa <= 400; dblVa += 20) {
            CurvePoint p;
            p.dblVa = dblVa;
            p.dblVg = dblVg;
            p.dblVs = 250;
            p.dblVf = 6.3;
            const ModelCurrents c =
                KorenCurrents(TubeModelKind::Pentode, pentode, dblVa, p.dblVs, dblVg);
            p.dblIa = c.dblIa;
            p.dblIs = c.dblIs;
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    return family;
}

QLineEdit* Field(ModelFitPanel& panel, const char* strName)
{
    return panel.findChild<QLineEdit*>(QString::fromLatin1(strName));
}

} // namespace

class TstModelFitPanel : public QObject
{
    Q_OBJECT
private slots:
    void fitThenShowThenEdit();
    void refusedFamilyShowsNothingAsFitted();
    void exportDialectFromTheFilter_data();
    void exportDialectFromTheFilter();
    void fullDiskKeepsEarlierModel();
    void screenCurrentProposesThePentode();
    void implausibleFitAsksBeforeExport_data();
    void implausibleFitAsksBeforeExport();
    void modelHeldAgainstThePoint();
    void secondTriodeModel();
    void stageWhereTheModelIsOff_data();
    void stageWhereTheModelIsOff();
    void hugeModelKeepsNumbersShort_data();
    void hugeModelKeepsNumbersShort();
};

void TstModelFitPanel::fitThenShowThenEdit()
{
    ModelFitPanel panel([] { return TriodeFamily("current"); }, nullptr);
    panel.show();
    QSignalSpy changed(&panel, &ModelFitPanel::modelChanged);
    auto* chkShow = panel.findChild<QCheckBox*>("chkShowModel");
    QVERIFY(!chkShow->isChecked()); // off at start

    QTest::mouseClick(panel.findChild<QPushButton*>("cmdFit"), Qt::LeftButton);
    QVERIFY2(panel.Result().blnConverged, qPrintable(panel.Message()));
    QCOMPARE(changed.count(), 1);
    QVERIFY(std::fabs(QLocale().toDouble(Field(panel, "txtMU")->text()) / Tube.dblMu - 1) < 0.01);
    QVERIFY(Field(panel, "txtKG2")->text().isEmpty()); // a triode has none
    QVERIFY2(panel.ErrorText().startsWith("Fitted: Ia RMS "), qPrintable(panel.ErrorText()));
    // The fit's standard errors, KG2 left out for a triode, and its largest correlation.
    const FitResult& fit = panel.Result();
    QVERIFY(fit.sigma.dblMu > 0 && fit.dblCorrelationMax > 0);
    QVERIFY2(panel.ErrorText().contains(QString("\nStandard errors: MU ±%1, EX ±")
                                            .arg(QLocale().toString(fit.sigma.dblMu, 'g', 2))),
             qPrintable(panel.ErrorText()));
    QVERIFY(!panel.ErrorText().contains("KG2"));
    QVERIFY2(panel.ErrorText().contains(QString("; largest correlation %1 (%2 and %3).")
                                            .arg(QLocale().toString(fit.dblCorrelationMax, 'f', 3),
                                                 QString::fromStdString(fit.strCorrelatedFirst),
                                                 QString::fromStdString(fit.strCorrelatedSecond))),
             qPrintable(panel.ErrorText()));
    QVERIFY(panel.Overlay().empty()); // not shown until asked for

    chkShow->click();
    QCOMPARE(changed.count(), 2);
    const std::vector<OverlayCurve> shown = panel.Overlay();
    QCOMPARE(int(shown.size()), 6);
    QCOMPARE(shown[2].intCurve, 3);
    // The first curve from Va 20 V to 300 V, at the fitted model's currents.
    const OverlayPoint& last = shown[0].points.back();
    QCOMPARE(last.dblX, 300.0);
    const double dblTrue = KorenCurrents(TubeModelKind::Triode, Tube, 300, 0, 0).dblIa;
    QVERIFY(std::fabs(last.dblIa / dblTrue - 1) < 1e-3);

    // MU edited by hand: the curves follow, the errors are those of the edited model.
    TypeAndEnter(Field(panel, "txtMU"), QLocale().toString(2 * Tube.dblMu));
    QCOMPARE(changed.count(), 3);
    QVERIFY(std::fabs(panel.Params()->dblMu - 2 * Tube.dblMu) < 1e-9);
    QVERIFY(panel.Overlay()[0].points.back().dblIa < 0.9 * dblTrue);
    QVERIFY2(panel.ErrorText().startsWith("Edited: Ia RMS "), qPrintable(panel.ErrorText()));
    QVERIFY(!panel.ErrorText().contains("Standard errors")); // an edited model has none
    // A value that is not a positive number is refused and changes nothing.
    TypeAndEnter(Field(panel, "txtEX"), "-1");
    QCOMPARE(panel.Message(), QString("EX must be a number above zero."));
    QCOMPARE(changed.count(), 3);
    QVERIFY(panel.Params()->dblEx > 0);
}

void TstModelFitPanel::refusedFamilyShowsNothingAsFitted()
{
    CurveFamily family = TriodeFamily("current");
    family.curves.resize(1);
    ModelFitPanel panel([&] { return family; }, nullptr);
    panel.findChild<QCheckBox*>("chkShowModel")->setChecked(true);
    panel.Fit();
    QCOMPARE(panel.Message(), QString("The fit needs at least two curves; this family has 1."));
    QVERIFY(Field(panel, "txtMU")->text().isEmpty());
    QVERIFY(panel.ErrorText().isEmpty());
    QVERIFY(panel.Overlay().empty());
    QVERIFY(!panel.ExportSpice(QDir::temp().filePath("never.cir"), SpiceDialect::Ngspice));
    QVERIFY(!QFile::exists(QDir::temp().filePath("never.cir")));
}

void TstModelFitPanel::exportDialectFromTheFilter_data()
{
    QTest::addColumn<QString>("strFilter");
    QTest::addColumn<QString>("strFirstLine");
    QTest::addColumn<QString>("strSource");
    QTest::newRow("ngspice") << ModelFitPanel::FilterNgspice()
                             << "* 12AU7_b: Koren triode model, ngspice dialect (B-sources)"
                             << "Ba A K I=";
    QTest::newRow("LTspice/PSpice")
        << ModelFitPanel::FilterLTspice()
        << "* 12AU7_b: Koren triode model, LTspice/PSpice dialect (G sources)"
        << "G1 A K VALUE={(PWR(";
}

void TstModelFitPanel::exportDialectFromTheFilter()
{
    QFETCH(QString, strFilter);
    QFETCH(QString, strFirstLine);
    QFETCH(QString, strSource);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("model.cir");
    ModelFitPanel panel([] { return TriodeFamily("/data/tubes/12AU7 b.ovd"); }, nullptr);
    QString strSuggested;
    panel.SetSaveDialog([&](QWidget*, const QString& s) {
        strSuggested = s;
        return std::pair{strPath, strFilter};
    });
    panel.Fit();
    QVERIFY(panel.Result().blnConverged);
    QTest::mouseClick(panel.findChild<QPushButton*>("cmdExportSpice"), Qt::LeftButton);
    QCOMPARE(strSuggested, QString("12AU7_b.cir")); // the name from the file
    QFile file(strPath);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(panel.Message()));
    const QString strText = QString::fromUtf8(file.readAll());
    QCOMPARE(strText.section('\n', 0, 0), strFirstLine);
    QVERIFY(strText.contains("\n" + strSource));
    QVERIFY(strText.contains("*   Measurement: 12AU7 b.ovd\n"));
    QVERIFY(strText.contains("\nDg GI K DG_12AU7_b\n")); // the triode's grid diode, on by default
}

// The disk fills up during the export (a file size limit stands in for it): the panel says the
// model was not written and the earlier file of that name stays as it was.
void TstModelFitPanel::fullDiskKeepsEarlierModel()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("model.cir");
    {
        QFile old(strPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    ModelFitPanel panel([] { return TriodeFamily("/data/tubes/12AU7 b.ovd"); }, nullptr);
    panel.Fit();
    QVERIFY(panel.Result().blnConverged);
    bool blnWritten = true;
    {
        const FileSizeLimit limit(100);
        QVERIFY(limit.IsSet());
        blnWritten = panel.ExportSpice(strPath, SpiceDialect::Ngspice);
    }
    QVERIFY(!blnWritten);
    QVERIFY2(panel.Message().contains(QDir::toNativeSeparators(strPath)) ||
                 panel.Message().contains(strPath),
             qPrintable(panel.Message()));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"model.cir"});
}

void TstModelFitPanel::modelHeldAgainstThePoint()
{
    // The two-section tube: fitted well overall, off in gm near Vg 0; the line is red there.
    ModelFitPanel panel([] { return TwoSectionFamily(); }, nullptr);
    auto* lblAtPoint = panel.findChild<QLabel*>("lblAtPoint");
    panel.SetOperatingPoint(std::pair(250.0, -1.0));
    QVERIFY(!panel.AtPoint() && lblAtPoint->isHidden()); // no model yet
    panel.Fit();
    QVERIFY2(panel.Result().blnPlausible, qPrintable(panel.ErrorText()));
    QVERIFY(panel.AtPoint() && !panel.AtPoint()->blnAgrees);
    QVERIFY(!lblAtPoint->isHidden());
    QVERIFY2(panel.AtPointText().startsWith("At Va 250") &&
                 panel.AtPointText().contains(" The model does not hold there: at Va 250 V, Vg "
                                              "-1 V the model's gm "),
             qPrintable(panel.AtPointText()));
    const QColor red = lblAtPoint->palette().color(QPalette::WindowText);
    QVERIFY(red != panel.palette().color(QPalette::WindowText));

    panel.SetOperatingPoint(std::pair(250.0, -6.0));
    QVERIFY(panel.AtPoint() && panel.AtPoint()->blnAgrees);
    QVERIFY2(panel.AtPointText().endsWith(" The model agrees with the curves there."),
             qPrintable(panel.AtPointText()));
    QCOMPARE(lblAtPoint->palette().color(QPalette::WindowText),
             panel.palette().color(QPalette::WindowText));
    // Beyond the curves the analysis reads nothing, and the line goes.
    panel.SetOperatingPoint(std::pair(450.0, -6.0));
    QVERIFY(!panel.AtPoint() && lblAtPoint->isHidden());
}

void TstModelFitPanel::secondTriodeModel()
{
    // The Dempwolf-Zoelzer triode chosen: its parameters in the fields, labelled as its own,
    // its curves drawn, its subcircuit exported.
    const KorenParams dz = Dempwolf12AX7();
    ModelFitPanel panel(
        [&] {
            CurveFamily family = TriodeFamily("current");
            for (Curve& curve : family.curves)
                for (CurvePoint& p : curve.points)
                    p.dblIa = KorenCurrents(TubeModelKind::Dempwolf, dz, p.dblVa, 0, p.dblVg).dblIa;
            return family;
        },
        nullptr);
    auto* cboModel = panel.findChild<QComboBox*>("cboModel");
    cboModel->setCurrentIndex(2);
    QCOMPARE(cboModel->currentText(), QString("dempwolf"));
    panel.Fit();
    QVERIFY2(panel.Result().blnConverged && panel.Result().blnPlausible,
             qPrintable(panel.Message()));
    QCOMPARE(panel.Kind(), TubeModelKind::Dempwolf);
    QStringList labels;
    for (const QLabel* lbl : panel.findChildren<QLabel*>())
        labels << lbl->text();
    QVERIFY2(labels.contains("GAMMA") && labels.contains("C") && !labels.contains("KVB"),
             qPrintable(labels.join(' ')));
    QVERIFY(std::fabs(QLocale().toDouble(Field(panel, "txtEX")->text()) / dz.dblGamma - 1) < 0.01);
    QVERIFY(!Field(panel, "txtKVB")->isEnabled() && Field(panel, "txtKVB")->text().isEmpty());
    QVERIFY2(panel.ErrorText().contains("Standard errors: MU ±") &&
                 panel.ErrorText().contains(", GAMMA ±"),
             qPrintable(panel.ErrorText()));
    panel.findChild<QCheckBox*>("chkShowModel")->click();
    const OverlayPoint last = panel.Overlay()[0].points.back(); // a copy: an edit redraws
    QVERIFY(
        std::fabs(last.dblIa / KorenCurrents(TubeModelKind::Dempwolf, dz, last.dblX, 0, 0).dblIa -
                  1) < 1e-3);
    QVERIFY(QString::fromStdString(SpiceModelText(*panel.SpiceInfo(), SpiceDialect::Ngspice))
                .contains(": Dempwolf-Zoelzer triode model"));
    // Edited by hand under its own names: G doubled doubles the current.
    TypeAndEnter(Field(panel, "txtKG1"), QLocale().toString(2 * panel.Params()->dblG, 'g', 8));
    QVERIFY(std::fabs(panel.Overlay()[0].points.back().dblIa / last.dblIa - 2) < 0.01);
    // Koren's triode asked for again: its labels come back.
    cboModel->setCurrentIndex(0);
    labels.clear();
    for (const QLabel* lbl : panel.findChildren<QLabel*>())
        labels << lbl->text();
    QVERIFY(labels.contains("KVB") && !labels.contains("GAMMA"));
}

void TstModelFitPanel::stageWhereTheModelIsOff_data()
{
    QTest::addColumn<QString>("strVg");
    QTest::addColumn<bool>("blnNoted");
    QTest::newRow("biased near 0 V, where the gm is off") << "-1" << true;
    QTest::newRow("biased where the model holds") << "-6" << false;
}

void TstModelFitPanel::stageWhereTheModelIsOff()
{
    // The two-section tube's model in a fixed-bias stage, as the analysis window hands it on.
    QFETCH(QString, strVg);
    QFETCH(bool, blnNoted);
    ModelFitPanel model([] { return TwoSectionFamily(); }, nullptr);
    model.Fit();
    QVERIFY2(model.Result().blnPlausible, qPrintable(model.ErrorText()));
    StagePanel stage(
        [&]() -> std::optional<StagePanel::Model> {
            return StagePanel::Model{*model.SpiceInfo(), *model.FittedFamily(), std::string(),
                                     model.Result().covarianceLog};
        },
        nullptr);
    stage.findChild<QComboBox*>("cboStageBias")->setCurrentIndex(1);
    stage.findChild<QLineEdit*>("txtBplus")->setText("300");
    stage.findChild<QLineEdit*>("txtStageRa")->setText("2k");
    stage.findChild<QLineEdit*>("txtStageVg")->setText(strVg);
    QVERIFY2(stage.Result().blnOk, qPrintable(stage.Message()));
    QCOMPARE(stage.Message().contains("The model does not hold at the operating point: at Va "),
             blnNoted);
    if (blnNoted)
        QVERIFY2(stage.Message().contains("the stage is the model's, not the tube's"),
                 qPrintable(stage.Message()));
}

void TstModelFitPanel::screenCurrentProposesThePentode()
{
    ModelFitPanel panel(PentodeFamily, nullptr);
    auto* cboModel = panel.findChild<QComboBox*>("cboModel");
    QCOMPARE(cboModel->currentIndex(), 0);
    panel.Fit();
    QCOMPARE(cboModel->currentIndex(), 1);
    QCOMPARE(panel.Result().kind, TubeModelKind::Pentode);
    QCOMPARE(panel.Message(),
             QString("The family has a screen current: fitted with the pentode model."));
    QVERIFY2(panel.Result().blnPlausible, qPrintable(panel.ErrorText()));
    QVERIFY(panel.ErrorText().endsWith("\nPlausible."));
}

void TstModelFitPanel::implausibleFitAsksBeforeExport_data()
{
    QTest::addColumn<bool>("blnAnswer");
    QTest::newRow("export all the same") << true;
    QTest::newRow("do not export") << false;
}

void TstModelFitPanel::implausibleFitAsksBeforeExport()
{
    // The triode model picked for curves with a screen current: not plausible, and said so.
    QFETCH(bool, blnAnswer);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("model.cir");
    ModelFitPanel panel([] { return TriodeFamily("current", 0.1); }, nullptr);
    auto* cboModel = panel.findChild<QComboBox*>("cboModel");
    QVERIFY(QMetaObject::invokeMethod(cboModel, "activated", Q_ARG(int, 0)));
    panel.Fit();
    QVERIFY(panel.Result().blnConverged);
    QCOMPARE(panel.Result().kind, TubeModelKind::Triode);
    QVERIFY2(panel.ErrorText().endsWith("Not plausible. Notes: the family looks like a pentode's: "
                                        "fit it as a pentode."),
             qPrintable(panel.ErrorText()));
    QString strAsked;
    panel.SetExportQuestion([&](QWidget*, const QString& s) {
        strAsked = s;
        return blnAnswer;
    });
    panel.SetSaveDialog([&](QWidget*, const QString&) {
        return std::pair{strPath, ModelFitPanel::FilterNgspice()};
    });
    QTest::mouseClick(panel.findChild<QPushButton*>("cmdExportSpice"), Qt::LeftButton);
    QVERIFY(strAsked.startsWith("The fit is not plausible (the family looks like a pentode's"));
    QCOMPARE(QFile::exists(strPath), blnAnswer);
}

// An exponent far beyond a tube's makes currents of hundreds of digits: they are shown with
// significant digits, and the panel stays as wide as it was. Where the currents or their
// squares pass the range of a double the errors show as not available, said so, never as
// "inf".
void TstModelFitPanel::hugeModelKeepsNumbersShort_data()
{
    QTest::addColumn<QString>("strEX");
    QTest::addColumn<bool>("blnFinite");
    QTest::newRow("a tube's exponent") << "1.6" << true;
    QTest::newRow("squares beyond a double") << "250" << false;
    QTest::newRow("currents beyond a double") << "100000" << false;
}

void TstModelFitPanel::hugeModelKeepsNumbersShort()
{
    QFETCH(QString, strEX);
    QFETCH(bool, blnFinite);
    ModelFitPanel panel([] { return TriodeFamily("current"); }, nullptr);
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton*>("cmdFit"), Qt::LeftButton);
    QVERIFY2(panel.Result().blnConverged, qPrintable(panel.Message()));
    const int intWidth = panel.sizeHint().width();
    TypeAndEnter(Field(panel, "txtEX"), strEX);
    QVERIFY2(panel.ErrorText().startsWith(blnFinite
                                              ? QStringLiteral("Edited: Ia RMS ")
                                              : QString::fromUtf8("Edited: Ia RMS \u2013 mA")),
             qPrintable(panel.ErrorText()));
    QCOMPARE(panel.ErrorText().contains("no finite current"), !blnFinite);
    QVERIFY2(!panel.ErrorText().contains(QRegularExpression(
                 QStringLiteral("inf|nan"), QRegularExpression::CaseInsensitiveOption)),
             qPrintable(panel.ErrorText()));
    QVERIFY2(!panel.ErrorText().contains(QRegularExpression(QStringLiteral("\\d{12}"))),
             qPrintable(panel.ErrorText()));
    QVERIFY2(panel.sizeHint().width() <= intWidth + 100,
             qPrintable(QString::number(panel.sizeHint().width())));
}

QTEST_MAIN(TstModelFitPanel)
#include "tst_modelfitpanel.moc"
