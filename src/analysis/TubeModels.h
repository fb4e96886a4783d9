#pragma once

#include <string>

// Koren's triode and pentode models: the one statement of their equations in the program.
// The SPICE export writes the same equations, and a test runs the export in ngspice against
// these functions.
//
// Voltages in volts against the cathode. The equations give amperes, as in SPICE, with
//   softplus(x) = ln(1 + e^x)
//   Triode:  E1 = (Va / KP) * softplus(KP * (1/MU + Vg / sqrt(KVB + Va^2)))
//            Ia = 2 * E1^EX / KG1   for E1 > 0, else 0
//   Pentode: E1 = (Vs / KP) * softplus(KP * (1/MU + Vg / Vs))
//            Ia = 2 * E1^EX / KG1 * atan(Va / KVB)   for E1 > 0, else 0
//            Is = (Vs/MU + Vg)^EX / KG2              for Vs/MU + Vg > 0, else 0
// The factor 2 is Koren's (1 + sgn E1). No reverse current flows: a pentode's atan takes
// Va >= 0, and a pentode with Vs <= 0 conducts nothing.
//
// KorenCurrents returns milliamperes, the unit of the measured curves; it is the only
// conversion between the two.

enum class TubeModelKind { Triode, Pentode };

struct KorenParams {
    double dblMu = 0;
    double dblEx = 0;
    double dblKg1 = 0;
    double dblKg2 = 0; // pentode only
    double dblKp = 0;
    double dblKvb = 0;
};

struct ModelCurrents {
    double dblIa = 0; // mA
    double dblIs = 0; // mA, pentode only
};

// "triode" or "pentode".
const char* ModelKindName(TubeModelKind kind);

// ln(1 + e^x), without overflow for large x.
double SoftPlus(double dblX);

// E1 of the triode and of the pentode, volts.
double TriodeE1(const KorenParams& p, double dblVa, double dblVg);
double PentodeE1(const KorenParams& p, double dblVs, double dblVg);

// The model's currents at the electrode voltages, mA. A triode has no screen current.
ModelCurrents KorenCurrents(TubeModelKind kind, const KorenParams& p, double dblVa, double dblVs,
                            double dblVg);
