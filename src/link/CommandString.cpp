/*
 * Turns set-points into codes and writes them as fixed-width hexadecimal text behind a
 * two-character command code.
 */
#include "CommandString.h"

QString HexText(long long intCode)
{
    // The mask keeps the low 16 bits: -2 gives "FFFE", and 65537 would give "0001".
    const auto intBits = static_cast<unsigned>(static_cast<unsigned long long>(intCode) & 0xFFFFu);
    return QStringLiteral("%1").arg(intBits, 4, 16, QLatin1Char('0')).toUpper();
}

CommandFrame ComposeCommand(const QString& strCode, double dblVa, double dblVs, double dblVg,
                            double dblVf, bool blnRangeRelais)
{
    CommandFrame f;
    f.dblVa = dblVa;
    f.dblVs = dblVs;
    f.dblVg = dblVg;
    f.dblVf = dblVf;
    f.intVa = VaCode(dblVa);
    f.intVs = VsCode(dblVs);
    f.intVg = VgCode(dblVg, blnRangeRelais);
    f.intVf = VfCode(dblVf);
    f.strText = strCode + HexText(f.intVa) + HexText(f.intVs) + HexText(f.intVg) + HexText(f.intVf);
    return f;
}

QString RelaisCommand(bool blnIaHigh, bool blnIsHigh, bool blnRangeRelais)
{
    const int intCode = RelaisCode(blnIaHigh, blnIsHigh, blnRangeRelais);
    // Two digits and sixteen zeros make the 18 characters that SndString sends.
    return QStringLiteral("%1").arg(intCode, 2, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("0000000000000000");
}
