#include "ProtectionDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace
{
const ProtectionField Numbers[] = {ProtectionField::PaMax, ProtectionField::Pg2Max,
                                   ProtectionField::IaMax, ProtectionField::SoftStart,
                                   ProtectionField::WarmUp};

// What each number does, as its tooltip.
QString FieldHelp(ProtectionField field)
{
    switch (field) {
    case ProtectionField::PaMax:
        return QStringLiteral("A point whose Va \u00d7 Ia + Vs \u00d7 Is exceeds this ends its "
                              "curve: the rest of it is not measured. Drawn as a dashed "
                              "hyperbola on Ia(Va) plots.");
    case ProtectionField::IaMax:
        return QStringLiteral("A point whose anode current exceeds this ends its curve.");
    case ProtectionField::Pg2Max:
        return QStringLiteral("A point whose screen-grid dissipation Vs \u00d7 Is exceeds this "
                              "ends its curve.");
    case ProtectionField::SoftStart:
        return QStringLiteral("The filament voltage rises from about 70 % over this time, at "
                              "most a second between steps, before it is switched on fully.");
    case ProtectionField::WarmUp:
        break;
    }
    return QStringLiteral("The first point of a run waits until the filament has been on this "
                          "long.");
}
} // namespace

ProtectionDialog::ProtectionDialog(const ProtectionState& protection, QWidget* parent)
    : QDialog(parent), result(protection)
{
    setObjectName(QStringLiteral("dlgProtection"));
    setWindowTitle(QStringLiteral("Protection"));
    auto* form = new QFormLayout;
    for (ProtectionField field : Numbers) {
        auto* txt = new QLineEdit(ProtectionValueText(field, ProtectionValue(protection, field)));
        txt->setObjectName(QStringLiteral("txt") +
                           ProtectionFieldName(field).remove(' ').remove('-'));
        txt->setToolTip(FieldHelp(field));
        auto* lblRange = new QLabel(ProtectionLimitText(field));
        auto* row = new QHBoxLayout;
        row->addWidget(txt);
        row->addWidget(lblRange);
        auto* lblName =
            new QLabel(QStringLiteral("&%1 (%2):")
                           .arg(ProtectionFieldName(field), ProtectionFieldUnit(field)));
        lblName->setBuddy(txt);
        form->addRow(lblName, row);
        txtFields[Index(field)] = txt;
    }
    chkAutoRange = new QCheckBox(QStringLiteral("&Auto-range: a reading at the top of a low "
                                                "current range measures the point again on the "
                                                "high range"));
    chkAutoRange->setChecked(protection.blnAutoRange);
    chkSafeIdle = new QCheckBox(QStringLiteral("&Safe idle: every run ends with Va = Vs = 0 V and "
                                               "Vg = 0 V, the filament left on"));
    chkSafeIdle->setChecked(protection.blnSafeIdle);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkAutoRange);
    layout->addWidget(chkSafeIdle);
    layout->addWidget(buttons);
}

void ProtectionDialog::accept()
{
    ProtectionState taken = result;
    for (ProtectionField field : Numbers) {
        QString strError;
        const std::optional<double> dblValue =
            ReadProtectionValue(field, Field(field)->text(), strError);
        if (!dblValue) {
            QMessageBox::warning(this, QStringLiteral("Orvalo"), strError);
            Field(field)->setFocus(Qt::OtherFocusReason);
            Field(field)->selectAll();
            return;
        }
        SetProtectionValue(taken, field, *dblValue);
    }
    taken.blnAutoRange = chkAutoRange->isChecked();
    taken.blnSafeIdle = chkSafeIdle->isChecked();
    result = taken;
    QDialog::accept();
}
