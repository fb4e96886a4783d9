/*
 * Turns the voltages and codes of a command into the texts of the set-point block, one builder for
 * each kind of command. Every builder returns Va, Vs, Vg and Vf in that order, because
 * ShowSetPoints matches them to the labels by position alone.
 */
#include "PanelTexts.h"

#include "Decimals.h"
#include "NumberText.h"

namespace
{

SetPointText Shown(const QString& strValue, long long intCode)
{
    return {strValue, IntText(intCode), HexText(intCode)};
}

const SetPointText Zero{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0000")};

} // namespace

PanelSetPoints PointPanelTexts(const CommandFrame& frame)
{
    return {Shown(NumberText(Decimals(frame.dblVa, 1)), frame.intVa),
            Shown(NumberText(Decimals(frame.dblVs, 1)), frame.intVs),
            Shown(NumberText(Decimals(frame.dblVg, 2)), frame.intVg),
            Shown(NumberText(Decimals(frame.dblVf, 2)), frame.intVf)};
}

PanelSetPoints FilamentPanelTexts(const QString& strVf, long long intVfCode)
{
    return {Zero, Zero, Zero, Shown(strVf, intVfCode)};
}

PanelSetPoints IdlePanelTexts(const RunStatus& run)
{
    // Vg reads 0 but takes its code from VgCode, as that code depends on the range.
    return {Zero, Zero, Shown(QStringLiteral("0"), VgCode(0.0, run.blnRangeRelais)),
            Shown(NumberText(run.dblFilamentVf), VfCode(run.dblFilamentVf))};
}
