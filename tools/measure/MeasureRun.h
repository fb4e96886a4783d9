#pragma once

#include "AppState.h"
#include "BiasTest.h"
#include "ConsoleView.h"

#include <QString>

// The instrument's part of orvalo-measure, the only code that talks to it: the filament
// switched on as Turn on Filament does (with the soft start), the run or the bias test, the
// idle the run ends with, then the filament off. SIGINT, SIGTERM and SIGHUP end the run as
// Abort does (the point in progress is finished, then the idle and the filament off).
// Everything goes through the run session on the application's event loop.

struct MeasureEnd {
    int intSignal = 0;          // the signal that ended it, 0 for none
    bool blnFilamentOn = false; // the filament was switched on
    // The last command to switch the filament off failed: it may still be on.
    bool blnFilamentUnsure = false;
};

// The set-up in st measured into st.tables on the instrument at strDevice, as Measure Curve
// measures it (the warm-up, the protection, the run's notes as warnings of view).
MeasureEnd MeasureFamily(AppState& st, const QString& strDevice, ConsoleView& view);

// The bias test bias (made by PrepareBiasSetup) on the instrument at strDevice, once the
// filament has been on for the warm-up time; its countdown as progress of view.
MeasureEnd MeasureBias(AppState& st, const QString& strDevice, ConsoleView& view,
                       const BiasSetup& bias, BiasStep& step);
