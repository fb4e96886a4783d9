#pragma once

#include "SpiceExport.h"
#include "Stage.h"

#include <string>

// A stage as an ngspice deck for the user's own simulation: the model's subcircuit (ngspice
// dialect, as SpiceModelText writes it), the circuit with its ideal capacitors made large (the
// bypass 1 F, the coupling 10 uF, which ngspice's transient still steps through briskly), the
// grid driven by a source (DC bias, AC 1 V, and a sine of the input peak the stage was solved
// for at 1 kHz), and a control block that prints the operating point (Va, Vg, Ia_mA, and Is_mA
// for a pentode, the tube's own voltages), the mid-band gain and the Fourier analysis of the
// output over the last of three periods. A header comment states the stage and the program's
// own results beside them. A pentode's screen sits on a source Vs above the cathode, its
// current returned through ground and Rk.
std::string StageDeckText(const SpiceModelInfo& model, const StageTube& tube,
                          const StageCircuit& circuit, const StageResult& result);

// The circuit as one line: "B+ 250 V, Ra 100k, Rk 1.5k bypassed, RL 220k" or "B+ 250 V, Ra
// 100k, Vg -2 V".
std::string StageCircuitLine(const StageCircuit& circuit);

// A resistance with its SI prefix, as SPICE and the stage's fields read it: "100k", "1.5k",
// "2.2M", "470".
std::string ResistanceText(double dblOhm);
