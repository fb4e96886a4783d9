#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// A double in its shortest decimal form: a minus sign for negative values, no leading blank,
// no trailing zeros, no decimal point for whole values, at most 15 significant digits, never
// an exponent, the locale's decimal separator (400, -60, 0.5, 6.3; 0,5 under a German locale).
QString NumberText(double dblValue, const QLocale& locale = QLocale());

// A whole number as plain decimal digits with a minus sign when negative.
QString IntText(long long intValue);

// Fixed counts of decimals, each with its own rule (the std::string forms in FixedDecimals.h):
// FormatFixed's text, never "-0.0", "-" for a value that is not finite ("2.50", "-");
QString FixedText(double dblValue, int intDecimals);
// FixedText below a million, six significant digits with an exponent from a million on, so
// that a table stays narrow ("12.50", "2.5e+06");
QString FixedOrExponentText(double dblValue, int intDecimals);
// QString::number's 'f' as it is, "-0.000", "nan" and "inf" included.
QString QtFixedText(double dblValue, int intDecimals);

// Reads a number as the user types it: optional sign, digits, the locale's decimal separator,
// optional exponent, blanks around it. Nothing for empty text, text that is not a number, a
// group separator, and values that are not finite ("nan", "inf", "1e999").
std::optional<double> ReadNumber(const QString& strText, const QLocale& locale = QLocale());

// A number as the model's fields take it, more leniently than ReadNumber: the locale's reading
// with its group separators, or else the C locale's, so that a decimal point is read under any
// locale ("6.3" and "6,3" under a German one). Nothing for text that is neither or not finite.
std::optional<double> ReadNumberOrCLocale(const QString& strText,
                                          const QLocale& locale = QLocale());

// The warning for a field whose text cannot be taken over, with the field's limits and, for a
// field that takes decimals, the separator that ReadNumber expects under the locale:
// "Nintervals: a number from 1 to 50 is expected" (blnWhole),
// "Vf: a number from 0 to 19 is expected (decimal separator ',')".
QString NumberExpectedWarning(const QString& strField, double dblLow, double dblHigh, bool blnWhole,
                              const QLocale& locale = QLocale());

// " (decimal separator ',')": what every warning about a number that was not read adds, so
// that "6.3" refused under a German locale says why.
QString DecimalSeparatorNote(const QLocale& locale = QLocale());
