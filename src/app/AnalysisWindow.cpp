#include "AnalysisWindow.h"

#include "AnalysedFamily.h"

#include "CursorReadout.h"
#include "FamilyBuild.h"
#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "Matching.h"
#include "ModelFitPanel.h"
#include "NumberText.h"
#include "PlotView.h"
#include "PowerHyperbola.h"
#include "SmallSignal.h"
#include "StagePanel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace
{

const QStringList SourceNames = {QStringLiteral("Current measurement"),
                                 QStringLiteral("Stored curves"), QStringLiteral("Opened file")};

QString Volts(const char* strName, double dblValue)
{
    return QStringLiteral("%1 %2 V").arg(QLatin1String(strName),
                                         QString::fromStdString(FormatNumber(dblValue)));
}

void AddSmallSignal(std::vector<QStringList>& rows, const SmallSignal& s, bool blnEmission,
                    const QString& strOf)
{
    if (blnEmission) {
        rows.push_back({QStringLiteral("dIa/dVf") + strOf, FixedText(s.dblEmission, 3),
                        FixedText(s.dblSpreadEmission, 3), QStringLiteral("mA/V")});
        return;
    }
    rows.push_back({QStringLiteral("gm") + strOf, FixedText(s.dblGm, 3),
                    FixedText(s.dblSpreadGm, 3), QStringLiteral("mA/V")});
    // A value with its spread, or a bound ("> N") or "–" with the reason in the spread's place.
    const RaMu r = RaMuOf(s);
    const auto spread = [](const Told& t, int intDecimals) {
        return t.kind == Told::Kind::Value ? FixedText(t.dblSpread, intDecimals)
                                           : QString::fromStdString(t.strWhy);
    };
    rows.push_back({QStringLiteral("ra") + strOf, QString::fromStdString(ToldText(r.ra, 2)),
                    spread(r.ra, 2), QString::fromUtf8("k\u03a9")});
    rows.push_back({QString::fromUtf8("\u00b5") + strOf, QString::fromStdString(ToldText(r.mu, 1)),
                    spread(r.mu, 1), QString()});
}

void AddDifference(std::vector<QStringList>& rows, const QString& strName, const Difference& d)
{
    rows.push_back({strName + QStringLiteral(" RMS"), FixedText(d.dblRmsPercent, 2),
                    FixedText(d.dblRms, 3) + QStringLiteral(" mA"), QStringLiteral("%")});
    rows.push_back({strName + QStringLiteral(" largest"), FixedText(d.dblMaxPercent, 2),
                    FixedText(d.dblMax, 3) + QStringLiteral(" mA"), QStringLiteral("%")});
}

// The match at the point seen two ways, each saying where the other tube is read: at the
// reference's grid voltage (fixed bias: the currents differ) and at its current (self bias:
// the grid voltages differ).
void AddBiasViews(std::vector<QStringList>& rows, const Comparison& c)
{
    const bool blnEmission = c.reference.blnEmission;
    const QString strFixed =
        blnEmission ? QStringLiteral(", same voltages") : QStringLiteral(", fixed bias");
    const QString strAtVg = QStringLiteral("at ") + (blnEmission ? Volts("Vf", c.reference.dblVf)
                                                                 : Volts("Vg", c.reference.dblVg));
    rows.push_back({QString::fromUtf8("\u0394Ia") + strFixed, FixedText(c.dblIaPercent, 2), strAtVg,
                    QStringLiteral("%")});
    rows.push_back({QString::fromUtf8(blnEmission ? "\u0394dIa/dVf" : "\u0394gm") + strFixed,
                    FixedText(c.dblGmPercent, 2), strAtVg, QStringLiteral("%")});
    if (blnEmission)
        return;
    if (!c.blnSelfBias) {
        rows.push_back({QStringLiteral("Self bias"), QString::fromStdString(c.strSelfBias),
                        QString(), QString()});
        return;
    }
    const QString strAtI = QStringLiteral("at Ia %1 mA").arg(FixedText(c.reference.anode.dblI, 3));
    rows.push_back({QString::fromUtf8("\u0394Vg, self bias"), FixedText(c.dblVgDifference, 3),
                    strAtI, QStringLiteral("V")});
    rows.push_back({QString::fromUtf8("\u0394gm, self bias"), FixedText(c.dblGmPercentAtCurrent, 2),
                    strAtI, QStringLiteral("%")});
}

} // namespace

