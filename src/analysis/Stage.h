#pragma once

#include "CurveFamily.h"
#include "ModelFit.h"
#include "TubeModels.h"

#include <string>

// A common-cathode stage on a tube model: B+ through the anode resistor Ra to the anode, the
// cathode to ground through Rk (bypassed or not) or grounded with a fixed grid bias, and an
// optional load RL after the coupling capacitor. The grid is driven from a source (its DC is
// 0 V for cathode bias, Vg for fixed bias). A pentode's screen is held at the Vs of the
// family its model was fitted on, against the cathode; its current flows in Rk with the
// anode's.
//
// The capacitors are ideal: open at DC, and holding their DC voltage over a period of the
// signal. So the output is a function of the instantaneous input, solved on the model's
// equations (KorenCurrents) by Newton's method at each sample of one period; gain, headroom
// and the harmonics are read from that.
//
// Units: volts, ohms; currents in mA as the model gives them.

enum class StageBias { Cathode, Fixed };

struct StageCircuit {
    double dblBplus = 250; // V
    double dblRa = 100e3;  // ohm
    StageBias bias = StageBias::Cathode;
    double dblRk = 1.5e3;    // ohm, cathode bias
    bool blnBypassed = true; // cathode bias: Rk bypassed by an ideal capacitor
    double dblVgFixed = -2;  // V, fixed bias
    double dblRl = 0;        // ohm after the coupling capacitor; 0: no load
};

// The model a stage is solved on, with what it was fitted over.
struct StageTube {
    TubeModelKind kind = TubeModelKind::Triode;
    KorenParams params;
    double dblVs = 0; // V, pentode: the screen against the cathode
    // The measured range (Va and Vg of the family's points); blnMeasured false: unknown.
    bool blnMeasured = false;
    double dblVaLow = 0, dblVaHigh = 0, dblVgLow = 0, dblVgHigh = 0;
};

// The tube of a model fitted on family: its ranges and, for a pentode, the family's one screen
// voltage. False with a message when a pentode's family holds no single Vs (Vs stepped or
// swept, or varying by more than 1 V).
bool StageTubeOf(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                 StageTube& tube, std::string& strError);

// The load lines and the operating point on the tube's Ia(Va) plane (Va anode to cathode, Ia
// in mA), each line from its end at Va = 0 to its end at Ia = 0:
//   DC: through the operating point with slope -1/(Ra + Rk) (Rk 0 for fixed bias);
//   AC: through the operating point with slope -1/Rac, Rac = Ra || RL (+ Rk unbypassed).
// For a triode the DC line ends at B+; a pentode's screen current in Rk shifts it by Is Rk.
struct LoadLine {
    double dblVa0 = 0, dblIa0 = 0; // at Va = 0: Ia there
    double dblVa1 = 0, dblIa1 = 0; // at Ia = 0: Va there
};
struct StageLoadLines {
    LoadLine dc, ac;
    double dblVa = 0, dblIa = 0; // the operating point
};
StageLoadLines LoadLinesOf(const StageCircuit& c, double dblVa, double dblIa);

// Ra || RL (Ra without a load), ohm; and the AC load line's resistance, + Rk when the cathode
// is not bypassed.
double AnodeLoadOhms(const StageCircuit& c);
double AcLoadOhms(const StageCircuit& c);

struct StageResult {
    bool blnOk = false;
    std::string strError; // why there is no result: one line

    // The DC operating point: the tube's own voltages (anode and grid to cathode), the
    // cathode against ground, the anode against ground.
    double dblVa = 0, dblVg = 0, dblVk = 0, dblVanode = 0;
    double dblIa = 0, dblIs = 0; // mA

    double dblGain = 0;   // mid-band, output over input: negative, the stage inverts
    double dblGainDb = 0; // 20 log10 |gain|

    // The largest symmetric output peak: the smaller of the peak up to cut-off (Ia = 0, the
    // anode at Ia (Ra || RL) above its DC) and the peak down to the grid at 0 V.
    double dblHeadroom = 0;
    bool blnGridLimited = false; // the grid at 0 V limits it, not cut-off

    // At the output peak asked for (the largest excursion of the output from its DC either
    // way): the input's peak, THD over the harmonics 2 to 9, and H2 and H3, each in % of the
    // fundamental. blnDistortion false: none asked for (a swing of 0).
    bool blnDistortion = false;
    double dblSwing = 0;
    double dblInputPeak = 0;
    double dblThd = 0, dblH2 = 0, dblH3 = 0;

    // Where the operating point or the swing leaves the measured curves: the model is
    // extrapolated there. Empty when it stays inside or nothing is known of the range.
    std::string strNote;
};

// The caution a stage on an implausible fit carries ("The fit is not plausible (EX 0.37 lies
// outside ...): the stage is the model's, not the tube's"); empty for a plausible fit.
std::string ImplausibleFitNote(const FitResult& fit);

// Samples of the one period solved for the distortion, and the harmonics read from it.
constexpr int StageSamples = 256;
constexpr int StageHarmonics = 9;

// Solves the stage; dblSwingVpk 0 for no distortion. Refused (blnOk false, strError) for a
// resistor at or below 0, B+ outside 1 to 1000 V, a fixed bias at or above 0 V, a pentode
// without a screen voltage, an operating point at cut-off or not found, a swing beyond the
// headroom.
StageResult SolveStage(const StageTube& tube, const StageCircuit& c, double dblSwingVpk);
