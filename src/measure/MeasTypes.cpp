#include "MeasTypes.h"

#include "AxisSettings.h"
#include "MeasBoxes.h"
#include "MeasTypeTable.h"
#include "NumberText.h"

#include <QStringList>
#include <algorithm>
#include <array>

QStringList MeasTypeEntries()
{
    QStringList strEntries;
    for (const MeasTypeRow& t : MeasTypeRows)
        strEntries << QString::fromLatin1(t.strEntry);
    return strEntries;
}

void cboMeasType_Click(AppState& st, MainView& view)
{
    const int intIndex = view.ListIndex(Ctl::cboMeasType);
    // Only the five entries of the list are types; no selection changes nothing.
    if (!MeasTypeOf(intIndex))
        return;
    st.setup.intMeasType = static_cast<int16_t>(intIndex);
    SelectMeas(st, view);
}

void SelectMeas(AppState& st, MainView& view)
{
    const MeasTypeRow* type = MeasTypeOf(st.setup.intMeasType);
    if (!type)
        return;
    const MeasTypeRow& t = *type;

    // The type's captions, defaults and limits.
    view.SetText(Ctl::lblNameVar1, QString::fromLatin1(t.strVar1Name));
    st.setup.dblVar1StartDefault = t.dblVar1StartDefault;
    st.setup.dblVar1Low = t.dblVar1Low;
    st.setup.dblVar1StopDefault = t.dblVar1StopDefault;
    st.setup.dblVar1High = t.dblVar1High;
    st.setup.intNintervalsDefault = t.intNintervalsDefault;
    st.setup.intNintervalsMax = t.intNintervalsMax;
    SetMeasBox(st.meas, view, Ctl::chkMeasLog, false);
    view.SetText(Ctl::lblNameVar2, QString::fromLatin1(t.strVar2Name));
    st.setup.dblVar2Default = t.dblVar2Default;
    st.setup.dblVar2Low = t.dblVar2Low;
    st.setup.dblVar2High = t.dblVar2High;
    view.SetText(Ctl::lblNameConst1, QString::fromLatin1(t.strConst1Name));
    st.setup.dblConst1Default = t.dblConst1Default;
    st.setup.dblConst1Low = t.dblConst1Low;
    st.setup.dblConst1High = t.dblConst1High;
    const bool blnConst2 = UsesConst2(t);
    if (blnConst2) {
        view.SetText(Ctl::lblNameConst2, QString::fromLatin1(t.strConst2Name));
        st.setup.dblConst2Default = t.dblConst2Default;
        st.setup.dblConst2Low = t.dblConst2Low;
        st.setup.dblConst2High = t.dblConst2High;
    }
    view.SetVisible(Ctl::lblNameConst2, blnConst2);
    view.SetVisible(Ctl::txtConst2, blnConst2);
    st.setup.dblDelayDefault = t.dblDelayDefault;
    st.setup.dblDelayLow = t.dblDelayLow;
    st.setup.dblDelayHigh = t.dblDelayHigh;

    // Axis settings and the plotted columns; the Y axis is the same for every type.
    st.axes.strXlabel = QString::fromLatin1(t.strXlabel);
    st.axes.dblXmin = t.dblXmin;
    st.axes.dblXmax = t.dblXmax;
    st.axes.dblXlow = t.dblXlow;
    st.axes.dblXhigh = t.dblXhigh;
    st.axes.intXmajor = t.intXmajor;
    st.axes.intXminor = t.intXminor;
    st.axes.dblYmin = 0;
    st.axes.dblYmax = 10;
    st.axes.dblYlow = 0;
    st.axes.dblYhigh = 200;
    st.axes.intYmajor = 10;
    st.axes.intYminor = 1;
    st.axes.intXcol = static_cast<int16_t>(XColumn(t));
    st.axes.intCurveCol = static_cast<int16_t>(CurveColumn(t));

    // The values typed for the previous type are thrown away.
    st.setup.dblVar1Start = st.setup.dblVar1StartDefault;
    st.setup.dblVar1Stop = st.setup.dblVar1StopDefault;
    st.setup.intNintervals = st.setup.intNintervalsDefault;
    st.setup.dblVar2[0] = st.setup.dblVar2Default;
    st.setup.intVar2Count = 1;
    st.setup.dblConst1 = st.setup.dblConst1Default;
    st.setup.dblConst2 = st.setup.dblConst2Default;
    st.setup.dblDelay = st.setup.dblDelayDefault;

    UpdateMeasFields(st.setup, view);
    UpdateGraphFields(st.axes, view);
    view.RedrawPlot();
}

void UpdateMeasFields(const SetupState& setup, MainView& view)
{
    view.SetText(Ctl::txtMeasStart, NumberText(setup.dblVar1Start));
    view.SetText(Ctl::txtMeasStop, NumberText(setup.dblVar1Stop));
    view.SetText(Ctl::txtMeasNintv, IntText(setup.intNintervals));
    view.SetText(Ctl::txtConst1, NumberText(setup.dblConst1));
    view.SetText(Ctl::txtConst2, NumberText(setup.dblConst2));
    view.SetText(Ctl::txtDelay, NumberText(setup.dblDelay));
    QStringList strValues;
    const int intCount = std::clamp<int>(setup.intVar2Count, 0, AppState::MaxVar2);
    for (int i = 0; i < intCount; ++i)
        strValues << NumberText(setup.dblVar2[static_cast<size_t>(i)]);
    view.SetText(Ctl::txtVar2, strValues.join(QLatin1Char(' ')));
}
