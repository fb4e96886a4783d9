#pragma once

#include <string>

// The triode and pentode models: the one statement of their equations in the program. The
// SPICE export writes the same equations, and a test runs the export in ngspice against
// these functions.
//
// Voltages in volts against the cathode. The equations give amperes, as in SPICE, with
//   softplus(x) = ln(1 + e^x)
//   Triode:  E1 = (Va / KP) * softplus(KP * (1/MU + Vg / sqrt(KVB + Va^2)))
//            Ia = 2 * E1^EX / KG1   for E1 > 0, else 0
//   Pentode: E1 = (Vs / KP) * softplus(KP * (1/MU + Vg / Vs))
//            Ia = 2 * E1^EX / KG1 * atan(Va / KVB)   for E1 > 0, else 0
//            Is = E1^EX / KG2 * (1 + KS * (1 - atan(Va / KVS) / (pi/2)))   for E1 > 0, else 0
//   Dempwolf-Zoelzer triode:
//            Ik = G * (softplus(C * (Va/MU + Vg)) / C)^GAMMA
//            Ig = GG * (softplus(CG * Vg) / CG)^XI + IG0
//            Ia = Ik - Ig
// The factor 2 is Koren's (1 + sgn E1). The pentode's screen takes a share of the cathode
// stream that does not depend on Va (1/KG2) plus, below the anode's knee, the part of the
// stream the anode does not collect yet: KS times the share that falls from 1 at Va = 0 to 0
// well above KVS. With KS = 0 it is Koren's screen law on the same E1. No reverse current
// flows: Va enters the atans as Va >= 0, and a pentode with Vs <= 0 conducts nothing.
//
// ModelAt is the one evaluation every user of a model calls: currents in milliamperes (the
// unit of the measured curves; the only conversion between the two) and their slopes.

// Triode and Pentode are Koren's; Dempwolf the Dempwolf-Zoelzer triode.
enum class TubeModelKind { Triode, Pentode, Dempwolf };

struct KorenParams {
    double dblMu = 0;
    double dblEx = 0;
    double dblKg1 = 0;
    double dblKg2 = 0; // pentode only
    double dblKp = 0;
    double dblKvb = 0;
    double dblKs = 0;  // pentode only: the screen's share below the knee (0: none)
    double dblKvs = 0; // pentode only: the knee voltage of that share, V (used when KS > 0)
    // Dempwolf-Zoelzer only (MU above is its MU): the cathode law's G (A), C (1/V) and GAMMA,
    // and the grid current's GG (A), CG (1/V), XI and IG0 (A).
    double dblG = 0, dblC = 0, dblGamma = 0;
    double dblGg = 0, dblCg = 0, dblXi = 0, dblIg0 = 0;
};

// The grid current of the Dempwolf-Zoelzer paper's 12AX7, which the fit holds: this
// instrument measures no grid current to fit it to.
constexpr double DempwolfGg = 6.177e-4, DempwolfCg = 9.901, DempwolfXi = 1.314,
                 DempwolfIg0 = 8.025e-8;

// A model without a screen: Koren's triode or Dempwolf-Zoelzer's.
inline bool IsTriodeModel(TubeModelKind kind)
{
    return kind != TubeModelKind::Pentode;
}

struct ModelCurrents {
    double dblIa = 0; // mA
    double dblIs = 0; // mA, pentode only
};

// The model at one point: currents in mA and their slopes in mA/V. For a triode the screen
// terms are 0 and so is every slope by Vs.
struct ModelPoint {
    double dblIa = 0, dblIs = 0;
    double dblIaByVa = 0, dblIaByVg = 0, dblIaByVs = 0;
    double dblIsByVa = 0, dblIsByVg = 0, dblIsByVs = 0;
};

// "triode", "pentode" or "dempwolf".
const char* ModelKindName(TubeModelKind kind);

// ln(1 + e^x), without overflow for large x.
double SoftPlus(double dblX);

// E1 of the triode and of the pentode, volts.
double TriodeE1(const KorenParams& p, double dblVa, double dblVg);
double PentodeE1(const KorenParams& p, double dblVs, double dblVg);

// The pentode screen's share below the knee, 1 - atan(Va / KVS) / (pi/2) for Va >= 0; 0 when
// KS is 0.
double ScreenKneeShare(const KorenParams& p, double dblVa);

// The Dempwolf-Zoelzer triode's cathode and grid currents, mA.
double DempwolfCathodeMa(const KorenParams& p, double dblVa, double dblVg);
double DempwolfGridMa(const KorenParams& p, double dblVg);

// The model's currents at the electrode voltages, mA. A triode has no screen current.
ModelCurrents KorenCurrents(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVs,
                            double dblVg);

// Currents and slopes at (Va, Vg, Vs). The slopes are central differences of KorenCurrents
// over 1 mV (one-sided where a step would cross Va = 0 or Vs = 0).
ModelPoint ModelAt(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVg,
                   double dblVs);