AnalysisWindow::AnalysisWindow(const AppState& state, std::optional<CurveFamily> file,
                               PlotView* plotView, AppSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), st(state), opened(std::move(file)), plot(plotView),
      placement(settings, QStringLiteral("analysis"))
{
    setWindowTitle(QStringLiteral("Curve Analysis"));
    setObjectName(QStringLiteral("frmAnalysis"));

    cboSource = new QComboBox(this);
    cboSource->setObjectName(QStringLiteral("cboSource"));
    cboSource->addItems(SourceNames);
    cboReference = new QComboBox(this);
    cboReference->setObjectName(QStringLiteral("cboReference"));
    cboReference->addItem(QStringLiteral("None"));
    cboReference->addItems(SourceNames);

    auto field = [this](const char* strName, const QString& strTip) {
        auto* txt = new QLineEdit(this);
        txt->setObjectName(QLatin1String(strName));
        txt->setToolTip(strTip);
        connect(txt, &QLineEdit::textChanged, this, &AnalysisWindow::Refresh);
        return txt;
    };
    txtVa = field("txtVa", QStringLiteral("Anode voltage, V"));
    txtVg = field("txtVg", QStringLiteral("Control grid voltage, V"));
    txtIa = field("txtIa", QStringLiteral("Anode current, mA"));
    txtVf = field("txtVf", QStringLiteral("Filament voltage, V (Ia(Vf) families)"));
    txtTolerance = field("txtTolerance", QStringLiteral("Tolerance of the match, %"));
    {
        const QSignalBlocker quiet(txtTolerance);
        txtTolerance->setText(QStringLiteral("5"));
    }

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    grdResults = new QTableWidget(0, 4, this);
    grdResults->setObjectName(QStringLiteral("grdResults"));
    grdResults->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Value"), QStringLiteral("Spread"), QStringLiteral("Unit")});
    grdResults->verticalHeader()->hide();
    grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResults->horizontalHeader()->setStretchLastSection(true);
    auto* cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    connect(cmdCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ResultsText()); });

    pnlModel = new ModelFitPanel([this] { return Family(cboSource->currentIndex()); }, this);
    pnlModel->setObjectName(QStringLiteral("pnlModel"));
    pnlModel->UseSettings(settings);
    connect(pnlModel, &ModelFitPanel::modelChanged, this, &AnalysisWindow::overlayChanged);
    pnlStage = new StagePanel(
        [this]() -> std::optional<StagePanel::Model> {
            const std::optional<SpiceModelInfo> info = pnlModel->SpiceInfo();
            if (!info || !pnlModel->FittedFamily())
                return std::nullopt;
            const bool blnFitted = info->blnFitted;
            return StagePanel::Model{
                *info, *pnlModel->FittedFamily(),
                blnFitted ? ImplausibleFitNote(pnlModel->Result()) : std::string(),
                blnFitted ? pnlModel->Result().covarianceLog : std::vector<double>()};
        },
        this);
    pnlStage->setObjectName(QStringLiteral("pnlStage"));
    pnlStage->UseSettings(settings);
    connect(pnlModel, &ModelFitPanel::modelChanged, pnlStage, &StagePanel::Solve);
    connect(pnlStage, &StagePanel::stageChanged, this, [this] {
        if (isVisible() && tabModel->currentWidget() == pnlStage)
            emit overlayChanged();
    });
    tabModel = new QTabWidget(this);
    tabModel->setObjectName(QStringLiteral("tabModel"));
    tabModel->addTab(pnlModel, QStringLiteral("Tube model"));
    tabModel->addTab(pnlStage, QStringLiteral("Stage"));
    connect(tabModel, &QTabWidget::currentChanged, this, [this] {
        if (!pnlStage->Overlay().Empty())
            emit overlayChanged();
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Source"), cboSource);
    form->addRow(QStringLiteral("Match against"), cboReference);
    auto* point = new QHBoxLayout;
    for (auto [strName, txt] : {std::pair{"Va", txtVa}, std::pair{"Vg", txtVg},
                                std::pair{"Ia", txtIa}, std::pair{"Vf", txtVf}}) {
        point->addWidget(new QLabel(QLatin1String(strName), this));
        point->addWidget(txt);
    }
    form->addRow(QStringLiteral("Operating point"), point);
    form->addRow(QStringLiteral("Tolerance (%)"), txtTolerance);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Two of Va, Vg and Ia fix the point; a click on "
                                                "the plot sets the swept voltage and Ia."),
                                 this));
    layout->addWidget(lblMessage);
    layout->addWidget(grdResults, 1);
    layout->addWidget(cmdCopy, 0, Qt::AlignRight);
    layout->addWidget(tabModel);
    resize(460, 700);

    connect(cboSource, &QComboBox::currentIndexChanged, this, &AnalysisWindow::Refresh);
    connect(cboReference, &QComboBox::currentIndexChanged, this, &AnalysisWindow::Refresh);
    if (plot)
        connect(plot, &PlotView::pointClicked, this, [this](QPointF pt) {
            if (isVisible())
                SetPointFromPlot(pt);
        });
    tmrFollow.setSingleShot(true);
    tmrFollow.setInterval(RefreshMs);
    connect(&tmrFollow, &QTimer::timeout, this, &AnalysisWindow::Refresh);
}

