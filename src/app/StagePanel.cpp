#include "StagePanel.h"

#include "FitAtPoint.h"

#include "FamilyGrid.h"
#include "FileDialogs.h"
#include "FileIo.h"
#include "NumberText.h"
#include "StageSpice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// A resistance as typed: a number in the user's locale with an optional k or M.
std::optional<double> ReadResistance(const QString& strText)
{
    QString s = strText.trimmed();
    double dblScale = 1;
    if (s.endsWith(QLatin1Char('k')) || s.endsWith(QLatin1Char('M'))) {
        dblScale = s.endsWith(QLatin1Char('k')) ? 1e3 : 1e6;
        s.chop(1);
    }
    const std::optional<double> dbl = ReadNumber(s);
    if (!dbl)
        return std::nullopt;
    return *dbl * dblScale;
}

QString AskSavePath(QWidget* parent, const QString& strSuggested, AppSettings* settings)
{
    return AskFileToSave(parent, QStringLiteral("Export Test Circuit"), strSuggested,
                         QStringLiteral("ngspice circuit (*.cir)"), nullptr, settings);
}

} // namespace

StagePanel::StagePanel(ModelSource modelSource, QWidget* parent)
    : QWidget(parent), source(std::move(modelSource)),
      saveDialog([this](QWidget* owner, const QString& strSuggested) {
          return AskSavePath(owner, strSuggested, settings);
      })
{
    auto field = [this](const char* strName, const QString& strText, const QString& strTip) {
        auto* txt = new QLineEdit(strText, this);
        txt->setObjectName(QLatin1String(strName));
        txt->setToolTip(strTip);
        connect(txt, &QLineEdit::textChanged, this, &StagePanel::Solve);
        return txt;
    };
    txtBplus = field("txtBplus", QStringLiteral("250"), QStringLiteral("Supply voltage, V"));
    txtRa = field("txtStageRa", QStringLiteral("100k"),
                  QStringLiteral("Anode resistor, ohm (k and M: 100k, 2.2M)"));
    txtRk = field("txtStageRk", QStringLiteral("1.5k"), QStringLiteral("Cathode resistor, ohm"));
    txtVgBias = field("txtStageVg", NumberText(-2), QStringLiteral("Fixed grid bias, V"));
    txtRl = field("txtStageRl", QString(),
                  QStringLiteral("Load after the coupling capacitor, ohm; empty for none"));
    txtRl->setPlaceholderText(QStringLiteral("none"));
    txtSwing =
        field("txtStageSwing", NumberText(1), QStringLiteral("Output peak for the distortion, V"));
    cboBias = new QComboBox(this);
    cboBias->setObjectName(QStringLiteral("cboStageBias"));
    cboBias->addItems(
        {QStringLiteral("Cathode resistor Rk"), QStringLiteral("Fixed grid bias Vg")});
    chkBypassed = new QCheckBox(QStringLiteral("Bypassed"), this);
    chkBypassed->setObjectName(QStringLiteral("chkStageBypassed"));
    chkBypassed->setChecked(true);
    connect(cboBias, &QComboBox::currentIndexChanged, this, &StagePanel::Solve);
    connect(chkBypassed, &QCheckBox::toggled, this, &StagePanel::Solve);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblStageMessage"));
    lblMessage->setWordWrap(true);
    grdStage = new QTableWidget(0, 3, this);
    grdStage->setObjectName(QStringLiteral("grdStage"));
    grdStage->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Value"), QStringLiteral("Unit")});
    grdStage->verticalHeader()->hide();
    grdStage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStage->horizontalHeader()->setStretchLastSection(true);
    cmdExportCircuit = new QPushButton(QStringLiteral("Export Test Circuit…"), this);
    cmdExportCircuit->setObjectName(QStringLiteral("cmdExportCircuit"));
    connect(cmdExportCircuit, &QPushButton::clicked, this, &StagePanel::AskAndExport);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("B+ (V)"), txtBplus);
    form->addRow(QStringLiteral("Ra (Ω)"), txtRa);
    form->addRow(QStringLiteral("Bias"), cboBias);
    auto* cathode = new QHBoxLayout;
    cathode->addWidget(txtRk);
    cathode->addWidget(chkBypassed);
    form->addRow(QStringLiteral("Rk (Ω)"), cathode);
    form->addRow(QStringLiteral("Vg (V)"), txtVgBias);
    form->addRow(QStringLiteral("RL (Ω)"), txtRl);
    form->addRow(QStringLiteral("Output peak (V)"), txtSwing);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMessage);
    layout->addWidget(grdStage, 1);
    layout->addWidget(cmdExportCircuit, 0, Qt::AlignRight);
    Solve();
}

