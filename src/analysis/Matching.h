#pragma once

#include "CurveFamily.h"
#include "SmallSignal.h"

#include <optional>
#include <string>
#include <vector>

// Comparison of a family with a reference that has the same swept and stepped electrodes.
// Every point of the family within the reference's measured range is compared with the
// reference read there (interpolated along and across its curves, so the grids need not be
// the same); points outside are left out.

// Differences of one current, in mA and in % of the reference's largest value of it.
struct Difference {
    int intPoints = 0;
    double dblRms = 0;        // mA
    double dblMax = 0;        // mA, the largest |difference|
    double dblRmsPercent = 0; // % of the reference's largest current
    double dblMaxPercent = 0;
};

struct CurveComparison {
    double dblStep = 0; // the family's stepped value for this curve
    Difference ia;
    Difference is; // only where both families have a screen current
};

struct Comparison {
    std::string strError;                // empty when compared
    std::vector<CurveComparison> curves; // the family's curves that were compared
    Difference ia;                       // all compared points
    bool blnScreen = false;              // is compared too
    Difference is;
    // At the operating point, when one was given: resolved on the reference, then read on the
    // other two ways. Fixed bias: at the reference's Va and Vg, so the currents differ (ΔIa)
    // and gm is compared there (Δgm). NaN where not read (dgm of an Ia(Vf) family: the
    // emission slope is compared instead).
    bool blnPoint = false;
    Parameters reference;
    Parameters other;
    double dblIaPercent = 0;
    double dblGmPercent = 0;
    // Self bias: at the reference's Va and current, so the grid voltages differ (ΔVg, other
    // minus reference) and gm is compared at the same current. blnSelfBias is false for an
    // Ia(Vf) family and where the other does not reach that current (strSelfBias says so).
    bool blnSelfBias = false;
    Parameters otherAtCurrent;
    double dblVgDifference = 0; // V
    double dblGmPercentAtCurrent = 0;
    // "At the same current (Ia 1.2 mA, self bias): ΔVg +0.050 V, Δgm 2.1 %"
    std::string strSelfBias;
    double dblTolerance = 5; // %
    bool blnMatched = false;
    // The verdict on the fixed-bias view: "Matched within 5 % at the same grid voltage (Vg
    // -1.75 V, fixed bias): ΔIa 1.8 %, Δgm 2.4 %", or "Not matched within 5 % ..."; without an
    // operating point "Matched within 5 %: ΔIa 1.8 % at most".
    std::string strVerdict;
};

// Compares family with reference. Refused (strError) when the electrodes differ, when there
// is no common range (saying which voltages do not overlap) or when the operating point lies
// outside either family. dblTolerance in %.
Comparison CompareFamilies(const CurveFamily& reference, const CurveFamily& family,
                           const std::optional<OperatingPoint>& point, double dblTolerance = 5);