std::optional<CurveFamily> AnalysisWindow::Family(int intSource) const
{
    switch (intSource) {
    case 0:
        return FamilyAsSaved(st.tables.dblMatrix, &st.tables.rowSense, st.setup.intMeasType,
                             "current");
    case 1: {
        // Another tool's file opened into the stored table: that file's family, at its own
        // voltages and with every point, rather than the table cut to this instrument's.
        if (opened && IsForeign(*opened) &&
            MatrixFromFamily(*opened) == st.tables.dblMatrixStored) {
            CurveFamily f = *opened;
            UseAppliedVoltages(f);
            return f;
        }
        // The stored table holds no type of its own: the current type's electrodes unless its
        // values show others (a file of another type opened into it).
        CurveFamily f =
            FamilyAsSaved(st.tables.dblMatrixStored, nullptr, st.setup.intMeasType, "stored");
        std::string strIgnored;
        CurveFamily inferred = f;
        if (InferElectrodes(inferred, strIgnored))
            return inferred;
        return f;
    }
    case 2: {
        if (!opened)
            return std::nullopt;
        CurveFamily f = *opened;
        UseAppliedVoltages(f);
        return f;
    }
    default:
        return std::nullopt;
    }
}

AnalysisWindow::~AnalysisWindow()
{
    if (isVisible())
        placement.Keep(this);
}

void AnalysisWindow::SetOpened(std::optional<CurveFamily> family)
{
    opened = std::move(family);
    TablesChanged();
}

void AnalysisWindow::TablesChanged()
{
    // A run changes the tables at every point: the first change starts the wait, the rest
    // within it are read by the same refresh.
    if (isVisible() && !tmrFollow.isActive())
        tmrFollow.start();
}

void AnalysisWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        placement.Place(this, plot);
    QWidget::showEvent(event);
    Refresh();
    if (pnlModel->ModelShown() || !StageOverlay().Empty())
        emit overlayChanged();
}

std::vector<OverlayCurve> AnalysisWindow::ModelOverlay() const
{
    return isVisible() ? pnlModel->Overlay() : std::vector<OverlayCurve>{};
}

void AnalysisWindow::ShowStagePage()
{
    tabModel->setCurrentWidget(pnlStage);
}

OverlayLines AnalysisWindow::StageOverlay() const
{
    if (!isVisible() || tabModel->currentWidget() != pnlStage || !PlotsAnodeVoltage(st.axes))
        return {};
    return pnlStage->Overlay();
}

void AnalysisWindow::hideEvent(QHideEvent* event)
{
    tmrFollow.stop();
    if (!event->spontaneous())
        placement.Keep(this);
    QWidget::hideEvent(event);
    if (pnlModel->ModelShown() || tabModel->currentWidget() == pnlStage)
        emit overlayChanged();
}

void AnalysisWindow::SetPointFromPlot(QPointF pt)
{
    if (!plot)
        return;
    const std::optional<QPointF> value = PlotValueAt(st.axes, pt, plot->size());
    const std::optional<CurveFamily> f = Family(cboSource->currentIndex());
    if (!value || !f)
        return;
    const QString strX = NumberText(std::round(value->x() * 100) / 100);
    const QString strY = NumberText(std::round(value->y() * 1000) / 1000);
    const QSignalBlocker a(txtVa), g(txtVg), i(txtIa), v(txtVf);
    txtVa->clear();
    txtVg->clear();
    txtVf->clear();
    switch (f->swept) {
    case Electrode::Vg:
        txtVg->setText(strX);
        break;
    case Electrode::Vf:
        txtVf->setText(strX);
        break;
    default:
        txtVa->setText(strX);
        break;
    }
    txtIa->setText(strY);
    Refresh();
}

