#include "ProtectionFields.h"

#include "NumberText.h"
#include "Protection.h"

namespace
{

struct FieldRange {
    double dblLow, dblHigh;
    bool blnEmptyOff; // a limit, off while empty
};

FieldRange RangeOf(ProtectionField field)
{
    using L = ProtectionLimits;
    switch (field) {
    case ProtectionField::PaMax:
        return {L::PaMaxLow, L::PaMaxHigh, true};
    case ProtectionField::IaMax:
        return {L::IaMaxLow, L::IaMaxHigh, true};
    case ProtectionField::Pg2Max:
        return {L::Pg2MaxLow, L::Pg2MaxHigh, true};
    case ProtectionField::SoftStart:
        return {L::SoftStartLow, L::SoftStartHigh, false};
    case ProtectionField::WarmUp:
        break;
    }
    return {L::WarmUpLow, L::WarmUpHigh, false};
}

} // namespace

QString ProtectionFieldName(ProtectionField field)
{
    switch (field) {
    case ProtectionField::PaMax:
        return QStringLiteral("Pa max");
    case ProtectionField::IaMax:
        return QStringLiteral("Ia max");
    case ProtectionField::Pg2Max:
        return QStringLiteral("Pg2 max");
    case ProtectionField::SoftStart:
        return QStringLiteral("Soft start");
    case ProtectionField::WarmUp:
        break;
    }
    return QStringLiteral("Warm-up");
}

QString ProtectionFieldUnit(ProtectionField field)
{
    switch (field) {
    case ProtectionField::PaMax:
    case ProtectionField::Pg2Max:
        return QStringLiteral("W");
    case ProtectionField::IaMax:
        return QStringLiteral("mA");
    default:
        return QStringLiteral("s");
    }
}

QString ProtectionRangeText(ProtectionField field, const QLocale& locale)
{
    const FieldRange range = RangeOf(field);
    return QStringLiteral("%1 to %2 %3")
        .arg(NumberText(range.dblLow, locale), NumberText(range.dblHigh, locale),
             ProtectionFieldUnit(field));
}

QString ProtectionLimitText(ProtectionField field, const QLocale& locale)
{
    const FieldRange range = RangeOf(field);
    QString strText = ProtectionRangeText(field, locale);
    if (range.blnEmptyOff)
        strText += QStringLiteral(", empty: off");
    return strText;
}

double ProtectionValue(const ProtectionState& protection, ProtectionField field)
{
    switch (field) {
    case ProtectionField::PaMax:
        return protection.dblPaMax;
    case ProtectionField::IaMax:
        return protection.dblIaMax;
    case ProtectionField::Pg2Max:
        return protection.dblPg2Max;
    case ProtectionField::SoftStart:
        return protection.dblSoftStart;
    case ProtectionField::WarmUp:
        break;
    }
    return protection.dblWarmUp;
}

void SetProtectionValue(ProtectionState& protection, ProtectionField field, double dblValue)
{
    switch (field) {
    case ProtectionField::PaMax:
        protection.dblPaMax = dblValue;
        break;
    case ProtectionField::IaMax:
        protection.dblIaMax = dblValue;
        break;
    case ProtectionField::Pg2Max:
        protection.dblPg2Max = dblValue;
        break;
    case ProtectionField::SoftStart:
        protection.dblSoftStart = dblValue;
        break;
    case ProtectionField::WarmUp:
        protection.dblWarmUp = dblValue;
        break;
    }
}

bool ProtectionValueInRange(ProtectionField field, double dblValue)
{
    const FieldRange range = RangeOf(field);
    return dblValue >= range.dblLow && dblValue <= range.dblHigh;
}

bool ProtectionValueAllowed(ProtectionField field, double dblValue)
{
    return dblValue == 0 || ProtectionValueInRange(field, dblValue);
}

std::optional<double> ReadProtectionValue(ProtectionField field, const QString& strText,
                                          QString& strError, const QLocale& locale)
{
    const FieldRange range = RangeOf(field);
    strError.clear();
    if (range.blnEmptyOff && strText.trimmed().isEmpty())
        return 0.0;
    const std::optional<double> dblValue = ReadNumber(strText, locale);
    // A limit is set with a value in its range or left empty; 0 would read as a limit of 0.
    if (dblValue && ProtectionValueInRange(field, *dblValue))
        return dblValue;
    strError = QStringLiteral("%1: a number from %2 is expected%3%4")
                   .arg(ProtectionFieldName(field), ProtectionRangeText(field, locale),
                        range.blnEmptyOff ? QStringLiteral(", or nothing for no limit") : QString(),
                        dblValue ? QString() : DecimalSeparatorNote(locale));
    return std::nullopt;
}

QString ProtectionValueText(ProtectionField field, double dblValue, const QLocale& locale)
{
    if (RangeOf(field).blnEmptyOff && dblValue == 0)
        return {};
    return NumberText(dblValue, locale);
}

std::optional<double> ReadProtectionOption(const ProtectionOption& option, const QString& strValue,
                                           QString& strError)
{
    const std::optional<double> dblValue = ReadNumber(strValue, QLocale::c());
    if (dblValue && ProtectionValueInRange(option.field, *dblValue))
        return dblValue;
    strError = QStringLiteral("%1 %2: a number from %3 is expected")
                   .arg(QLatin1String(option.strName), strValue,
                        ProtectionRangeText(option.field, QLocale::c()));
    return std::nullopt;
}

QString ProtectionOptionNeedsValue(const ProtectionOption& option)
{
    return QStringLiteral("%1 needs a value (%2)")
        .arg(QLatin1String(option.strName), ProtectionRangeText(option.field, QLocale::c()));
}
