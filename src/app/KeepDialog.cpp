/*
 * Asks what to keep in the library and under which type, label and note. The constructor fills the
 * controls from the remembered values and ties the Keep button to the type field; after the dialog
 * is accepted, the caller reads the answers through the accessors, which take them straight from
 * the controls.
 */
#include "KeepDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

KeepDialog::KeepDialog(const KeepMemory& memory, const QString& strRun, const QString& strFile,
                       bool blnFileFirst, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Keep in Library"));
    auto* form = new QFormLayout(this);
    cboWhat = new QComboBox(this);
    cboWhat->setObjectName(QStringLiteral("cboKeepWhat"));
    // The item's data tells the file (true) from the run (false); KeepsFile reads it, so it holds
    // whichever entries are present.
    if (!strRun.isEmpty())
        cboWhat->addItem(strRun, false);
    if (!strFile.isEmpty())
        cboWhat->addItem(strFile, true);
    // The file is added last, so its index is count - 1: 1 beside a run, 0 alone.
    cboWhat->setCurrentIndex(blnFileFirst && !strFile.isEmpty() ? cboWhat->count() - 1 : 0);
    cboWhat->setEnabled(cboWhat->count() > 1);
    form->addRow(QStringLiteral("&Keep:"), cboWhat);
    txtType = new QLineEdit(memory.strType, this);
    txtType->setObjectName(QStringLiteral("txtKeepType"));
    txtType->setPlaceholderText(QStringLiteral("e.g. EL34"));
    form->addRow(QStringLiteral("Tube &type:"), txtType);
    txtLabel = new QLineEdit(memory.strLabel, this);
    txtLabel->setObjectName(QStringLiteral("txtKeepLabel"));
    txtLabel->setPlaceholderText(QStringLiteral("serial or number, e.g. EL34-07"));
    form->addRow(QStringLiteral("&Label:"), txtLabel);
    txtNote = new QPlainTextEdit(this);
    txtNote->setObjectName(QStringLiteral("txtKeepNote"));
    txtNote->setTabChangesFocus(true);
    txtNote->setFixedHeight(txtType->sizeHint().height() * 3);
    form->addRow(QStringLiteral("&Note:"), txtNote);
    chkEvery = new QCheckBox(QStringLiteral("Keep &every finished run"), this);
    chkEvery->setObjectName(QStringLiteral("chkKeepEvery"));
    chkEvery->setChecked(memory.blnEveryRun);
    form->addRow(chkEvery);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Keep"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Type() trims, so a type of spaces alone leaves Keep disabled.
    const auto typeGiven = [this, ok] { ok->setEnabled(!Type().isEmpty()); };
    connect(txtType, &QLineEdit::textChanged, this, typeGiven);
    // The remembered type was set before the connection, so the button's first state has to be
    // worked out here.
    typeGiven();
    (memory.strType.isEmpty() ? txtType : txtLabel)->setFocus();
}

QString KeepDialog::Type() const
{
    return txtType->text().trimmed();
}

QString KeepDialog::Label() const
{
    return txtLabel->text().trimmed();
}

QString KeepDialog::Note() const
{
    return txtNote->toPlainText().trimmed();
}

bool KeepDialog::EveryRun() const
{
    return chkEvery->isChecked();
}

// With no entry in the list the data is invalid and the answer is false.
bool KeepDialog::KeepsFile() const
{
    return cboWhat->currentData().toBool();
}
