#pragma once

#include "MeasMatrix.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The measurement types, one row each: the list entry, what each electrode is set to, the
// captions, defaults and limits of the fields, and the X axis. What follows from the
// electrodes (the set-points of a point, the X column, the column that labels the curves,
// whether Const2 is used, the swept and stepped electrodes of the analysis) is derived from
// the row below, Qt-free, for the sweep (src/measure) and the analysis (src/analysis) alike.

// What a set-point of an electrode comes from.
enum class SetFrom : int8_t {
    Swept,   // Var1: the value swept along X
    Stepped, // Var2: the value of the curve
    Const1,
    Const2,
};

struct MeasTypeRow {
    const char* strEntry;   // its entry in cboMeasType
    SetFrom va, vg, vs, vf; // the electrodes: anode, control grid, screen grid, filament
    const char* strVar1Name;
    double dblVar1StartDefault, dblVar1StopDefault, dblVar1Low, dblVar1High;
    int16_t intNintervalsDefault, intNintervalsMax;
    const char* strVar2Name;
    double dblVar2Default, dblVar2Low, dblVar2High;
    const char* strConst1Name;
    double dblConst1Default, dblConst1Low, dblConst1High;
    // Used only by types that set an electrode from Const2; the others leave the Const2
    // values as the previous type left them.
    const char* strConst2Name;
    double dblConst2Default, dblConst2Low, dblConst2High;
    double dblDelayDefault, dblDelayLow, dblDelayHigh;
    const char* strXlabel;
    double dblXmin, dblXmax, dblXlow, dblXhigh;
    int16_t intXmajor, intXminor;
};

// The list entries and "Fillament" keep the spellings users know.
// clang-format off
inline constexpr std::array<MeasTypeRow, 5> MeasTypeRows{{
    // 0: I(Vgs), step Va; Vs and Vf constant
    {"I (Vgs)  step Va,  Vf constant",
     SetFrom::Stepped, SetFrom::Swept, SetFrom::Const1, SetFrom::Const2,
     "Vgs", -10, 0, -60, 0, 10, 50,
     "Va", 200, 20, 400,
     "Vs", 200, 20, 400,
     "Vf", 6.3, 0, 19,
     0, 0, 60,
     "Control Grid (V)", -10, 0, -60, 0, 10, 1},
    // 1: I(Vgs), step Va = Vs; Vf constant
    {"I (Vgs)  step Va=Vs,  Vf constant",
     SetFrom::Stepped, SetFrom::Swept, SetFrom::Stepped, SetFrom::Const1,
     "Vgs", -10, 0, -60, 0, 10, 50,
     "Va=Vs", 200, 20, 400,
     "Vf", 6.3, 0, 19,
     "", 0, 0, 0,
     0, 0, 60,
     "Control Grid (V)", -10, 0, -60, 0, 10, 1},
    // 2: I(Va), step Vgs; Vs and Vf constant
    {"I (Va) step Vgs, Vs, Vf constant",
     SetFrom::Swept, SetFrom::Stepped, SetFrom::Const1, SetFrom::Const2,
     "Va", 20, 200, 20, 400, 10, 50,
     "Vgs", -1, -60, 0,
     "Vs", 200, 20, 400,
     "Vf", 6.3, 0, 19,
     0, 0, 60,
     "Anode Voltage (V)", 0, 200, 0, 400, 4, 5},
    // 3: I(Va = Vs), step Vgs; Vf constant
    {"I (Va=Vs) step Vgs, Vf constant",
     SetFrom::Swept, SetFrom::Stepped, SetFrom::Swept, SetFrom::Const1,
     "Va = Vs", 20, 200, 20, 400, 10, 50,
     "Vgs", -1, -60, 0,
     "Vf", 6.3, 0, 19,
     "", 0, 0, 0,
     0, 0, 60,
     "Anode and Screen Grid (V)", 0, 200, 0, 400, 4, 5},
    // 4: I(Vf), step Vgs; Va and Vs constant
    {"I (Vf) step Vgs, Va, Vs constant",
     SetFrom::Const1, SetFrom::Stepped, SetFrom::Const2, SetFrom::Swept,
     "Vf", 0, 6.3, 0, 19, 10, 50,
     "Vgs", -1, -60, 0,
     "Va", 200, 20, 400,
     "Vs", 200, 20, 400,
     15, 0, 60,
     "Fillament (V)", 0, 7, 0, 20, 7, 1},
}};
// clang-format on

inline constexpr int MeasTypeCount = static_cast<int>(MeasTypeRows.size());

