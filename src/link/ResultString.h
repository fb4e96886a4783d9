#pragma once

#include "AppState.h"
#include "InstrumentScale.h"

#include <QString>
#include <array>

// The result string of the instrument (the scaling of its codes: InstrumentScale.h).

// Reads a result field as hexadecimal, digits in either case, from the left up to the first
// character that is not a hexadecimal digit (blanks, tabs and line feeds skipped); four digits
// are a 16-bit two's-complement number; no digits give 0.
double ReadHexField(const QString& strField);

// What one result string says, decoded in the current ranges given; no window, no table.
struct ResultReading {
    static constexpr int Fields = 8;
    QString strStatus;                       // its first two characters
    std::array<QString, Fields> strFields{}; // field k + 1 as received: cut short or empty
    std::array<double, Fields> dblCodes{};   // ReadHexField of each field
    // Fields 1-4: their sense voltages; 5 and 6: the anode and screen voltages; 7 and 8: the
    // readings referred to +5 V.
    std::array<double, Fields> dblVolts{};
    double dblIa = 0; // mA, fields 1 and 2
    double dblIs = 0; // mA, fields 3 and 4
    // Which current's sense reading sat at the converter's limit (and at its top), the ranges
    // it was read in, and whether the result held what the instrument never sends.
    RowSense sense;
};

// Decodes a result string, in the ranges given (high: "Ia > 20 mA", "Is > 5 mA" ticked).
// Accepts any text: shorter, longer, lower case, control characters.
ResultReading DecodeResult(const QString& strResultString, bool blnIaHigh, bool blnIsHigh);
