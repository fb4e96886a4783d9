#include "AxisSettings.h"

#include "NumberText.h"

namespace
{

// One axis range with its limits, for the check shared by X and Y.
void CheckRange(AxisState& axes, MainView& view, double& dblMin, double& dblMax, double dblLow,
                double dblHigh, QChar chrAxis)
{
    const QString strMin = QStringLiteral("%1min").arg(chrAxis);
    const QString strMax = QStringLiteral("%1max").arg(chrAxis);
    QString strMessage;
    if (dblMin >= dblMax) {
        strMessage = QStringLiteral("%1 has to less than %2").arg(strMin, strMax);
        dblMin = dblLow;
        dblMax = dblHigh;
    } else if (dblMax > dblHigh) {
        strMessage = strMax + QStringLiteral(" has to be less than ") + NumberText(dblHigh);
        dblMax = dblHigh;
    } else if (dblMin < dblLow) {
        strMessage = strMin + QStringLiteral(" has to be larger than ") + NumberText(dblLow);
        dblMin = dblLow;
    } else {
        return;
    }
    view.ShowWarning(strMessage);
    UpdateGraphFields(axes, view);
}

// Tick counts of one axis: each within 1..10, the minor count looked at only when the major
// count is in range.
void CheckTicks(AxisState& axes, MainView& view, int16_t& intMajor, int16_t& intMinor)
{
    QString strMessage;
    if (intMajor < TicksLow) {
        strMessage = QStringLiteral("Major ticks has to be >=1");
        intMajor = TicksLow;
    } else if (intMajor > TicksHigh) {
        strMessage = QStringLiteral("Major ticks has to be =<10");
        intMajor = TicksHigh;
    } else if (intMinor < TicksLow) {
        strMessage = QStringLiteral("Minor ticks has to be >=1");
        intMinor = TicksLow;
    } else if (intMinor > TicksHigh) {
        strMessage = QStringLiteral("Minor ticks has to be =<10");
        intMinor = TicksHigh;
    } else {
        return;
    }
    view.ShowWarning(strMessage);
    UpdateGraphFields(axes, view);
}

struct Preset {
    double dblXmin, dblXmax;
    int16_t intXmajor, intXminor;
    double dblYmin, dblYmax;
    int16_t intYmajor, intYminor;
};

constexpr Preset Presets[3] = {
    {0, 400, 4, 4, 0, 200, 4, 4}, // "400 V / 200 mA"
    {0, 200, 4, 4, 0, 10, 5, 2},  // "200 V / 10 mA"
    {0, 200, 4, 4, 0, 1, 5, 2},   // "200 V / 1 mA"
};

} // namespace

void StartAxes(AxisState& axes, MainView& view)
{
    axes.dblXhigh = 400;
    axes.dblXmax = 400;
    axes.dblXlow = 0;
    axes.dblXmin = 0;
    axes.intXmajor = 4;
    axes.intXminor = 4;
    axes.intYmajor = 4;
    axes.intYminor = 4;
    axes.dblYlow = 0;
    axes.dblYhigh = 200;
    axes.dblYmin = 0;
    axes.dblYmax = 200;
    axes.strXlabel = QStringLiteral("Control Grid (V)");
    axes.strYlabel = QStringLiteral("Current (mA)");
    UpdateGraphFields(axes, view);
}

void UpdateGraphFields(const AxisState& axes, MainView& view)
{
    view.SetText(Ctl::txtXmax, NumberText(axes.dblXmax));
    view.SetText(Ctl::txtXmin, NumberText(axes.dblXmin));
    view.SetText(Ctl::txtXmajor, IntText(axes.intXmajor));
    view.SetText(Ctl::txtXminor, IntText(axes.intXminor));
    view.SetText(Ctl::txtYmax, NumberText(axes.dblYmax));
    view.SetText(Ctl::txtYmin, NumberText(axes.dblYmin));
    view.SetText(Ctl::txtYmajor, IntText(axes.intYmajor));
    view.SetText(Ctl::txtYminor, IntText(axes.intYminor));
}

void checkXminmax(AxisState& axes, MainView& view)
{
    CheckRange(axes, view, axes.dblXmin, axes.dblXmax, axes.dblXlow, axes.dblXhigh,
               QLatin1Char('X'));
}

void checkYminmax(AxisState& axes, MainView& view)
{
    CheckRange(axes, view, axes.dblYmin, axes.dblYmax, axes.dblYlow, axes.dblYhigh,
               QLatin1Char('Y'));
}

void checkXticks(AxisState& axes, MainView& view)
{
    CheckTicks(axes, view, axes.intXmajor, axes.intXminor);
}

void checkYticks(AxisState& axes, MainView& view)
{
    CheckTicks(axes, view, axes.intYmajor, axes.intYminor);
}

void cmdPreset_Click(AxisState& axes, MainView& view, int intPreset)
{
    if (intPreset < 1 || intPreset > 3)
        return; // presets 4 to 6 have no values
    const Preset& p = Presets[intPreset - 1];
    axes.dblXmin = p.dblXmin;
    axes.dblXmax = p.dblXmax;
    axes.intXmajor = p.intXmajor;
    axes.intXminor = p.intXminor;
    axes.dblYmin = p.dblYmin;
    axes.dblYmax = p.dblYmax;
    axes.intYmajor = p.intYmajor;
    axes.intYminor = p.intYminor;
    checkXticks(axes, view);
    checkYticks(axes, view);
    checkXminmax(axes, view);
    checkYminmax(axes, view);
    UpdateGraphFields(axes, view);
    view.RedrawPlot();
}