// The row of type intMeasType, or nullptr for a number that is no type.
constexpr const MeasTypeRow* MeasTypeOf(int intMeasType)
{
    return intMeasType >= 0 && intMeasType < MeasTypeCount
               ? &MeasTypeRows[static_cast<size_t>(intMeasType)]
               : nullptr;
}

// The electrodes in the order the derived columns prefer them: Va before Vs where both follow
// one value.
inline constexpr std::array<MeasCol, 4> ElectrodeCols = {ColVa, ColVg, ColVs, ColVf};

constexpr SetFrom SetFromOf(const MeasTypeRow& t, MeasCol col)
{
    return col == ColVa ? t.va : col == ColVg ? t.vg : col == ColVs ? t.vs : t.vf;
}

// The first electrode (in ElectrodeCols order) set from what.
constexpr MeasCol FirstColumnFrom(const MeasTypeRow& t, SetFrom what)
{
    for (MeasCol c : ElectrodeCols)
        if (SetFromOf(t, c) == what)
            return c;
    return ColCurve;
}

// The table column on the X axis: the swept electrode's (Va where Va and Vs are swept).
constexpr MeasCol XColumn(const MeasTypeRow& t)
{
    return FirstColumnFrom(t, SetFrom::Swept);
}

// The table column whose value labels each curve: the stepped electrode's.
constexpr MeasCol CurveColumn(const MeasTypeRow& t)
{
    return FirstColumnFrom(t, SetFrom::Stepped);
}

constexpr bool UsesConst2(const MeasTypeRow& t)
{
    return t.va == SetFrom::Const2 || t.vg == SetFrom::Const2 || t.vs == SetFrom::Const2 ||
           t.vf == SetFrom::Const2;
}

// The four set-points of one point: V the swept value, S the curve's stepping value.
struct SetPoints {
    double dblVa = 0, dblVg = 0, dblVs = 0, dblVf = 0;
};
constexpr SetPoints SetPointsOf(const MeasTypeRow& t, double V, double S, double dblConst1,
                                double dblConst2)
{
    const auto value = [&](SetFrom f) {
        switch (f) {
        case SetFrom::Swept:
            return V;
        case SetFrom::Stepped:
            return S;
        case SetFrom::Const1:
            return dblConst1;
        case SetFrom::Const2:
            return dblConst2;
        }
        return 0.0;
    };
    return {value(t.va), value(t.vg), value(t.vs), value(t.vf)};
}

// The span of set-points the instrument takes for an electrode: from the lowest to the highest
// limit of the fields that set it, over every type.
struct SetPointRange {
    double dblLow = 0, dblHigh = 0;
};
constexpr SetPointRange SetPointRangeOf(MeasCol col)
{
    bool blnAny = false;
    SetPointRange r;
    for (const MeasTypeRow& t : MeasTypeRows) {
        const SetFrom f = SetFromOf(t, col);
        const double dblLow = f == SetFrom::Swept     ? t.dblVar1Low
                              : f == SetFrom::Stepped ? t.dblVar2Low
                              : f == SetFrom::Const1  ? t.dblConst1Low
                                                      : t.dblConst2Low;
        const double dblHigh = f == SetFrom::Swept     ? t.dblVar1High
                               : f == SetFrom::Stepped ? t.dblVar2High
                               : f == SetFrom::Const1  ? t.dblConst1High
                                                       : t.dblConst2High;
        r.dblLow = blnAny && r.dblLow < dblLow ? r.dblLow : dblLow;
        r.dblHigh = blnAny && r.dblHigh > dblHigh ? r.dblHigh : dblHigh;
        blnAny = true;
    }
    return r;
}

// Every type sweeps one value and steps another, each on Va, Vg or Vf (Vs only with Va), and
// names its Const2 exactly when it uses it.
constexpr bool MeasTypeRowsSound()
{
    for (const MeasTypeRow& t : MeasTypeRows) {
        for (SetFrom f : {SetFrom::Swept, SetFrom::Stepped}) {
            const MeasCol c = FirstColumnFrom(t, f);
            if (c == ColCurve || c == ColVs)
                return false;
        }
        if (SetFromOf(t, ColVs) != SetFromOf(t, ColVa) &&
            (t.vs == SetFrom::Swept || t.vs == SetFrom::Stepped))
            return false;
        if (UsesConst2(t) != (t.strConst2Name[0] != '\0'))
            return false;
    }
    return true;
}
static_assert(MeasTypeRowsSound());
