#pragma once

#include "SenseRange.h"
#include "SetPointReadback.h"

// The instrument's scaling, as its converters and dividers fix it: volts to set-point codes,
// the voltage each code applies, the relay command of the ranges, and what the result's
// converter codes stand for (sense and electrode voltages, current steps). Plain numbers, no
// Qt: the link, the analysis side and the tools read the same figures.

// Volts to instrument codes (Int rounds toward minus infinity; no clamping to the instrument's
// span). A code beyond the 16-bit range, which the set-up limits never allow, is held at
// -32768 or 32767; a value that is not a number gives 0.
long long VaCode(double dblVa);
long long VsCode(double dblVs);
long long VgCode(double dblVg, bool blnRangeRelais);
long long VfCode(double dblVf);

// The grid range a run uses: the wide one as soon as one planned grid voltage lies below
// -15 V.
bool NeedsWideGridRange(double dblLowestVg);

// The voltage the instrument applies for a set-point: the value of its code, the code held
// within the 10-bit converter's 0..1023 as the instrument holds it.
double AppliedVa(double dblVa);
double AppliedVs(double dblVs);
double AppliedVg(double dblVg, bool blnRangeRelais);
double AppliedVf(double dblVf);
// The four as the analysis reads them, in the grid range given, and the current ranges' steps.
SetPointReadback AppliedReadback(bool blnRangeRelais);

// The filament voltage a filament code stands for (the inverse of VfCode, unclamped).
double FilamentVolts(long long intCode);

// The relay command's code, 48 to 55: + 1 the anode's high range, + 2 the screen's, + 4 the
// narrow grid range.
int RelaisCode(bool blnIaHigh, bool blnIsHigh, bool blnRangeRelais);

// What the result's converter codes stand for (SenseRange.h: the sense converters' span and
// the ranges' resistances): the sense voltage of fields 1-4, the anode and
// screen voltages of fields 5 and 6, the readings of fields 7 and 8 referred to +5 V through
// the divider dblTop : 2200.
double SenseVolts(double dblCode);
double ElectrodeVolts(double dblCode);
double ReferredVolts(double dblCode, double dblTop);

// The current of a sense difference (V) in mA, in the range given (high: "Ia > 20 mA",
// "Is > 5 mA" ticked).
double AnodeCurrentMa(double dblSenseVolts, bool blnIaHigh);
double ScreenCurrentMa(double dblSenseVolts, bool blnIsHigh);

// The current one converter code stands for, mA: the resolution of Ia and Is in their ranges.
double IaStepMa(bool blnIaHigh);
double IsStepMa(bool blnIsHigh);

// The largest anode current the instrument reads, mA: the high range's converter at its top.
double IaFullScaleMa();