void AnalysisWindow::Refresh()
{
    tmrFollow.stop();
    rows.clear();
    pointRead.reset();
    QStringList strMessages;
    const std::optional<CurveFamily> family = Family(cboSource->currentIndex());
    if (!family) {
        strMessages << QStringLiteral("No data file has been opened");
    } else {
        rows.push_back({QStringLiteral("Source"), cboSource->currentText(),
                        QString::fromStdString(FamilyKind(*family)),
                        QStringLiteral("%1 curves, %2 points")
                            .arg(family->curves.size())
                            .arg(PointCount(*family))});

        // The operating point from the fields that hold a value.
        OperatingPoint point;
        bool blnAny = false;
        bool blnFieldsGood = true;
        for (auto [strName, txt, slot] :
             {std::tuple{"Va", txtVa, &point.dblVa}, std::tuple{"Vg", txtVg, &point.dblVg},
              std::tuple{"Ia", txtIa, &point.dblIa}, std::tuple{"Vf", txtVf, &point.dblVf}}) {
            if (txt->text().trimmed().isEmpty())
                continue;
            const std::optional<double> dblValue = ReadNumber(txt->text());
            if (!dblValue) {
                strMessages
                    << QStringLiteral("%1: a number is expected").arg(QLatin1String(strName)) +
                           DecimalSeparatorNote();
                blnFieldsGood = false;
                continue;
            }
            *slot = dblValue;
            blnAny = true;
        }
        const std::optional<double> dblTolerance = ReadNumber(txtTolerance->text());
        if (!dblTolerance || *dblTolerance <= 0) {
            strMessages << QStringLiteral("Tolerance: a percentage above 0 is expected");
            blnFieldsGood = false;
        }

        bool blnPointRead = false;
        if (blnFieldsGood && blnAny) {
            const Parameters p = ParametersAt(*family, point);
            blnPointRead = p.strError.empty();
            if (!blnPointRead) {
                strMessages << QString::fromStdString(p.strError);
            } else {
                pointRead = p;
                rows.push_back(
                    {QStringLiteral("Operating point"), Volts("Va", p.dblVa), Volts("Vg", p.dblVg),
                     QStringLiteral("Ia %1 mA%2")
                         .arg(FixedText(p.anode.dblI, 3),
                              p.blnInterpolated ? QStringLiteral(" (interpolated)") : QString())});
                rows.push_back({QString(), Volts("Vs", p.dblVs), Volts("Vf", p.dblVf), QString()});
                AddSmallSignal(rows, p.anode, p.blnEmission, QString());
                if (p.blnCathode) {
                    rows.push_back({QStringLiteral("Ia+Is"), FixedText(p.cathode.dblI, 3),
                                    FixedText(p.cathode.dblSpreadI, 3), QStringLiteral("mA")});
                    AddSmallSignal(rows, p.cathode, p.blnEmission, QStringLiteral(" (Ia+Is)"));
                }
            }
        }

        const int intReference = cboReference->currentIndex() - 1;
        if (blnFieldsGood && intReference >= 0) {
            const std::optional<CurveFamily> reference = Family(intReference);
            if (!reference) {
                strMessages << QStringLiteral("No data file has been opened to match against");
            } else {
                // A point refused above is not repeated: the curves are compared without it.
                const Comparison c = CompareFamilies(
                    *reference, *family,
                    blnPointRead ? std::optional<OperatingPoint>(point) : std::nullopt,
                    *dblTolerance);
                if (!c.strError.empty()) {
                    strMessages << QString::fromStdString(c.strError);
                } else {
                    rows.push_back({QStringLiteral("Match against"), cboReference->currentText(),
                                    QStringLiteral("%1 points compared").arg(c.ia.intPoints),
                                    QString()});
                    AddDifference(rows, QStringLiteral("Ia"), c.ia);
                    if (c.blnScreen)
                        AddDifference(rows, QStringLiteral("Is"), c.is);
                    for (const CurveComparison& cc : c.curves)
                        rows.push_back({QStringLiteral("Curve %1")
                                            .arg(Volts(ElectrodeName(family->stepped), cc.dblStep)),
                                        FixedText(cc.ia.dblRmsPercent, 2),
                                        FixedText(cc.ia.dblMaxPercent, 2),
                                        QStringLiteral("% RMS, largest")});
                    if (c.blnPoint)
                        AddBiasViews(rows, c);
                    rows.push_back({QStringLiteral("Verdict"), QString::fromStdString(c.strVerdict),
                                    QString(), QString()});
                }
            }
        }
    }

    pnlModel->SetOperatingPoint(pointRead && !pointRead->blnEmission
                                    ? std::optional(std::pair(pointRead->dblVa, pointRead->dblVg))
                                    : std::nullopt);
    lblMessage->setText(strMessages.join(QLatin1Char('\n')));
    lblMessage->setVisible(!strMessages.isEmpty());
    grdResults->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 4; ++c) {
            const QString strCell = c < rows[r].size() ? rows[r][c] : QString();
            QTableWidgetItem* item = grdResults->item(r, c);
            if (!item)
                grdResults->setItem(r, c, new QTableWidgetItem(strCell));
            else if (item->text() != strCell)
                item->setText(strCell);
        }
}

QString AnalysisWindow::ResultsText() const
{
    QString s;
    for (const QStringList& row : rows)
        s += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    if (!Message().isEmpty())
        s += Message() + QLatin1Char('\n');
    return s;
}

QString AnalysisWindow::Message() const
{
    return lblMessage->text();
}
