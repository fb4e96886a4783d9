#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

// The bias test at one operating point, without window or link: told each reading, it answers
// with the next point command to send, or the result, or why it stopped. It regulates Vg on the
// grid converter's codes until Ia lies within 1 % of the target, rising from the cut-off side so
// that the current never overshoots the limits, waits until Ia moves less than 0.5 % in 10 s,
// then reads gm from a small step of Vg either side and ra from a small step of Va either side.
// Times are the caller's clock in seconds; the test itself never waits.

struct BiasSetup {
    double dblVa = 0;            // V, the target's anode voltage
    double dblIa = 0;            // mA, the target's anode current
    double dblVs = 0;            // V, screen (0 for a triode)
    double dblVf = 0;            // V, the filament voltage every point command carries
    bool blnRangeRelais = true;  // wide grid range (to -60.3 V) rather than the narrow one
    bool blnIaHigh = true;       // the anode's high current range
    double dblPaMax = 0;         // W, 0: no limit
    double dblIaMax = 0;         // mA, 0: no limit
    double dblSettleLimit = 120; // s after the target is reached: the tube does not settle
};

// One point command: the four set-points as the link composes them.
struct BiasPoint {
    double dblVa = 0, dblVs = 0, dblVg = 0, dblVf = 0;
};

// What the point's result gave: the anode current as decoded, whether it was clipped, when.
struct BiasReading {
    double dblIa = 0; // mA
    bool blnClipped = false;
    double dblTime = 0; // s
};

struct BiasResult {
    double dblVg = 0;          // V, applied
    double dblIa = 0;          // mA, the mean of the settled readings
    double dblGm = 0;          // mA/V
    double dblRa = 0;          // kOhm; NaN when only a bound is known
    double dblMu = 0;          // NaN with ra
    bool blnRaBound = false;   // Ia moves by fewer than three steps over the Va step
    double dblRaMin = 0;       // kOhm, with a bound
    double dblSettle = 0;      // s from reaching the target to settled
    bool blnQuantised = false; // the nearest Vg code is off the 1 % window: the converter's step
    int intCommands = 0;       // point commands sent
};

struct BiasStep {
    enum class Kind { Point, Done, Failed };
    Kind kind = Kind::Failed;
    BiasPoint point;    // Kind::Point: send this one
    double dblAt = 0;   // Kind::Point: not before this time
    BiasResult result;  // Kind::Done
    std::string strWhy; // Kind::Failed
};

// Why the target cannot be tested, before any command: "" when it can.
std::string BiasSetupError(const BiasSetup& setup);

// The anode current the limits allow at dblVa, mA (infinite without limits).
double BiasCurrentLimit(const BiasSetup& setup, double dblVa);

// "Vg -12.31 V at Ia 60.1 mA: gm 11.02 mA/V, ra 15.3 kOhm, mu 168.6, settled in 10 s".
std::string BiasResultText(const BiasResult& r);

class BiasTest
{
public:
    explicit BiasTest(const BiasSetup& setup);

    // The first point command (the grid at its most negative), or the refusal.
    BiasStep Start(double dblNow);
    // The reading of the last point command sent.
    BiasStep Next(const BiasReading& reading);

    // Seconds left of the 10 s the current must hold still (0 before the target is reached).
    double SecondsLeft(double dblNow) const;
    bool Settling() const { return phase == Phase::Settle; }

    static constexpr double SettleSpan = 10.0;  // s
    static constexpr double SettleInterval = 1; // s between readings while settling

private:
    enum class Phase { Idle, Regulate, Settle, Steps, Finished };
    struct Known {
        long long intCode = 0;
        double dblIa = 0;
    };

    BiasStep PointAt(long long intCode, double dblVa, double dblAt);
    BiasStep Fail(const std::string& strWhy);
    BiasStep Regulate(const BiasReading& reading);
    BiasStep Settle(const BiasReading& reading);
    BiasStep Steps(const BiasReading& reading);
    BiasStep BeginSettle(const BiasReading& reading);
    BiasStep NextProbe(double dblNow);
    BiasStep Finish();
    long long NextCode() const;
    bool RisingClearly() const;
    double VgOf(long long intCode) const;
    double Window() const;

    BiasSetup setup;
    Phase phase = Phase::Idle;
    long long intMinCode = 0, intMaxCode = 0;
    double dblVgPerCode = 0;
    long long intCode = 0; // of the last point command
    double dblLastVa = 0;
    int intCommands = 0;
    std::optional<Known> below, belowBefore, above;
    int intSameSide = 0; // readings in a row on the same side of the bracket
    bool blnLastAbove = false;
    long long intClimb = 0;  // codes of the next step up from cut-off
    double dblGmPerCode = 0; // mA per code, from the regulation
    double dblWindow = 0;    // mA, the accepted distance from the target
    bool blnQuantised = false;
    double dblReached = 0;                        // time the target was reached
    std::deque<std::pair<double, double>> window; // settled readings: time, Ia
    double dblSettledIa = 0, dblSettle = 0;
    // The small steps around the point: where, and what each read.
    struct Probe {
        long long intCode = 0;
        double dblVa = 0;
        double dblIa = 0;
    };
    std::vector<Probe> probes; // Vg up, Vg down, Va up, Va down (the point itself where a step
                               // up would pass the limits)
    size_t intProbe = 0;
};
