#pragma once

#include "AppState.h"
#include "Protection.h"

#include <QString>
#include <vector>

// The one note at the end of a run, about the points it measured and those it left out. Each
// part is there only when it has something to say; empty when none has.

// A curve cut short by the protection: the point that went beyond a limit, and how many
// planned points after it were not measured.
struct CurveCut {
    int intCurve = 0;
    int intSkipped = 0;
    LimitHit hit = LimitHit::None;
    double dblVa = 0;          // V, set, of the point that went beyond
    double dblWatts = 0;       // its dissipation
    double dblIa = 0;          // mA
    double dblScreenWatts = 0; // Vs * Is
    // The reading that counted sat at the converter's top: the current (and the watts) are
    // at least the values above, perhaps more.
    bool blnAtTop = false;
};

// The note for the table as the run left it and the curves it cut short:
// - points whose current sense reading sat at the converter's limit, with the range box to
//   tick or the note that the high range is exceeded (points with a garbled result excluded);
// - points whose result held what the instrument never sends, counted as communication faults;
// - the points not measured to protect the tube, per curve, with the limit and the reading.
QString RunEndNote(const TableState& tables, const ProtectionState& protection,
                   const std::vector<CurveCut>& cuts);