QString StagePanel::Message() const
{
    return lblMessage->text();
}

bool StagePanel::ReadFields(QStringList& strWarnings)
{
    const bool blnCathode = cboBias->currentIndex() == 0;
    txtRk->setEnabled(blnCathode);
    chkBypassed->setEnabled(blnCathode);
    txtVgBias->setEnabled(!blnCathode);
    StageCircuit c;
    c.bias = blnCathode ? StageBias::Cathode : StageBias::Fixed;
    c.blnBypassed = chkBypassed->isChecked();
    auto number = [&](QLineEdit* txt, const char* strName, double& dbl) {
        const std::optional<double> value = ReadNumber(txt->text());
        if (!value)
            strWarnings << QStringLiteral("%1: a number is expected").arg(QLatin1String(strName)) +
                               DecimalSeparatorNote();
        else
            dbl = *value;
    };
    auto resistance = [&](QLineEdit* txt, const char* strName, double& dbl) {
        const std::optional<double> value = ReadResistance(txt->text());
        if (!value || !(*value > 0))
            strWarnings << QStringLiteral("%1: a resistance above 0 is expected (ohm, with k or "
                                          "M: 100k, 2.2M)")
                                   .arg(QLatin1String(strName)) +
                               DecimalSeparatorNote();
        else
            dbl = *value;
    };
    number(txtBplus, "B+", c.dblBplus);
    resistance(txtRa, "Ra", c.dblRa);
    if (blnCathode)
        resistance(txtRk, "Rk", c.dblRk);
    else
        number(txtVgBias, "Vg", c.dblVgFixed);
    if (!txtRl->text().trimmed().isEmpty())
        resistance(txtRl, "RL", c.dblRl);
    number(txtSwing, "Output peak", dblSwing);
    circuit = c;
    return strWarnings.isEmpty();
}

