#include "ClosePrompt.h"

#include <QMessageBox>
#include <QPushButton>

bool FilamentIsOn(const RunStatus& run)
{
    return run.intRunState != RunIdle || run.blnFilamentUnsure;
}

CloseAnswer AskCloseWithFilamentOn(QWidget* parent, bool blnUnsure)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvalo"),
                    blnUnsure ? QStringLiteral("The filament may be on: the command to switch it "
                                               "off failed. Switch it off before closing?")
                              : QStringLiteral("The filament is on. Switch it off before closing?"),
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
