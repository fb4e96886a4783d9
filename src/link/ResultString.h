#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QString>

// Reads a result field as hexadecimal, digits in either case, from the left up to the first
// character that is not a hexadecimal digit (blanks, tabs and line feeds skipped); four digits
// are a 16-bit two's-complement number; no digits give 0.
double ReadHexField(const QString& strField);

// The current one converter code stands for, mA: the resolution of Ia and Is in their
// ranges (high: "Ia > 20 mA", "Is > 5 mA" ticked).
double IaStepMa(bool blnIaHigh);
double IsStepMa(bool blnIsHigh);

// The largest anode current the instrument reads, mA: the high range's converter at its top.
double IaFullScaleMa();

// Decodes a result string into Ia and Is of row i, in the ranges the range boxes in meas give,
// and shows every field in the result block. Also records in rowSense[i] which current had a sense
// reading at the converter's limit (and at its top), the ranges it was read in, and whether the
// result held what the instrument never sends. Accepts any text: shorter, longer, lower case,
// control characters.
void DeComposeString(const MeasOptions& meas, TableState& tables, MainView& view, int i,
                     const QString& strResultString);