void StagePanel::Solve()
{
    result = StageResult{};
    rows.clear();
    QStringList strMessages;
    const bool blnFields = ReadFields(strMessages);
    model = source ? source() : std::nullopt;
    if (!model) {
        strMessages << QStringLiteral("Fit a tube model first: the stage is solved on it.");
    } else if (blnFields) {
        std::string strError;
        if (!StageTubeOf(model->family, model->spice.kind, model->spice.params, tube, strError)) {
            strMessages << QString::fromStdString(strError);
        } else {
            result = SolveStage(tube, circuit, dblSwing);
            if (!result.blnOk)
                strMessages << QString::fromStdString(result.strError);
        }
    }
    if (result.blnOk) {
        const StageResult& r = result;
        rows.push_back(
            {QStringLiteral("Va"), FixedOrExponentText(r.dblVa, 2), QStringLiteral("V")});
        rows.push_back(
            {QStringLiteral("Vg"), FixedOrExponentText(r.dblVg, 3), QStringLiteral("V")});
        rows.push_back(
            {QStringLiteral("Ia"), FixedOrExponentText(r.dblIa, 3), QStringLiteral("mA")});
        if (tube.kind == TubeModelKind::Pentode)
            rows.push_back(
                {QStringLiteral("Is"), FixedOrExponentText(r.dblIs, 3), QStringLiteral("mA")});
        rows.push_back({QStringLiteral("Gain"), FixedOrExponentText(r.dblGain, 2), QString()});
        rows.push_back(
            {QStringLiteral("Gain"), FixedOrExponentText(r.dblGainDb, 2), QStringLiteral("dB")});
        rows.push_back({QStringLiteral("Headroom"), FixedOrExponentText(r.dblHeadroom, 2),
                        r.blnGridLimited ? QStringLiteral("V peak (grid at 0 V)")
                                         : QStringLiteral("V peak (cut-off)")});
        if (r.blnDistortion) {
            rows.push_back({QStringLiteral("Input peak"), FixedOrExponentText(r.dblInputPeak, 4),
                            QStringLiteral("V")});
            rows.push_back(
                {QStringLiteral("THD"), FixedOrExponentText(r.dblThd, 3), QStringLiteral("%")});
            rows.push_back(
                {QStringLiteral("H2"), FixedOrExponentText(r.dblH2, 3), QStringLiteral("%")});
            rows.push_back(
                {QStringLiteral("H3"), FixedOrExponentText(r.dblH3, 3), QStringLiteral("%")});
        }
        if (!model->strCaution.empty())
            strMessages << QString::fromStdString(model->strCaution);
        const std::string strAgreement =
            StageAgreementNote(model->family,
                               {model->spice.kind, model->spice.params,
                                model->spice.blnTriodeConnected, model->covarianceLog},
                               r.dblVa, r.dblVg);
        if (!strAgreement.empty())
            strMessages << QString::fromStdString(strAgreement);
        if (!r.strNote.empty())
            strMessages << QString::fromStdString(r.strNote);
    }
    Show(strMessages);
    emit stageChanged();
}

void StagePanel::Show(const QStringList& strMessages)
{
    lblMessage->setText(strMessages.join(QLatin1Char('\n')));
    lblMessage->setVisible(!strMessages.isEmpty());
    grdStage->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            grdStage->setItem(r, c, new QTableWidgetItem(rows[size_t(r)].value(c)));
    cmdExportCircuit->setEnabled(result.blnOk);
}

OverlayLines StagePanel::Overlay() const
{
    OverlayLines lines;
    if (!result.blnOk)
        return lines;
    const StageLoadLines l = LoadLinesOf(circuit, result.dblVa, result.dblIa);
    lines.segments.push_back(
        {l.dc.dblVa0, l.dc.dblIa0, l.dc.dblVa1, l.dc.dblIa1, DcLineColor, LineStyle::Solid});
    lines.segments.push_back(
        {l.ac.dblVa0, l.ac.dblIa0, l.ac.dblVa1, l.ac.dblIa1, AcLineColor, LineStyle::Dash});
    lines.marks.push_back({l.dblVa, l.dblIa, PointColor});
    return lines;
}

bool StagePanel::ExportCircuit(const QString& strPath)
{
    if (!result.blnOk || !model) {
        lblMessage->setText(QStringLiteral("There is no stage solved to export."));
        lblMessage->setVisible(true);
        return false;
    }
    const std::string strDeck = StageDeckText(model->spice, tube, circuit, result);
    QString strError;
    const bool blnOk = WriteFileAtomically(strPath, QByteArray::fromStdString(strDeck), strError);
    lblMessage->setText(
        blnOk ? QStringLiteral("Test circuit written to %1.").arg(QDir::toNativeSeparators(strPath))
              : QStringLiteral("%1 could not be written: %2")
                    .arg(QDir::toNativeSeparators(strPath), strError));
    lblMessage->setVisible(true);
    return blnOk;
}

void StagePanel::AskAndExport()
{
    if (!result.blnOk || !model)
        return;
    const QString strPath =
        saveDialog(this, QString::fromStdString(SpiceName(model->spice.strName)) +
                             QStringLiteral("_stage.cir"));
    if (!strPath.isEmpty())
        ExportCircuit(strPath);
}
