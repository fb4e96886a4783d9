#pragma once

#include "AppState.h"

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// The five numbers of the tube protection as the user types them, in the Protection… dialog
// and on the command line: their names, units and ranges, read and refused in one place.
enum class ProtectionField { PaMax, IaMax, SoftStart, WarmUp, Pg2Max };

// "Pa max", "Ia max", "Soft start", "Warm-up", "Pg2 max".
QString ProtectionFieldName(ProtectionField field);
// "W", "mA", "s".
QString ProtectionFieldUnit(ProtectionField field);
// "0.1 to 1000 W".
QString ProtectionRangeText(ProtectionField field, const QLocale& locale = QLocale());
// "0.1 to 1000 W" (and ", empty: off" where the field may be left empty).
QString ProtectionLimitText(ProtectionField field, const QLocale& locale = QLocale());

// The field's value as set in the state, and setting it.
double ProtectionValue(const ProtectionState& protection, ProtectionField field);
void SetProtectionValue(ProtectionState& protection, ProtectionField field, double dblValue);

// Whether the value lies in the field's range (0 is in it for the soft start and the warm-up).
bool ProtectionValueInRange(ProtectionField field, double dblValue);
// The same, with 0 (off) allowed for every field: a value that may be kept.
bool ProtectionValueAllowed(ProtectionField field, double dblValue);

// Reads the text typed for the field: empty text is 0 (off) for the limits; a number
// outside the range or not a number gives nothing and strError names the field and its range.
std::optional<double> ReadProtectionValue(ProtectionField field, const QString& strText,
                                          QString& strError, const QLocale& locale = QLocale());

// The text the dialog shows for a value: empty for an unset limit.
QString ProtectionValueText(ProtectionField field, double dblValue,
                            const QLocale& locale = QLocale());

// The protection as a command line gives it, in the window's and orvalo-measure's alike:
// "--pa-max W", "--pg2-max W", "--ia-max MA", "--soft-start S", "--warm-up S" (a number with a
// point, in the field's range), "--auto-range" and "--no-safe-idle".
struct ProtectionOption {
    const char* strName; // "--pa-max"
    ProtectionField field;
};
inline constexpr std::array<ProtectionOption, 5> ProtectionOptions{{
    {"--pa-max", ProtectionField::PaMax},
    {"--pg2-max", ProtectionField::Pg2Max},
    {"--ia-max", ProtectionField::IaMax},
    {"--soft-start", ProtectionField::SoftStart},
    {"--warm-up", ProtectionField::WarmUp},
}};

// The value given with option's name: the number, or nothing with the error line
// ("--pa-max 0: a number from 0.1 to 1000 W is expected").
std::optional<double> ReadProtectionOption(const ProtectionOption& option, const QString& strValue,
                                           QString& strError);
// "--pa-max needs a value (0.1 to 1000 W)".
QString ProtectionOptionNeedsValue(const ProtectionOption& option);
