#include "BiasTestDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace
{

QLineEdit* NumberField(QWidget* parent, const QString& strName, const QString& strText)
{
    auto* edit = new QLineEdit(strText, parent);
    edit->setObjectName(strName);
    return edit;
}

// A typed number, or NaN: empty counts as dblEmpty.
double ReadNumber(const QLineEdit* edit, double dblEmpty)
{
    const QString str = edit->text().trimmed();
    if (str.isEmpty())
        return dblEmpty;
    bool blnOk = false;
    const double dbl = QLocale::c().toDouble(str, &blnOk);
    return blnOk && std::isfinite(dbl) ? dbl : std::nan("");
}

QString Fixed(double dbl, int intDecimals)
{
    return QString::number(dbl, 'f', intDecimals);
}

} // namespace

QString BiasResultLines(const BiasResult& r)
{
    QStringList lines;
    lines << QStringLiteral("Vg %1 V").arg(Fixed(r.dblVg, 2))
          << QStringLiteral("Ia %1 mA").arg(Fixed(r.dblIa, 2))
          << QStringLiteral("gm %1 mA/V").arg(Fixed(r.dblGm, 2));
    if (r.blnRaBound)
        lines << QString::fromUtf8("ra above %1 k\u03a9, \u00b5 above %2")
                     .arg(Fixed(r.dblRaMin, 1), Fixed(r.dblRaMin * r.dblGm, 1));
    else
        lines << QString::fromUtf8("ra %1 k\u03a9, \u00b5 %2")
                     .arg(Fixed(r.dblRa, 1), Fixed(r.dblMu, 1));
    lines << QStringLiteral("settled in %1 s").arg(Fixed(r.dblSettle, 0));
    if (r.blnQuantised)
        lines << QStringLiteral("(Ia as near the target as the grid converter's step allows)");
    return lines.join(QLatin1Char('\n'));
}

BiasTestDialog::BiasTestDialog(double dblVa, double dblVf, Runner run, Stopper stop,
                               QWidget* parent)
    : QDialog(parent), runner(std::move(run)), stopper(std::move(stop))
{
    setObjectName(QStringLiteral("dlgBiasTest"));
    setWindowTitle(QString::fromUtf8("Bias Test"));

    auto* form = new QFormLayout;
    txtVa = NumberField(this, QStringLiteral("txtBiasVa"), QLocale::c().toString(dblVa));
    txtIa = NumberField(this, QStringLiteral("txtBiasIa"), QString());
    txtVs = NumberField(this, QStringLiteral("txtBiasVs"), QString());
    txtVs->setPlaceholderText(QStringLiteral("none (triode)"));
    form->addRow(QStringLiteral("Va (V)"), txtVa);
    form->addRow(QStringLiteral("Ia (mA)"), txtIa);
    form->addRow(QStringLiteral("Vs (V)"), txtVs);
    auto* lblVf = new QLabel(
        QStringLiteral("%1 V, from the window's Vf field").arg(QLocale::c().toString(dblVf)), this);
    lblVf->setObjectName(QStringLiteral("lblBiasVf"));
    form->addRow(QStringLiteral("Vf"), lblVf);

    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblBiasProgress"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblBiasResult"));
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = lblResult->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblResult->setFont(big);
    lblResult->setMinimumWidth(lblResult->fontMetrics().horizontalAdvance(
        QString::fromUtf8("ra 99.9 k\u03a9, \u00b5 999.9  ")));

    cmdStart = new QPushButton(QStringLiteral("Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdBiasStart"));
    cmdStart->setDefault(true);
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdBiasStop"));
    cmdStop->setEnabled(false);
    auto* cmdClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdStop);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    connect(cmdStart, &QPushButton::clicked, this, [this] { StartTest(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { AskStop(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblProgress);
    layout->addWidget(lblResult);
    layout->addLayout(buttons);
}

void BiasTestDialog::StartTest()
{
    if (blnRunning)
        return;
    BiasSetup setup;
    setup.dblVa = ReadNumber(txtVa, std::nan(""));
    setup.dblIa = ReadNumber(txtIa, std::nan(""));
    setup.dblVs = ReadNumber(txtVs, 0);
    lblResult->clear();
    if (std::isnan(setup.dblVa) || std::isnan(setup.dblIa) || std::isnan(setup.dblVs)) {
        lblProgress->setText(QStringLiteral("Enter the target's Va and Ia (and Vs for a "
                                            "pentode) as numbers"));
        return;
    }
    blnRunning = true;
    cmdStart->setEnabled(false);
    cmdStop->setEnabled(true);
    lblProgress->setText(QStringLiteral("Regulating Vg\u2026"));
    BiasHandlers handlers;
    QPointer<BiasTestDialog> self(this);
    handlers.onReading = [self](const BiasTest& test, const BiasReading& reading) {
        if (self)
            self->ShowReading(test, reading);
    };
    handlers.onEnd = [self](const BiasStep& step) {
        if (self)
            self->Ended(step);
    };
    std::string strWhy;
    if (!runner(setup, handlers, strWhy)) {
        BiasStep refused;
        refused.kind = BiasStep::Kind::Failed;
        refused.strWhy = strWhy;
        Ended(refused);
    }
}

void BiasTestDialog::Ended(const BiasStep& step)
{
    blnRunning = false;
    cmdStart->setEnabled(true);
    cmdStop->setEnabled(false);
    ShowStep(step);
    if (blnCloseAsked) {
        blnCloseAsked = false;
        QDialog::reject();
    }
}

void BiasTestDialog::AskStop()
{
    if (blnRunning && stopper)
        stopper();
}

void BiasTestDialog::ShowReading(const BiasTest& test, const BiasReading& reading)
{
    const QString strIa = QStringLiteral("Ia %1 mA").arg(Fixed(reading.dblIa, 2));
    if (test.Settling())
        lblProgress->setText(QStringLiteral("%1: settling, %2 s left")
                                 .arg(strIa)
                                 .arg(std::ceil(test.SecondsLeft(reading.dblTime))));
    else
        lblProgress->setText(QStringLiteral("%1: regulating Vg\u2026").arg(strIa));
}

void BiasTestDialog::ShowStep(const BiasStep& step)
{
    if (step.kind == BiasStep::Kind::Done) {
        lblProgress->setText(
            QStringLiteral("Done, %1 point commands").arg(step.result.intCommands));
        lblResult->setText(BiasResultLines(step.result));
    } else {
        lblProgress->setText(QString::fromStdString(step.strWhy));
    }
}

void BiasTestDialog::reject()
{
    if (blnRunning) {
        // The test stops before its next command and sends the idle; the dialog closes then.
        blnCloseAsked = true;
        AskStop();
        return;
    }
    blnCloseAsked = false;
    QDialog::reject();
}

void BiasTestDialog::done(int intResult)
{
    if (blnRunning) {
        blnCloseAsked = true;
        AskStop();
        return;
    }
    QDialog::done(intResult);
}
