#include "MeasTypes.h"

#include "AxisSettings.h"
#include "NumberText.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace
{

// Captions, defaults and limits of one measurement type. Types without Const2 leave the
// Const2 values as the previous type left them.
struct MeasTypeValues {
    const char* strEntry; // its entry in cboMeasType
    const char* strVar1Name;
    double dblVar1StartDefault, dblVar1StopDefault, dblVar1Low, dblVar1High;
    int16_t intNintervalsDefault, intNintervalsMax;
    const char* strVar2Name;
    double dblVar2Default, dblVar2Low, dblVar2High;
    const char* strConst1Name;
    double dblConst1Default, dblConst1Low, dblConst1High;
    bool blnConst2; // Const2 used, its caption and field shown
    const char* strConst2Name;
    double dblConst2Default, dblConst2Low, dblConst2High;
    double dblDelayDefault, dblDelayLow, dblDelayHigh;
    const char* strXlabel;
    double dblXmin, dblXmax, dblXlow, dblXhigh;
    int16_t intXmajor, intXminor;
    int16_t intXcol, intCurveCol;
};

// clang-format off
constexpr std::array<MeasTypeValues, 5> Types{{
    // 0: I(Vgs), step Va, Vs and Vf constant
    {"I (Vgs)  step Va,  Vf constant",
     "Vgs", -10, 0, -60, 0, 10, 50,
     "Va", 200, 20, 400,
     "Vs", 200, 20, 400,
     true, "Vf", 6.3, 0, 19,
     0, 0, 60,
     "Control Grid (V)", -10, 0, -60, 0, 10, 1, ColVg, ColVa},
    // 1: I(Vgs), step Va = Vs, Vf constant
    {"I (Vgs)  step Va=Vs,  Vf constant",
     "Vgs", -10, 0, -60, 0, 10, 50,
     "Va=Vs", 200, 20, 400,
     "Vf", 6.3, 0, 19,
     false, "", 0, 0, 0,
     0, 0, 60,
     "Control Grid (V)", -10, 0, -60, 0, 10, 1, ColVg, ColVa},
    // 2: I(Va), step Vgs, Vs and Vf constant
    {"I (Va) step Vgs, Vs, Vf constant",
     "Va", 20, 200, 20, 400, 10, 50,
     "Vgs", -1, -60, 0,
     "Vs", 200, 20, 400,
     true, "Vf", 6.3, 0, 19,
     0, 0, 60,
     "Anode Voltage (V)", 0, 200, 0, 400, 4, 5, ColVa, ColVg},
    // 3: I(Va = Vs), step Vgs, Vf constant
    {"I (Va=Vs) step Vgs, Vf constant",
     "Va = Vs", 20, 200, 20, 400, 10, 50,
     "Vgs", -1, -60, 0,
     "Vf", 6.3, 0, 19,
     false, "", 0, 0, 0,
     0, 0, 60,
     "Anode and Screen Grid (V)", 0, 200, 0, 400, 4, 5, ColVa, ColVg},
    // 4: I(Vf), step Vgs, Va and Vs constant
    {"I (Vf) step Vgs, Va, Vs constant",
     "Vf", 0, 6.3, 0, 19, 10, 50,
     "Vgs", -1, -60, 0,
     "Va", 200, 20, 400,
     true, "Vs", 200, 20, 400,
     15, 0, 60,
     "Fillament (V)", 0, 7, 0, 20, 7, 1, ColVf, ColVg},
}};
// clang-format on

} // namespace

QStringList MeasTypeEntries()
{
    QStringList strEntries;
    for (const MeasTypeValues& t : Types)
        strEntries << QString::fromLatin1(t.strEntry);
    return strEntries;
}

void cboMeasType_Click(AppState& st, Ui& ui)
{
    const int intIndex = ui.ListIndex(Ctl::cboMeasType);
    // Only the five entries of the list are types; no selection changes nothing.
    if (intIndex < 0 || intIndex >= static_cast<int>(Types.size()))
        return;
    st.setup.intMeasType = static_cast<int16_t>(intIndex);
    SelectMeas(st, ui);
}

