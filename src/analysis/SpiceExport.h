#pragma once

#include "ModelFit.h"
#include "TubeModels.h"

#include <optional>
#include <string>
#include <string_view>

// A fitted (or hand-set) model as one SPICE subcircuit, in the text of one of two dialects:
//   - ngspice: B-sources with pow() and uramp(), read without a compatibility mode;
//   - LTspice/PSpice: G sources with VALUE = {...} and PWR/PWRS, Koren's
//     (PWR(E1,EX) + PWRS(E1,EX)) / KG1 being exactly 2 * E1^EX / KG1 for E1 > 0, else 0.
// Pins "A G K" (triode) or "A G2 G K" (pentode). The sources carry the equations of
// TubeModels.h in amperes. Qt-free: the caller writes the text.

enum class SpiceDialect { Ngspice, LTspice };

// The order of the subcircuit's pins: Standard "A G K" / "A G2 G K"; Koren "P G K" / "P G2 G
// K" in the order of Koren's library, 1 plate, 2 screen, 3 grid, 4 cathode (the same order).
enum class SpicePins { Standard, Koren };

// Interelectrode capacitances, F; 0 leaves one out. Cg2: screen to cathode (pentodes).
struct SpiceCaps {
    double dblCgk = 0, dblCga = 0, dblCak = 0, dblCg2 = 0;
    bool Any() const { return dblCgk > 0 || dblCga > 0 || dblCak > 0 || dblCg2 > 0; }
};

struct SpiceModelInfo {
    std::string strName;   // the subcircuit's name
    std::string strSource; // the measurement it came from (a file name), may be empty
    TubeModelKind kind = TubeModelKind::Triode;
    KorenParams params;
    bool blnFitted = false;   // the error below is a fit's
    ModelError error;         // the error against the measurement, when blnFitted
    bool blnGridDiode = true; // grid current: a diode IS = 1 nA, N = 1, with 1 ohm series, G to K
    double dblGridStopper = 2000; // ohms between the grid pin and the grid inside; 0: none
    SpicePins pins = SpicePins::Standard;
    SpiceCaps caps;
    bool blnTriodeConnected = false; // a Va=Vs family fitted as a triode on Ia + Is
    bool blnRange = false;           // range holds the fitted voltages
    FitRange range;
};

// The dialect's name as the command line takes it: "ngspice" or "ltspice".
const char* SpiceDialectName(SpiceDialect dialect);
// The dialect of that name, spelt exactly as SpiceDialectName spells it; none for other text.
std::optional<SpiceDialect> SpiceDialectNamed(std::string_view strName);

// A subcircuit name as typed, with every character SPICE would not take in a name (blanks,
// dots, brackets, ...) turned into "_"; "TUBE" when nothing is left.
std::string SpiceName(const std::string& strTyped);

// A subcircuit name from a file name: the base name without folders and extension, as
// SpiceName makes it.
std::string DefaultModelName(const std::string& strFileName);

// The subcircuit's text, lines ended by "\n", with a header comment: the model and its
// convention, the parameters, the fitted error, the range fitted over and the measurement.
// The grid pin reaches the equations' grid through the stopper; the grid diode and the
// capacitances sit on that inner grid.
std::string SpiceModelText(const SpiceModelInfo& info, SpiceDialect dialect);
