#pragma once

#include "CurveFamily.h"
#include "FitAtPoint.h"
#include "ModelFit.h"
#include "OverlayCurves.h"
#include "SpiceExport.h"

#include <QGroupBox>
#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The tube model part of the analysis window: "Fit" of Koren's triode or pentode model or
// Dempwolf-Zoelzer's triode to the source family, the parameters (editable: the errors and the
// curves follow), the errors, "Show model" (the model's curves dashed over the measured ones in the
// main plot, off at start) and "Export SPICE Model…" (the dialect by the save dialog's filter; a
// fit that is not plausible asks first). Until the user picks a model, a family with a screen
// current is fitted with the pentode model. It only reads the family it is given.
class ModelFitPanel : public QGroupBox
{
    Q_OBJECT
public:
    using FamilySource = std::function<std::optional<CurveFamily>()>;
    // The save dialog: the path chosen and the name filter it was chosen with; an empty path
    // when cancelled.
    using SaveDialog =
        std::function<std::pair<QString, QString>(QWidget* parent, const QString& strSuggested)>;

    // Asked before a fit that is not plausible is exported: true to export it all the same.
    using ExportQuestion = std::function<bool(QWidget* parent, const QString& strQuestion)>;

    ModelFitPanel(FamilySource source, QWidget* parent);

    // Fits the chosen model to the source family now.
    void Fit();
    // The model's curves to draw over the plot: empty unless "Show model" is ticked and the
    // panel holds a model. Made again only when the model changes, not for every drawing.
    const std::vector<OverlayCurve>& Overlay() const { return overlay; }
    bool ModelShown() const { return !overlay.empty(); }
    // The refusal or warning shown, the fit's result and the parameters in force.
    QString Message() const;
    QString ErrorText() const;
    const FitResult& Result() const { return fit; }
    std::optional<KorenParams> Params() const;
    TubeModelKind Kind() const { return kind; }
    // The model in force as its export writes it, and the family it is held against; nothing
    // before a model is fitted.
    std::optional<SpiceModelInfo> SpiceInfo() const;
    const std::optional<CurveFamily>& FittedFamily() const { return family; }

    // The operating point the window reads (Va, Vg): the model in force is held against the
    // point analysis of its family there, in a line of its own, coloured where they do not
    // agree. Nothing: no point.
    void SetOperatingPoint(std::optional<std::pair<double, double>> point);
    // That judgment, when a model and a point are held and the curves read the point.
    const std::optional<FitAgreement>& AtPoint() const { return atPoint; }
    QString AtPointText() const;

    // Writes the model in force to strPath; false with the reason shown and returned.
    bool ExportSpice(const QString& strPath, SpiceDialect dialect);
    void SetSaveDialog(SaveDialog dialog) { saveDialog = std::move(dialog); }
    // Where the save dialog keeps its size and view; none (null) by default.
    void UseSettings(AppSettings* appSettings) { settings = appSettings; }
    void SetExportQuestion(ExportQuestion question) { exportQuestion = std::move(question); }

    static QString FilterNgspice();
    static QString FilterLTspice();

signals:
    // The model's curves changed (a fit, an edit, "Show model"): the plot draws them again.
    void modelChanged();

private:
    void ShowParams(const KorenParams& p);
    void ParamsEdited();
    void ShowErrors(const ModelError& e, bool blnFitted);
    void ShowAtPoint();
    void ShowFieldsOf(TubeModelKind shown); // the labels and fields of the model's parameters
    void SetMessage(const QString& strText);
    void AskAndExport();
    std::vector<OverlayCurve> BuildOverlay() const;

    FamilySource source;
    SaveDialog saveDialog;
    AppSettings* settings = nullptr;
    ExportQuestion exportQuestion;
    bool blnModelChosen = false; // the user picked the model: no proposal
    QComboBox* cboModel;
    QLineEdit* txtMaxDissipation;
    QPushButton* cmdFit;
    std::vector<QLineEdit*> txtParams; // MU, EX, KG1, KG2, KP, KVB (Dempwolf: MU, GAMMA, G, C)
    std::vector<QLabel*> lblParams;
    QLabel* lblMessage;
    QLabel* lblFitResult;
    QLabel* lblAtPoint;
    QCheckBox* chkShowModel;
    QLineEdit* txtModelName;
    QCheckBox* chkGridDiode;
    QPushButton* cmdExportSpice;

    FitResult fit;
    std::optional<CurveFamily> family; // what the model is held against
    TubeModelKind kind = TubeModelKind::Triode;
    std::optional<KorenParams> params;              // in force: fitted or edited
    bool blnFitted = false;                         // params are the fit's, not edited
    ModelError error;                               // of params against family
    std::vector<OverlayCurve> overlay;              // BuildOverlay of the model in force
    std::optional<std::pair<double, double>> point; // Va, Vg of the window
    std::optional<FitAgreement> atPoint;            // the model in force there
};
