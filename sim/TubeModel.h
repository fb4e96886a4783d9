#pragma once

#include "TubeTable.h"

#include <string>
#include <string_view>
#include <vector>

// Koren's triode and pentode equations. A pentode's anode current rises above the knee as
// 1 + Va / Kla (its ra); its screen current is Koren's screen term plus the part of the
// cathode stream that the anode does not collect below its knee (the
// 1 - atan(Va / Kvb) / (pi / 2) share), so it rises steeply as Va falls toward 0.
struct TubeCurrents {
    double dblIa = 0; // mA
    double dblIs = 0; // mA
};

// The known tubes (TubeTable), the default first.
std::vector<std::string> TubeNames();
// Case-insensitive; nullptr when unknown.
const TubeParams* FindTube(std::string_view strName);

// Share of full emission at filament voltage dblVf: 0 up to half the rated voltage, a smooth
// rise (3s^2 - 2s^3 over s = 0..1) to 1 at 90 % of it (the heater tolerance), 1 above.
double EmissionFactor(double dblVf, double dblVfRated);

// Currents at the electrode voltages (V, against the cathode). blnFilamentOn false gives none.
TubeCurrents TubeModelCurrents(const TubeParams& tube, double dblVa, double dblVs, double dblVg,
                               double dblVf, bool blnFilamentOn = true);
