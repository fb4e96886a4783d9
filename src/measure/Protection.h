#pragma once

#include "AppState.h"

#include <vector>

// What the tube protection decides, from what a point measured and from the settings alone;
// the run control acts on it. No window, no link.

// Which limit a point went beyond.
enum class LimitHit { None, PaMax, Pg2Max, IaMax };

// The point's dissipation in W: its set anode and screen voltages times its measured currents
// (mA), Va * Ia + Vs * Is.
double PointWatts(double dblVa, double dblVs, double dblIa, double dblIs);
// The screen grid's share of it in W, Vs * Is.
double ScreenWatts(double dblVs, double dblIs);

// Whether the point went beyond Pa max, Pg2 max or Ia max (in that order when several); a
// limit of 0 is off, and a value exactly at a limit is within it. A current whose sense
// reading sat at the converter's top (sense) is a lower bound only: it counts as beyond every
// limit it bears on (Ia: Pa max and Ia max; Is: Pa max and Pg2 max), as its true value is
// unknown.
LimitHit JudgePoint(const ProtectionState& protection, double dblVa, double dblVs, double dblIa,
                    double dblIs, const RowSense& sense);

// The filament codes of the soft start before the filament command of code intCode: from half
// the code up in equal steps, one a step, the steps dblSeconds / (the number of steps) apart
// and at most SoftStartMaxStep; the last element is intCode itself, today's filament command.
// Just intCode when dblSeconds is 0 or the code is 0.
std::vector<long long> SoftStartCodes(long long intCode, double dblSeconds);
// Seconds between two commands of that ramp; 0 for no ramp.
double SoftStartStep(long long intCode, double dblSeconds);
inline constexpr double SoftStartMaxStep = 1.0;

// Seconds the first point still has to wait at dblNow for the filament, switched on at
// dblFilamentAt, to have been on for the warm-up time; 0 when it has.
double WarmUpLeft(const ProtectionState& protection, double dblFilamentAt, double dblNow);

// Whether the point's reading asks for the high range: auto-range on, the reading at the
// converter's top on a low range, the result sound. blnIa and blnIs say which range.
bool NeedsHighRange(const ProtectionState& protection, const RowSense& sense, bool& blnIa,
                    bool& blnIs);

// The range of each setting, for the dialog and the command line.
struct ProtectionLimits {
    static constexpr double PaMaxLow = 0.1, PaMaxHigh = 1000;      // W
    static constexpr double Pg2MaxLow = 0.1, Pg2MaxHigh = 1000;    // W
    static constexpr double IaMaxLow = 0.1, IaMaxHigh = 500;       // mA
    static constexpr double SoftStartLow = 0, SoftStartHigh = 120; // s
    static constexpr double WarmUpLow = 0, WarmUpHigh = 3600;      // s
};
