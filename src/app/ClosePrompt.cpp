#include "ClosePrompt.h"

#include <QMessageBox>
#include <QPushButton>

bool FilamentIsOn(const RunStatus& run)
{
    return run.intRunState != RunIdle;
}

CloseAnswer AskCloseWithFilamentOn(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvalo"),
                    QStringLiteral("The filament is on. Switch it off before closing?"),
                    QMessageBox::NoButton, parent);
    QPushButton* btnOff =
        box.addButton(QStringLiteral("Switch Off and Close"), QMessageBox::AcceptRole);
    QPushButton* btnLeave =
        box.addButton(QStringLiteral("Leave On and Close"), QMessageBox::DestructiveRole);
    QPushButton* btnCancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(btnOff);
    box.setEscapeButton(btnCancel);
    box.exec();
    if (box.clickedButton() == btnOff)
        return CloseAnswer::SwitchOff;
    if (box.clickedButton() == btnLeave)
        return CloseAnswer::LeaveOn;
    return CloseAnswer::Cancel;
}
