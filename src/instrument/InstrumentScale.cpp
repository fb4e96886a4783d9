#include "InstrumentScale.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace
{

// Int of the value as a 16-bit code. Within the set-up limits every code lies far inside
// -32768..32767; a value beyond (or not a number) is held at the nearest end rather than
// wrapped into a code of the other sign.
long long CodeOf(double dblValue)
{
    if (std::isnan(dblValue))
        return 0;
    const double dblCode = Int(dblValue);
    if (dblCode < -32768.0)
        return -32768;
    if (dblCode > 32767.0)
        return 32767;
    return static_cast<long long>(dblCode);
}

// Code factor of the anode and screen voltages: 1024 codes per 5 V at the converter behind
// the 553000 : 6810 divider.
double AnodeFactor()
{
    return (6810.0 / 559810.0) * (1024.0 / 5.0);
}

// The grid's code: dblGain * Vg + dblOffset, R the range's resistance.
double GridResistance(bool blnRangeRelais)
{
    return blnRangeRelais ? 14601.0 : 3920.0;
}

double GridGain(bool blnRangeRelais)
{
    const double R = GridResistance(blnRangeRelais);
    return (1024.0 / 5.0 * 1210.0) / (R + 1210.0);
}

double GridOffset(bool blnRangeRelais)
{
    const double R = GridResistance(blnRangeRelais);
    return R * 1024.0 / (R + 1210.0);
}

// Filament code per volt squared.
constexpr double FilamentFactor = 1024.0 / 380.25;

// A code as the 10-bit converter takes it.
double ConverterCode(long long intCode)
{
    return static_cast<double>(std::clamp(intCode, 0LL, 1023LL));
}

double AppliedVgNarrow(double dblVg)
{
    return AppliedVg(dblVg, false);
}

double AppliedVgWide(double dblVg)
{
    return AppliedVg(dblVg, true);
}

// Sense resistances of the current ranges, ohms.
double AnodeSense(bool blnIaHigh)
{
    return AnodeSenseOhms[blnIaHigh ? 1 : 0];
}

double ScreenSense(bool blnIsHigh)
{
    return ScreenSenseOhms[blnIsHigh ? 1 : 0];
}

// Relay bits added to the relay command base 0x30.
constexpr int RelaisBase = 48;
constexpr int RelaisIaHigh = 1;
constexpr int RelaisIsHigh = 2;
constexpr int RelaisGridNarrow = 4;

} // namespace

long long VaCode(double dblVa)
{
    return CodeOf(AnodeFactor() * dblVa);
}

long long VsCode(double dblVs)
{
    return CodeOf(AnodeFactor() * dblVs);
}

long long VgCode(double dblVg, bool blnRangeRelais)
{
    const double dblScaled = GridGain(blnRangeRelais) * dblVg; // rounded before the offset
    return CodeOf(dblScaled + GridOffset(blnRangeRelais));
}

long long VfCode(double dblVf)
{
    return CodeOf(dblVf * dblVf * FilamentFactor);
}

bool NeedsWideGridRange(double dblLowestVg)
{
    return dblLowestVg < -15.0;
}

double AppliedVa(double dblVa)
{
    return ConverterCode(VaCode(dblVa)) / AnodeFactor();
}

double AppliedVs(double dblVs)
{
    return ConverterCode(VsCode(dblVs)) / AnodeFactor();
}

double AppliedVg(double dblVg, bool blnRangeRelais)
{
    return (ConverterCode(VgCode(dblVg, blnRangeRelais)) - GridOffset(blnRangeRelais)) /
           GridGain(blnRangeRelais);
}

double AppliedVf(double dblVf)
{
    return std::sqrt(ConverterCode(VfCode(dblVf)) / FilamentFactor);
}

SetPointReadback AppliedReadback(bool blnRangeRelais)
{
    SetPointReadback r;
    r.va = &AppliedVa;
    r.vs = &AppliedVs;
    r.vg = blnRangeRelais ? &AppliedVgWide : &AppliedVgNarrow;
    r.vf = &AppliedVf;
    r.dblIaSteps[0] = IaStepMa(false);
    r.dblIaSteps[1] = IaStepMa(true);
    r.dblIsSteps[0] = IsStepMa(false);
    r.dblIsSteps[1] = IsStepMa(true);
    r.dblVaStep = 1 / AnodeFactor();
    r.dblVgStep = 1 / GridGain(blnRangeRelais);
    return r;
}

double FilamentVolts(long long intCode)
{
    return std::sqrt(static_cast<double>(intCode) * 380.25 / 1024.0);
}

int RelaisCode(bool blnIaHigh, bool blnIsHigh, bool blnRangeRelais)
{
    int intCode = RelaisBase;
    if (blnIaHigh)
        intCode += RelaisIaHigh;
    if (blnIsHigh)
        intCode += RelaisIsHigh;
    if (!blnRangeRelais)
        intCode += RelaisGridNarrow;
    return intCode;
}

// Sense voltage of fields 1-4: 1024 steps per 5 V behind the 1500 : 3920 divider.
double SenseVolts(double dblCode)
{
    return dblCode * (5.0 / 1024.0) * (5420.0 / 3920.0);
}

// Anode and screen voltages of fields 5 and 6: the inverse of their set-point code factor.
double ElectrodeVolts(double dblCode)
{
    return dblCode * (5.0 / 1024.0) * (559810.0 / 6810.0);
}

double ReferredVolts(double dblCode, double dblTop)
{
    const double dblFraction = dblCode / 1024.0 - 1.0;
    return (dblTop / 2200.0) * 5.0 * dblFraction + 5.0;
}

double AnodeCurrentMa(double dblSenseVolts, bool blnIaHigh)
{
    return dblSenseVolts / AnodeSense(blnIaHigh) * 1000.0;
}

double ScreenCurrentMa(double dblSenseVolts, bool blnIsHigh)
{
    return dblSenseVolts / ScreenSense(blnIsHigh) * 1000.0;
}

double IaStepMa(bool blnIaHigh)
{
    return AnodeCurrentMa(SenseVolts(1), blnIaHigh);
}

double IsStepMa(bool blnIsHigh)
{
    return ScreenCurrentMa(SenseVolts(1), blnIsHigh);
}

double IaFullScaleMa()
{
    return AnodeCurrentMa(SenseVolts(SenseCodeMax), true);
}