void SelectMeas(AppState& st, Ui& ui)
{
    if (st.setup.intMeasType < 0 || st.setup.intMeasType >= static_cast<int>(Types.size()))
        return;
    const MeasTypeValues& t = Types[static_cast<size_t>(st.setup.intMeasType)];

    // The type's captions, defaults and limits.
    ui.SetText(Ctl::lblNameVar1, QString::fromLatin1(t.strVar1Name));
    st.setup.dblVar1StartDefault = t.dblVar1StartDefault;
    st.setup.dblVar1Low = t.dblVar1Low;
    st.setup.dblVar1StopDefault = t.dblVar1StopDefault;
    st.setup.dblVar1High = t.dblVar1High;
    st.setup.intNintervalsDefault = t.intNintervalsDefault;
    st.setup.intNintervalsMax = t.intNintervalsMax;
    ui.SetChecked(Ctl::chkMeasLog, false);
    ui.SetText(Ctl::lblNameVar2, QString::fromLatin1(t.strVar2Name));
    st.setup.dblVar2Default = t.dblVar2Default;
    st.setup.dblVar2Low = t.dblVar2Low;
    st.setup.dblVar2High = t.dblVar2High;
    ui.SetText(Ctl::lblNameConst1, QString::fromLatin1(t.strConst1Name));
    st.setup.dblConst1Default = t.dblConst1Default;
    st.setup.dblConst1Low = t.dblConst1Low;
    st.setup.dblConst1High = t.dblConst1High;
    if (t.blnConst2) {
        ui.SetText(Ctl::lblNameConst2, QString::fromLatin1(t.strConst2Name));
        st.setup.dblConst2Default = t.dblConst2Default;
        st.setup.dblConst2Low = t.dblConst2Low;
        st.setup.dblConst2High = t.dblConst2High;
    }
    ui.SetVisible(Ctl::lblNameConst2, t.blnConst2);
    ui.SetVisible(Ctl::txtConst2, t.blnConst2);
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
    st.axes.intXcol = t.intXcol;
    st.axes.intCurveCol = t.intCurveCol;

    // The values typed for the previous type are thrown away.
    st.setup.dblVar1Start = st.setup.dblVar1StartDefault;
    st.setup.dblVar1Stop = st.setup.dblVar1StopDefault;
    st.setup.intNintervals = st.setup.intNintervalsDefault;
    st.setup.dblVar2[0] = st.setup.dblVar2Default;
    st.setup.intVar2Count = 1;
    st.setup.dblConst1 = st.setup.dblConst1Default;
    st.setup.dblConst2 = st.setup.dblConst2Default;
    st.setup.dblDelay = st.setup.dblDelayDefault;

    UpdateMeasFields(st.setup, ui);
    UpdateGraphFields(st.axes, ui);
    ui.DrawPicture();
}

void UpdateMeasFields(const SetupState& setup, Ui& ui)
{
    ui.SetText(Ctl::txtMeasStart, NumberText(setup.dblVar1Start));
    ui.SetText(Ctl::txtMeasStop, NumberText(setup.dblVar1Stop));
    ui.SetText(Ctl::txtMeasNintv, IntText(setup.intNintervals));
    ui.SetText(Ctl::txtConst1, NumberText(setup.dblConst1));
    ui.SetText(Ctl::txtConst2, NumberText(setup.dblConst2));
    ui.SetText(Ctl::txtDelay, NumberText(setup.dblDelay));
    QStringList strValues;
    const int intCount = std::clamp<int>(setup.intVar2Count, 0, AppState::MaxVar2);
    for (int i = 0; i < intCount; ++i)
        strValues << NumberText(setup.dblVar2[static_cast<size_t>(i)]);
    ui.SetText(Ctl::txtVar2, strValues.join(QLatin1Char(' ')));
}
