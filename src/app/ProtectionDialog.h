#pragma once

#include "AppState.h"
#include "ProtectionFields.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// "Protection…": what protects the tube during a run. Pa max, Ia max, soft start and warm-up
// as numbers, each with its range beside it (an empty limit is off), auto-range and the safe
// idle as boxes. OK takes the values over only when every number is within its range;
// otherwise a warning names the field and its range, and the dialog stays open at that field.
class ProtectionDialog : public QDialog
{
    Q_OBJECT
public:
    ProtectionDialog(const ProtectionState& protection, QWidget* parent = nullptr);

    // The settings as the dialog holds them; valid once it was accepted.
    const ProtectionState& Protection() const { return result; }
    QLineEdit* Field(ProtectionField field) const { return txtFields[Index(field)]; }
    QCheckBox* AutoRangeBox() const { return chkAutoRange; }
    QCheckBox* SafeIdleBox() const { return chkSafeIdle; }

    void accept() override;

private:
    static size_t Index(ProtectionField field) { return static_cast<size_t>(field); }

    ProtectionState result;
    std::array<QLineEdit*, 5> txtFields{};
    QCheckBox* chkAutoRange = nullptr;
    QCheckBox* chkSafeIdle = nullptr;
};
