#include "CommandString.h"

#include "Decimals.h"
#include "NumberText.h"
#include "ResultString.h"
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

struct SetPointLabels {
    Ctl value, integer, text;
};

// Shows a set-point in its three labels: the value, its code and the code's hex digits, which
// it returns for the command.
QString ShowSetPoint(MainView& view, const SetPointLabels& labels, double dblShown,
                     long long intCode)
{
    const QString strHex = HexText(intCode);
    view.SetText(labels.value, NumberText(dblShown));
    view.SetText(labels.integer, IntText(intCode));
    view.SetText(labels.text, strHex);
    return strHex;
}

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

QString HexText(long long intCode)
{
    const auto intBits = static_cast<unsigned>(static_cast<unsigned long long>(intCode) & 0xFFFFu);
    return QStringLiteral("%1").arg(intBits, 4, 16, QLatin1Char('0')).toUpper();
}

void RepaintSetPointBlock(MainView& view)
{
    for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg, Ctl::lblValueVf,
                    Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg, Ctl::lblIntegerVf,
                    Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg, Ctl::lblStringVf})
        view.RepaintNow(ctl);
}

void ComposeMeasString(const AppState& st, MainView& view, int i, QString& strCommandString,
                       const QString& strCommand)
{
    if (i < 0 || i >= MeasMatrix::Rows)
        i = MeasMatrix::Rows - 1; // the end row: all set-points 0
    const MeasMatrix& m = st.tables.dblMatrix;
    const double dblVa = m(i, ColVa);
    const double dblVs = m(i, ColVs);
    const double dblVg = m(i, ColVg);
    const double dblVf = m(i, ColVf);

    const QString strVa = ShowSetPoint(view, {Ctl::lblValueVa, Ctl::lblIntegerVa, Ctl::lblStringVa},
                                       Decimals(dblVa, 1), VaCode(dblVa));
    const QString strVs = ShowSetPoint(view, {Ctl::lblValueVs, Ctl::lblIntegerVs, Ctl::lblStringVs},
                                       Decimals(dblVs, 1), VsCode(dblVs));
    const QString strVg = ShowSetPoint(view, {Ctl::lblValueVg, Ctl::lblIntegerVg, Ctl::lblStringVg},
                                       Decimals(dblVg, 2), VgCode(dblVg, st.run.blnRangeRelais));
    const QString strVf = ShowSetPoint(view, {Ctl::lblValueVf, Ctl::lblIntegerVf, Ctl::lblStringVf},
                                       Decimals(dblVf, 2), VfCode(dblVf));

    // The block is painted as one with the command's first character (SndString), so that no
    // repaint waits before it goes out.
    strCommandString = strCommand + strVa + strVs + strVg + strVf;
}
