#pragma once

#include "CurveFamily.h"

#include <optional>
#include <string>

// Small-signal parameters read from a family at an operating point, never extrapolated.
//
// Along a curve the current is read from the quadratic through the three measured points
// nearest the point that enclose it; across the curves the readings of the curves that reach
// the point are interpolated (quadratic through three where there are three). Ia(Va) families
// (curves per Vg) and Ia(Vg) families (curves per Va, or per Va = Vs) give gm, ra and mu (an
// Ia(Vg) family of one curve gm alone, ra and mu NaN); an Ia(Vf) family gives the emission
// slope dIa/dVf.

// Two of Va, Vg and Ia fix the point; for an Ia(Vf) family, Vf and Vg (Vg may be left out when
// the family has one curve). Vs and Vf are those measured. A Va or Vg within one set-point step
// of a measured value (dblVaStep, dblVgStep of the family) is read at that value: a curve set
// at -16 V that ran at -16.055 V is the curve of Vg -16 V.
struct OperatingPoint {
    std::optional<double> dblVa; // V
    std::optional<double> dblVg; // V
    std::optional<double> dblIa; // mA
    std::optional<double> dblVf; // V
    // V, where given: the screen voltage the family must hold at the point (Va for a family
    // with anode and screen tied).
    std::optional<double> dblVs;
};

// A point given by its current (Va and Ia): each tube is read at the grid voltage that gives
// it, as an amplifier's bias sets it.
inline bool AtCurrent(const OperatingPoint& point)
{
    return point.dblIa.has_value() && !point.dblVg.has_value();
}

// The parameters of one current (Ia, or the cathode current Ia + Is). Each spread is the
// difference between the estimates from either side; NaN where it cannot be known (two points
// or two curves only). Values that do not apply to the family are NaN.
struct SmallSignal {
    double dblI = 0;        // mA at the point
    double dblGm = 0;       // dI/dVg at constant Va, mA/V
    double dblRa = 0;       // dVa/dI at constant Vg, kOhm
    double dblMu = 0;       // gm * ra
    double dblEmission = 0; // dI/dVf at constant Vg, mA/V (Ia(Vf) families)
    double dblSpreadI = 0;
    double dblSpreadGm = 0;
    double dblSpreadRa = 0;
    double dblSpreadMu = 0;
    double dblSpreadEmission = 0;
    // Where the current moves by fewer than three resolution steps over the measured interval
    // that gives ra, ra is only known to lie above dblRaMin (and mu above dblMuMin): dblRa,
    // dblMu and their spreads are then NaN.
    bool blnRaBound = false;
    double dblRaMin = 0; // kOhm
    double dblMuMin = 0;
    double dblResolution = 0; // mA, of this current, within every spread
};

struct Parameters {
    std::string strError; // empty when the parameters were read
    // The point as read: all four voltages (Vs and Vf as measured nearest to it).
    double dblVa = 0, dblVg = 0, dblVs = 0, dblVf = 0;
    bool blnEmission = false;     // an Ia(Vf) family: dblEmission holds the result, not gm, ra, mu
    bool blnInterpolated = false; // the point lies between measured points: read, not measured
    SmallSignal anode;            // Ia
    bool blnCathode = false;      // a screen current was measured: cathode holds Ia + Is
    SmallSignal cathode;
};

// The parameters at the point, or strError: the point outside what was measured ("The
// operating point Va 450 V lies outside the measured 20 to 400 V"), a point at cut-off (its
// current not above the resolution: "At cut-off: ..."), a point not fixed by two values, a
// family with too few curves or points to read a slope from. Every spread holds the current
// resolution (CurrentResolution): a reading is good to one step, a slope to one step over its
// interval. Clipped readings are left out. A Vs given that the family does not hold there (by
// more than a set-point step) is refused: "The operating point Vs 200 V differs from the
// measured Vs 250 V".
Parameters ParametersAt(const CurveFamily& family, const OperatingPoint& point);

// What may be said of ra or mu at a point: its value, a lower bound, or nothing; with a bound
// or nothing, why.
struct Told {
    enum class Kind { Value, Bound, Unknown };
    Kind kind = Kind::Unknown;
    double dblValue = 0;  // the value, or the bound
    double dblSpread = 0; // of a value; NaN otherwise
    std::string strWhy;   // empty with a value
};
struct RaMu {
    Told ra; // kOhm
    Told mu;
};

// The one rule of every report, window and CSV that shows ra and mu: a value where the slope of
// the current along the anode voltage is above its spread; a bound where the current moves by
// fewer than three resolution steps over the interval (blnRaBound) or the slope lies within its
// spread of 0 (ra above 1 / (slope + spread)); nothing where the current falls as the anode
// voltage rises or ra was not read. mu follows ra where gm is above 0. Never negative.
RaMu RaMuOf(const SmallSignal& s);

// "53.70", "> 120.00", or "–" for nothing, with intDecimals.
std::string ToldText(const Told& t, int intDecimals);

// "ra 53.70 kOhm (spread 0.61), mu 89.6 (spread 5.6)", or with a bound "ra > 120.00 kOhm, mu >
// 95.0 (the current moves by less than three resolution steps)", or "ra –, mu – (the
// current falls as Va rises)"; without the spreads where blnSpreads is false.
std::string RaMuText(const SmallSignal& s, bool blnSpreads);

// "Ia(Va) per Vg": what the family holds.
std::string FamilyKind(const CurveFamily& family);
