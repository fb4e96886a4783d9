#pragma once

#include "ModelFit.h"
#include "TubeModels.h"

#include <string>

// A fitted (or hand-set) model as one SPICE subcircuit, in the text of one of two dialects:
//   - ngspice: B-sources with pow() and uramp(), read without a compatibility mode;
//   - LTspice/PSpice: G sources with VALUE = {...} and PWR/PWRS, Koren's
//     (PWR(E1,EX) + PWRS(E1,EX)) / KG1 being exactly 2 * E1^EX / KG1 for E1 > 0, else 0.
// Pins "A G K" (triode) or "A G2 G K" (pentode). The sources carry the equations of
// TubeModels.h in amperes. Qt-free: the caller writes the text.

enum class SpiceDialect { Ngspice, LTspice };

struct SpiceModelInfo {
    std::string strName;   // the subcircuit's name
    std::string strSource; // the measurement it came from (a file name), may be empty
    TubeModelKind kind = TubeModelKind::Triode;
    KorenParams params;
    bool blnFitted = false;   // the error below is a fit's
    ModelError error;         // the error against the measurement, when blnFitted
    bool blnGridDiode = true; // grid current: a diode IS = 1 nA, N = 1, with 1 ohm series, G to K
};

// "ngspice" or "ltspice".
const char* SpiceDialectName(SpiceDialect dialect);

// A subcircuit name as typed, with every character SPICE would not take in a name (blanks,
// dots, brackets, ...) turned into "_"; "TUBE" when nothing is left.
std::string SpiceName(const std::string& strTyped);

// A subcircuit name from a file name: the base name without folders and extension, as
// SpiceName makes it.
std::string DefaultModelName(const std::string& strFileName);

// The subcircuit's text, lines ended by "\n", with a header comment: the model and its
// convention, the parameters, the fitted error and the measurement.
std::string SpiceModelText(const SpiceModelInfo& info, SpiceDialect dialect);
