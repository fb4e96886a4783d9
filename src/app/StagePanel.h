#pragma once

#include "CurveFamily.h"
#include "OverlayLines.h"
#include "SpiceExport.h"
#include "Stage.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The Stage page of the analysis window: a common-cathode stage on the tube model in force
// (B+, Ra, cathode bias by Rk bypassed or not, or a fixed Vg, an optional load RL, the output
// peak for the distortion), solved again on every edit and on every change of the model: the
// operating point, the gain, the headroom, THD, H2 and H3, and the note when the stage leaves
// the measured curves. Its load lines and operating point are drawn over an Ia(Va) plot
// (Overlay). "Export Test Circuit…" writes the stage as an ngspice deck with the model.
class StagePanel : public QWidget
{
    Q_OBJECT
public:
    // The model in force, the family it was fitted on and its subcircuit as the model's
    // export would write it; nothing when no model is held.
    struct Model {
        SpiceModelInfo spice;
        CurveFamily family;
        std::string strCaution; // shown with every result: an implausible fit, say
        // The fit's covariance (FitResult::covarianceLog), empty for a model edited by hand:
        // the model is held against the curves at the operating point with it.
        std::vector<double> covarianceLog;
    };
    using ModelSource = std::function<std::optional<Model>()>;
    // The save dialog: the path chosen, empty when cancelled.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& strSuggested)>;

    StagePanel(ModelSource source, QWidget* parent);

    // Reads the fields and the model again and solves the stage.
    void Solve();
    // The result in force (blnOk false when refused), the circuit it was solved for, the
    // message shown (a refusal, a field's warning or the note) and the rows of results.
    const StageResult& Result() const { return result; }
    const StageCircuit& Circuit() const { return circuit; }
    QString Message() const;
    const std::vector<QStringList>& Rows() const { return rows; }

    // The load lines and the operating point (Va, Ia) of the stage solved; empty without one.
    OverlayLines Overlay() const;

    // Writes the test circuit to strPath; false with the reason shown and returned.
    bool ExportCircuit(const QString& strPath);
    void SetSaveDialog(SaveDialog dialog) { saveDialog = std::move(dialog); }
    // Where the save dialog keeps its size and view; none (null) by default.
    void UseSettings(AppSettings* appSettings) { settings = appSettings; }

    static constexpr QRgb DcLineColor = 0xFF006080;
    static constexpr QRgb AcLineColor = 0xFFA04000;
    static constexpr QRgb PointColor = 0xFF000000;

signals:
    // A new result (or none): the plot draws the overlay again.
    void stageChanged();

private:
    bool ReadFields(QStringList& strWarnings);
    void Show(const QStringList& strMessages);
    void AskAndExport();

    ModelSource source;
    SaveDialog saveDialog;
    AppSettings* settings = nullptr;
    QLineEdit* txtBplus;
    QLineEdit* txtRa;
    QComboBox* cboBias;
    QLineEdit* txtRk;
    QCheckBox* chkBypassed;
    QLineEdit* txtVgBias;
    QLineEdit* txtRl;
    QLineEdit* txtSwing;
    QLabel* lblMessage;
    QTableWidget* grdStage;
    QPushButton* cmdExportCircuit;

    std::optional<Model> model; // what the result was solved on
    StageTube tube;
    StageCircuit circuit;
    double dblSwing = 1;
    StageResult result;
    std::vector<QStringList> rows;
};
