/*
 * Fits a tube model to a curve family, shows its parameters and errors, and turns it into overlay
 * curves, a check at the operating point and a SPICE file. Fit and ParamsEdited put a model in
 * force in params and error, then emit modelChanged; the first slot of that signal rebuilds the
 * overlay and the operating-point line, so slots connected later read fresh curves. params and
 * family are filled and emptied together, and the editing, drawing and export paths check them
 * first. An edit clears blnFitted, after which the fit's standard errors, covariance and
 * plausibility are no longer applied to the parameters.
 */
#include "ModelFitPanel.h"

#include "FamilyGrid.h"
#include "FileDialogs.h"
#include "FileIo.h"
#include "NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <cmath>

namespace
{

// Points per model curve over the plot: smooth, and segments long enough to show dashes.
constexpr int OverlaySamples = 41;

// Indexed by field number 0 to 5, in step with ParamMembers, txtParams and lblParams. The
// constructor also builds the fields' object names from these, such as txtMU, whichever model is
// shown.
const char* const ParamNames[] = {"MU", "EX", "KG1", "KG2", "KP", "KVB"};

// Pointers to members let one loop read or write any field of a KorenParams; the order must stay
// that of ParamNames.
double KorenParams::*const ParamMembers[] = {&KorenParams::dblMu,  &KorenParams::dblEx,
                                             &KorenParams::dblKg1, &KorenParams::dblKg2,
                                             &KorenParams::dblKp,  &KorenParams::dblKvb};

// The Dempwolf-Zoelzer triode in the same six fields: MU, GAMMA, G, -, C, -.
const char* const DempwolfNames[] = {"MU", "GAMMA", "G", "", "C", ""};

// The null entries, 3 and 5, are those with an empty name above. Callers test for null before they
// apply the pointer.
double KorenParams::*const DempwolfMembers[] = {&KorenParams::dblMu, &KorenParams::dblGamma,
                                                &KorenParams::dblG,  nullptr,
                                                &KorenParams::dblC,  nullptr};

// The place of KG2 in the Koren arrays: the one Koren field that depends on the kind.
constexpr int Kg2Index = 3;

// The parameter of field i for the model, nullptr where the field has none.
double KorenParams::*ParamOf(TubeModelKind kind, int i)
{
    // Dempwolf comes first, so the KG2 rule below concerns Koren's models alone. Field 3 gives
    // dblKg2 for a pentode and null for the other two kinds.
    if (kind == TubeModelKind::Dempwolf)
        return DempwolfMembers[i];
    if (i == Kg2Index && kind != TubeModelKind::Pentode)
        return nullptr;
    return ParamMembers[i];
}

// The label of field i. A Koren triode still gets "KG2" for field 3, where ParamOf gives null, so
// its label stays while the field is disabled; Dempwolf's unused fields get an empty label.
QString ParamName(TubeModelKind kind, int i)
{
    return QString::fromLatin1(kind == TubeModelKind::Dempwolf ? DempwolfNames[i] : ParamNames[i]);
}

// Follows the order in which the constructor fills cboModel. Any other index, such as the -1 of an
// empty selection, counts as the triode.
TubeModelKind KindOfIndex(int intIndex)
{
    return intIndex == 1   ? TubeModelKind::Pentode
           : intIndex == 2 ? TubeModelKind::Dempwolf
                           : TubeModelKind::Triode;
}

// The inverse of KindOfIndex: a new kind needs a place in both and in the list of cboModel, or Fit
// would select the wrong entry.
int IndexOfKind(TubeModelKind kind)
{
    return kind == TubeModelKind::Pentode ? 1 : kind == TubeModelKind::Dempwolf ? 2 : 0;
}

// A number in the user's locale, without group separators. Beyond a million (the currents of
// a wild edited model) six significant digits with an exponent, so that the text stays short.
// A number of the panel; a current the model cannot give (an overflow to infinity, NaN) shows
// as "–", not as a figure.
QString Number(double dbl, int intDigits, char chFormat = 'f')
{
    if (!std::isfinite(dbl))
        return QStringLiteral("\u2013");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fixed format alone needs this, as 'g' turns to an exponent by itself: 1234567.8 is shown as
    // 1.23457 with exponent 6.
    if (chFormat == 'f' && std::fabs(dbl) >= 1e6)
        return locale.toString(dbl, 'g', 6);
    return locale.toString(dbl, chFormat, intDigits);
}

// The default save dialog. Cancelling gives two empty strings, which AskAndExport recognises by
// the empty path.
std::pair<QString, QString> AskSavePath(QWidget* parent, const QString& strSuggested,
                                        AppSettings* settings)
{
    SaveFileDialog dialog(parent, QStringLiteral("Export SPICE Model"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ModelFitPanel::FilterNgspice(), ModelFitPanel::FilterLTspice()});
    dialog.selectNameFilter(ModelFitPanel::FilterNgspice());
    dialog.setDefaultSuffix(QStringLiteral("cir"));
    // Keeps the suffix added to a name typed without one in step with the chosen filter: "tube"
    // becomes tube.lib under LTspice and tube.cir under ngspice.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == ModelFitPanel::FilterLTspice() ? QStringLiteral("lib")
                                                                    : QStringLiteral("cir"));
    });
    if (ExecFileDialog(dialog, strSuggested, settings) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

// No is the default button, so pressing Enter straight away does not export.
bool AskExportAnyway(QWidget* parent, const QString& strQuestion)
{
    return QMessageBox::question(parent, QStringLiteral("Export SPICE Model"), strQuestion,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// What the header says the model came from.
std::string MeasurementText(const CurveFamily& family)
{
    if (family.strSource == "current")
        return "the current measurement";
    if (family.strSource == "stored")
        return "the stored curves";
    return QFileInfo(QString::fromStdString(family.strSource)).fileName().toStdString();
}

// The two words excluded here are those MeasurementText treats apart. Fit asks this to know
// whether a model name can be made from the source.
bool IsFileSource(const CurveFamily& family)
{
    return !family.strSource.empty() && family.strSource != "current" &&
           family.strSource != "stored";
}

// Each fitted parameter's standard error ("–" where held at a bound or not determined) and
// the largest correlation between two.
QString SigmaText(const FitResult& fit)
{
    const bool blnPentode = fit.kind == TubeModelKind::Pentode;
    QStringList parts;
    // Fields the model lacks are skipped, so a Koren triode lists five errors and Dempwolf's four.
    for (int i = 0; i < 6; ++i)
        if (double KorenParams::*member = ParamOf(fit.kind, i))
            parts << QStringLiteral("%1 ±%2").arg(ParamName(fit.kind, i),
                                                  Number(fit.sigma.*member, 2, 'g'));
    // The screen law's KS and KVS have no field in the panel and so are not in the loop; they are
    // added only where the fit gave a KS above zero.
    if (blnPentode && fit.params.dblKs > 0)
        parts << QStringLiteral("KS ±%1").arg(Number(fit.sigma.dblKs, 2, 'g'))
              << QStringLiteral("KVS ±%1").arg(Number(fit.sigma.dblKvs, 2, 'g'));
    QString s = parts.join(QStringLiteral(", "));
    // Without a finite correlation there is no pair to name, and the clause is left out.
    if (std::isfinite(fit.dblCorrelationMax))
        s += QStringLiteral("; largest correlation %1 (%2 and %3)")
                 .arg(Number(fit.dblCorrelationMax, 3),
                      QString::fromStdString(fit.strCorrelatedFirst),
                      QString::fromStdString(fit.strCorrelatedSecond));
    return s;
}

} // namespace

// This text is also a key: the dialog's suffix and the export's dialect are chosen by comparing
// the selected filter with the strings of these two functions.
QString ModelFitPanel::FilterNgspice()
{
    return QStringLiteral("ngspice subcircuit (*.cir)");
}

QString ModelFitPanel::FilterLTspice()
{
    return QStringLiteral("LTspice/PSpice subcircuit (*.lib *.sub *.cir)");
}

ModelFitPanel::ModelFitPanel(FamilySource source, QWidget* parent)
    : QGroupBox(QStringLiteral("Tube model"), parent), source(std::move(source)),
      saveDialog([this](QWidget* owner, const QString& strSuggested) {
          // settings is read when the dialog opens, not now, so a later UseSettings still takes
          // effect.
          return AskSavePath(owner, strSuggested, settings);
      }),
      exportQuestion(AskExportAnyway)
{
    // First of the connections, so the curves are new before anyone draws them.
    connect(this, &ModelFitPanel::modelChanged, this, [this] {
        overlay = BuildOverlay();
        ShowAtPoint();
    });
    auto* grid = new QGridLayout(this);
    cboModel = new QComboBox(this);
    cboModel->setObjectName(QStringLiteral("cboModel"));
    cboModel->addItems(
        {QStringLiteral("triode"), QStringLiteral("pentode"), QStringLiteral("dempwolf")});
    cboModel->setItemData(2, QStringLiteral("The Dempwolf-Zoelzer triode, with its grid current"),
                          Qt::ToolTipRole);
    txtMaxDissipation = new QLineEdit(this);
    txtMaxDissipation->setObjectName(QStringLiteral("txtMaxDissipation"));
    txtMaxDissipation->setPlaceholderText(QStringLiteral("no limit"));
    txtMaxDissipation->setToolTip(
        QStringLiteral("Points with Va × Ia above this anode dissipation (W) are left out"));
    cmdFit = new QPushButton(QStringLiteral("Fit"), this);
    cmdFit->setObjectName(QStringLiteral("cmdFit"));
    grid->addWidget(new QLabel(QStringLiteral("Model"), this), 0, 0);
    grid->addWidget(cboModel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pa max (W)"), this), 0, 2);
    grid->addWidget(txtMaxDissipation, 0, 3);
    grid->addWidget(cmdFit, 0, 5);

    // Two rows of three label and field pairs: field 4 (KP) goes to row 2, its label in column 2
    // and its edit in column 3.
    for (int i = 0; i < 6; ++i) {
        auto* txt = new QLineEdit(this);
        txt->setObjectName(QStringLiteral("txt%1").arg(QString::fromLatin1(ParamNames[i])));
        auto* lbl = new QLabel(QString::fromLatin1(ParamNames[i]), this);
        lblParams.push_back(lbl);
        grid->addWidget(lbl, 1 + i / 3, 2 * (i % 3));
        grid->addWidget(txt, 1 + i / 3, 2 * (i % 3) + 1);
        connect(txt, &QLineEdit::editingFinished, this, [this, txt] {
            // editingFinished also comes when the focus merely leaves the field. Only typing sets
            // the modified flag, so tabbing through does not turn a fitted model into an edited
            // one.
            if (txt->isModified()) {
                txt->setModified(false);
                ParamsEdited();
            }
        });
        txtParams.push_back(txt);
    }

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblModelMessage"));
    lblMessage->setWordWrap(true);
    lblFitResult = new QLabel(this);
    lblFitResult->setObjectName(QStringLiteral("lblFitResult"));
    lblFitResult->setWordWrap(true);
    lblFitResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAtPoint = new QLabel(this);
    lblAtPoint->setObjectName(QStringLiteral("lblAtPoint"));
    lblAtPoint->setWordWrap(true);
    // Takes no room until ShowAtPoint has a judgment to show.
    lblAtPoint->setVisible(false);
    grid->addWidget(lblMessage, 3, 0, 1, 6);
    grid->addWidget(lblFitResult, 4, 0, 1, 6);
    grid->addWidget(lblAtPoint, 7, 0, 1, 6);

    chkShowModel = new QCheckBox(QStringLiteral("Show model"), this);
    chkShowModel->setObjectName(QStringLiteral("chkShowModel"));
    txtModelName = new QLineEdit(QStringLiteral("TUBE"), this);
    txtModelName->setObjectName(QStringLiteral("txtModelName"));
    txtModelName->setToolTip(QStringLiteral("The name of the SPICE subcircuit"));
    chkGridDiode = new QCheckBox(QStringLiteral("Grid diode"), this);
    chkGridDiode->setObjectName(QStringLiteral("chkGridDiode"));
    chkGridDiode->setChecked(true);
    chkGridDiode->setToolTip(
        QStringLiteral("Grid current in the SPICE model: a diode from the grid to K, 1 nA, 1 Ω"));
    cmdExportSpice = new QPushButton(QStringLiteral("Export SPICE Model…"), this);
    cmdExportSpice->setObjectName(QStringLiteral("cmdExportSpice"));
    grid->addWidget(chkShowModel, 5, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 5, 2);
    grid->addWidget(txtModelName, 5, 3);
    grid->addWidget(chkGridDiode, 5, 4, 1, 2);
    grid->addWidget(cmdExportSpice, 6, 4, 1, 2);
    for (int intColumn : {1, 3, 5})
        grid->setColumnStretch(intColumn, 1);

    connect(cmdFit, &QPushButton::clicked, this, &ModelFitPanel::Fit);
    connect(cmdExportSpice, &QPushButton::clicked, this, &ModelFitPanel::AskAndExport);
    // The tick is passed on as modelChanged, so the first slot rebuilds or empties the overlay
    // before the plot draws.
    connect(chkShowModel, &QCheckBox::toggled, this, &ModelFitPanel::modelChanged);
    // Comes for changes by the user and by code alike, unlike activated below, which comes only
    // for the user's. That difference keeps a proposal made by Fit from counting as the user's
    // choice.
    connect(cboModel, &QComboBox::currentIndexChanged, this,
            [this](int intIndex) { ShowFieldsOf(KindOfIndex(intIndex)); });
    // A model the user picked is kept; until then the panel proposes the family's.
    connect(cboModel, &QComboBox::activated, this, [this] { blnModelChosen = true; });
    // The box took its first index before the connection above existed, so the fields are set up
    // once by hand.
    ShowFieldsOf(TubeModelKind::Triode);
}

// Takes the kind as an argument because the box can name another model than the one in force until
// the next Fit. Only labels and enabling change; the texts in the fields stay.
void ModelFitPanel::ShowFieldsOf(TubeModelKind shown)
{
    for (int i = 0; i < 6; ++i) {
        lblParams[size_t(i)]->setText(ParamName(shown, i));
        txtParams[size_t(i)]->setEnabled(ParamOf(shown, i) != nullptr);
    }
}

void ModelFitPanel::SetMessage(const QString& strText)
{
    lblMessage->setText(strText);
}

QString ModelFitPanel::Message() const
{
    return lblMessage->text();
}

QString ModelFitPanel::ErrorText() const
{
    return lblFitResult->text();
}

std::optional<KorenParams> ModelFitPanel::Params() const
{
    return params;
}

// A refusal before the fit starts leaves the model in force as it was; a fit that runs and fails
// removes it.
void ModelFitPanel::Fit()
{
    // A panel without a source function is treated like a source without curves.
    const std::optional<CurveFamily> source_family = source ? source() : std::nullopt;
    if (!source_family || source_family->curves.empty()) {
        SetMessage(QStringLiteral("There are no curves to fit in the chosen source."));
        return;
    }
    FitOptions options;
    const QString strLimit = txtMaxDissipation->text().trimmed();
    // Empty text gives 0, which stands for no limit. Unreadable text gives 0 as well, so the test
    // below looks at the text too: "abc" and "-5" are both refused.
    options.dblMaxDissipationW = ReadNumberOrCLocale(strLimit).value_or(0);
    if (!strLimit.isEmpty() && options.dblMaxDissipationW <= 0) {
        SetMessage(QStringLiteral("The dissipation limit must be a number of watts above zero, "
                                  "or empty for none."));
        return;
    }
    // A family whose screen drew current (not tied to the anode) is a pentode's.
    const bool blnPropose =
        !blnModelChosen && cboModel->currentIndex() == 0 && HasScreenCurrent(*source_family) &&
        EffectiveModelKind(*source_family, TubeModelKind::Pentode) == TubeModelKind::Pentode;
    // Relabels the fields through currentIndexChanged and leaves blnModelChosen false. It must
    // come before asked is read from the box.
    if (blnPropose)
        cboModel->setCurrentIndex(1);
    const TubeModelKind asked = KindOfIndex(cboModel->currentIndex());
    // Kept even when it fails, so Result() tells what the last attempt came to.
    fit = FitTubeModel(*source_family, asked, options);
    // Nothing is shown as fitted unless the fit converged.
    params.reset();
    blnFitted = false;
    family.reset();
    for (QLineEdit* txt : txtParams)
        txt->clear();
    lblFitResult->clear();
    if (!fit.blnOk || !fit.blnConverged) {
        SetMessage(QString::fromStdString(fit.strMessage));
        // The old model is gone by now; without this signal its curves would stay in the plot.
        emit modelChanged();
        return;
    }
    // The family is kept from here on: edits, the overlay and the export are held against these
    // curves even if the source later gives others.
    family = source_family;
    kind = fit.kind;
    // The fit may settle on another kind than asked, so everything below uses kind, not the box.
    if (kind != asked)
        SetMessage(QStringLiteral("Anode and screen are tied (Va=Vs): fitted as a triode on "
                                  "Ia + Is."));
    else if (blnPropose)
        SetMessage(QStringLiteral("The family has a screen current: fitted with the pentode "
                                  "model."));
    else
        SetMessage(QString());
    {
        // With the box's signals blocked its own slot does not run, hence the direct call of
        // ShowFieldsOf.
        const QSignalBlocker blocker(cboModel);
        cboModel->setCurrentIndex(IndexOfKind(kind));
        ShowFieldsOf(kind);
    }
    params = fit.params;
    blnFitted = true;
    error = fit.error;
    // Replaces the name in the field. For the current or stored curves there is no file to name
    // the model after, and the field stays as it is.
    if (IsFileSource(*family))
        txtModelName->setText(QString::fromStdString(DefaultModelName(family->strSource)));
    // Needs kind set, as it picks the member for each field by it.
    ShowParams(*params);
    ShowErrors(error, true);
    emit modelChanged();
}

// The fields show six significant digits, while params keeps the full values until an edit reads
// the fields back: 100.123456 is shown as 100.123.
void ModelFitPanel::ShowParams(const KorenParams& p)
{
    for (int i = 0; i < 6; ++i) {
        if (double KorenParams::*member = ParamOf(kind, i))
            txtParams[size_t(i)]->setText(Number(p.*member, 6, 'g'));
        else
            txtParams[size_t(i)]->clear();
        txtParams[size_t(i)]->setModified(false);
    }
}

// Puts the parameters in the fields in force without fitting. The values are gathered in a copy,
// so one bad field leaves the former model, its curves and its errors untouched.
void ModelFitPanel::ParamsEdited()
{
    if (!family) {
        SetMessage(QStringLiteral("Fit a model first; its parameters can then be edited."));
        return;
    }
    // The screen law's knee (KS, KVS) has no field: it stays as fitted.
    KorenParams p = params.value_or(KorenParams{});
    for (int i = 0; i < 6; ++i) {
        double KorenParams::*member = ParamOf(kind, i);
        if (!member)
            continue;
        const double dbl = ReadNumberOrCLocale(txtParams[size_t(i)]->text()).value_or(0);
        // Written as a negation so that NaN is refused as well; empty or unreadable text has
        // become 0 and fails here too.
        if (!(dbl > 0)) {
            SetMessage(QStringLiteral("%1 must be a number above zero.").arg(ParamName(kind, i)));
            return;
        }
        p.*member = dbl;
    }
    params = p;
    // From here the fit's statistics no longer describe the parameters, and blnFitted keeps them
    // out of the texts and the export.
    blnFitted = false;
    FitOptions options;
    // The limit is read again, so the errors follow the field as it stands now, which may differ
    // from the limit of the fit.
    options.dblMaxDissipationW = ReadNumberOrCLocale(txtMaxDissipation->text()).value_or(0);
    error = ModelErrors(*family, kind, p, options);
    SetMessage(QString());
    ShowErrors(error, false);
    emit modelChanged();
}

// blnFit chooses the heading and whether the standard errors and plausibility are added; those
// come from the member fit, so it must be true only for that fit's own parameters.
void ModelFitPanel::ShowErrors(const ModelError& e, bool blnFit)
{
    QString s =
        QStringLiteral("%1: Ia RMS %2 mA (%3 % of %4 mA) over %5 points")
            .arg(blnFit ? QStringLiteral("Fitted") : QStringLiteral("Edited"),
                 Number(e.dblRmsMa, 4), Number(e.dblRmsPercent, 2), Number(e.dblMaxCurrentMa, 2))
            .arg(e.intPoints);
    if (e.intLeftOut > 0)
        s += QStringLiteral(" (%1 beyond the dissipation limit left out)").arg(e.intLeftOut);
    // The indices count from 0 and are shown from 1: intCurve 0 is curve 1. Without any point
    // there is no worst one to name.
    if (e.intPoints > 0)
        s += QStringLiteral("; worst: curve %1, point %2 (Va %3 V, Vg %4 V): %5 mA measured, "
                            "%6 mA model")
                 .arg(e.worst.intCurve + 1)
                 .arg(e.worst.intPoint + 1)
                 .arg(Number(e.worst.dblVa, 1), Number(e.worst.dblVg, 2), Number(e.worst.dblIa, 3),
                      Number(e.dblWorstModelMa, 3));
    if (!std::isfinite(e.dblRmsMa) || !std::isfinite(e.dblWorstModelMa))
        s += QStringLiteral(" (the model gives no finite current at some points)");
    QStringList curves;
    // A curve with no point counted, for example wholly beyond the dissipation limit, shows a
    // dash, so the list keeps one entry per curve.
    for (const CurveError& c : e.curves)
        curves << (c.intPoints > 0 ? Number(c.dblRmsMa, 3) : QStringLiteral("–"));
    s += QStringLiteral(".\nRMS per curve (mA): %1.").arg(curves.join(QStringLiteral(", ")));
    if (kind == TubeModelKind::Pentode && e.intScreenPoints > 0)
        s += QStringLiteral("\nIs RMS %1 mA (%2 % of the largest Is) over %3 points.")
                 .arg(Number(e.dblScreenRmsMa, 4), Number(e.dblScreenRmsPercent, 2))
                 .arg(e.intScreenPoints);
    // Whether the fitted parameters are a tube's, and why not.
    if (blnFit) {
        QStringList notes;
        for (const std::string& strNote : fit.strNotes)
            notes << QString::fromStdString(strNote);
        s += QStringLiteral("\nStandard errors: %1.").arg(SigmaText(fit));
        s += fit.blnPlausible ? QStringLiteral("\nPlausible.") : QStringLiteral("\nNot plausible.");
        if (!notes.isEmpty())
            s += QStringLiteral(" Notes: %1.").arg(notes.join(QStringLiteral("; ")));
    }
    lblFitResult->setText(s);
}

void ModelFitPanel::SetOperatingPoint(std::optional<std::pair<double, double>> newPoint)
{
    // The same point again, or none again, costs no new analysis.
    if (newPoint == point)
        return;
    point = newPoint;
    ShowAtPoint();
}

QString ModelFitPanel::AtPointText() const
{
    return lblAtPoint->text();
}

// Clears and hides first, so each early return leaves atPoint empty and no line standing from a
// former model or point.
void ModelFitPanel::ShowAtPoint()
{
    atPoint.reset();
    lblAtPoint->clear();
    lblAtPoint->setVisible(false);
    if (!point || !params || !family)
        return;
    // An edited model goes in without covariance and not as triode-connected, since both were
    // found for the fitted parameters.
    const ModelInForce model{kind, *params, blnFitted && fit.blnTriodeConnected,
                             blnFitted ? fit.covarianceLog : std::vector<double>()};
    const FitAgreement at = FitAgreementAt(*family, model, point->first, point->second);
    if (!at.blnKnown)
        return;
    atPoint = at;
    // Where the curves give no finite ra, its lower bound is shown instead, as "> 500".
    QString s = QStringLiteral("At Va %1 V, Vg %2 V: the model's gm %3 mA/V, ra %4 kΩ; the "
                               "curves' gm %5 mA/V, ra %6 kΩ.")
                    .arg(Number(at.dblVa, 1), Number(at.dblVg, 2), Number(at.dblGmModel, 3),
                         Number(at.dblRaModel, 2), Number(at.dblGmCurves, 3),
                         std::isfinite(at.dblRaCurves)
                             ? Number(at.dblRaCurves, 2)
                             : QStringLiteral("> %1").arg(Number(at.dblRaCurvesMin, 2)));
    s += at.blnAgrees ? QStringLiteral(" The model agrees with the curves there.")
                      : QStringLiteral(" The model does not hold there: %1.")
                            .arg(QString::fromStdString(at.strNote));
    lblAtPoint->setText(s);
    // Red where the model is off: a stage designed there is the model's, not the tube's.
    QPalette palette = this->palette();
    // The palette starts from the panel's own each time, so the red of an earlier point does not
    // remain once the model agrees.
    if (!at.blnAgrees)
        palette.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    lblAtPoint->setPalette(palette);
    lblAtPoint->setVisible(true);
}

std::vector<OverlayCurve> ModelFitPanel::BuildOverlay() const
{
    std::vector<OverlayCurve> curves;
    // An empty result is what ModelShown reads as "not shown".
    if (!chkShowModel->isChecked() || !params || !family)
        return curves;
    const CurveFamily model = ModelFamily(*family, kind, *params, OverlaySamples);
    for (size_t c = 0; c < model.curves.size(); ++c) {
        OverlayCurve curve;
        // Curves are numbered from 1 here, as in the error text.
        curve.intCurve = int(c) + 1;
        curve.blnScreen = kind == TubeModelKind::Pentode;
        // The horizontal value is whichever voltage the family sweeps; Ia and Is both go along,
        // and blnScreen tells that Is is to count.
        for (const CurvePoint& p : model.curves[c].points)
            curve.points.push_back({Voltage(p, model.swept), p.dblIa, p.dblIs});
        curves.push_back(std::move(curve));
    }
    return curves;
}

std::optional<SpiceModelInfo> ModelFitPanel::SpiceInfo() const
{
    if (!params || !family)
        return std::nullopt;
    SpiceModelInfo info;
    // AskAndExport passes the field through the same function for the suggested file name, so file
    // and subcircuit agree.
    info.strName = SpiceName(txtModelName->text().trimmed().toStdString());
    info.strSource = MeasurementText(*family);
    info.kind = kind;
    info.params = *params;
    info.blnFitted = blnFitted;
    info.error = error;
    info.blnGridDiode = chkGridDiode->isChecked();
    info.blnTriodeConnected = blnFitted && fit.blnTriodeConnected;
    // Tells whether range applies: it is the fit's, and is copied below for an edited model too.
    info.blnRange = blnFitted;
    info.range = fit.range;
    return info;
}

bool ModelFitPanel::ExportSpice(const QString& strPath, SpiceDialect dialect)
{
    if (!params || !family) {
        SetMessage(QStringLiteral("Fit a model first; then it can be exported."));
        return false;
    }
    const SpiceModelInfo info = *SpiceInfo();
    QString strError;
    // On failure the reason goes into the message and the model stays in force, so the export can
    // be tried again.
    if (!WriteFileAtomically(strPath, QByteArray::fromStdString(SpiceModelText(info, dialect)),
                             strError)) {
        SetMessage(QStringLiteral("%1 could not be written: %2")
                       .arg(QDir::toNativeSeparators(strPath), strError));
        return false;
    }
    SetMessage(QStringLiteral("Subcircuit %1 written to %2 (%3).")
                   .arg(QString::fromStdString(info.strName), QDir::toNativeSeparators(strPath),
                        dialect == SpiceDialect::Ngspice ? QStringLiteral("ngspice")
                                                         : QStringLiteral("LTspice/PSpice")));
    return true;
}

void ModelFitPanel::AskAndExport()
{
    if (!params || !family) {
        SetMessage(QStringLiteral("Fit a model first; then it can be exported."));
        return;
    }
    // Only a fit is asked about. Edited parameters have no plausibility of their own, so they go
    // straight to the save dialog.
    if (blnFitted && !fit.blnPlausible) {
        QStringList notes;
        for (const std::string& strNote : fit.strNotes)
            notes << QString::fromStdString(strNote);
        if (!exportQuestion(this, QStringLiteral("The fit is not plausible (%1). Export its "
                                                 "SPICE model all the same?")
                                      .arg(notes.join(QStringLiteral("; ")))))
            return;
    }
    // The temporary string lives until the end of this statement, by which time its characters
    // have been copied into the QString.
    const QString strSuggested =
        SpiceName(txtModelName->text().trimmed().toStdString()).c_str() + QStringLiteral(".cir");
    const auto [strPath, strFilter] = saveDialog(this, strSuggested);
    if (strPath.isEmpty())
        return;
    // Any filter but LTspice's means ngspice, including the empty one a replaced dialog may
    // return. The result needs no check here, as ExportSpice shows success and failure itself.
    ExportSpice(strPath,
                strFilter == FilterLTspice() ? SpiceDialect::LTspice : SpiceDialect::Ngspice);
}
