#pragma once

#include "AppState.h"
#include "BiasTest.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "MainView.h"
#include "MeasTypeTable.h"

#include <functional>
#include <string>

// The bias test on the instrument: the relay command of its current range and grid range, then
// the point commands BiasTest asks for, each sent with the echo check and its result read and
// decoded as a run's are, at the times it asks for them (waiting through the pump); the idle a
// run ends with after it, whatever the outcome (after a fault once the line has been quiet).
// A reading with the point command it answers and the screen current, for a caller that keeps
// the test's readings.
struct BiasRecord {
    BiasPoint point;
    BiasReading reading;
    double dblIs = 0; // mA
    bool blnIsClipped = false;
};

struct BiasRunHooks {
    // After each reading: the countdown and the readings so far.
    std::function<void(const BiasTest&, const BiasReading&)> onReading;
    // After each reading too, with its point.
    std::function<void(const BiasRecord&)> onRecord;
    // Asked before each command: true stops the test (then the idle goes out).
    std::function<bool()> blnStop;
    // Asked with the stop: true when the escape character has switched the instrument off, so
    // that nothing more goes out, not even the idle (which would switch the filament on again).
    std::function<bool()> blnEscaped;
};

// A refusal sends nothing; so does a run or an exchange in progress (InstrumentFree).
BiasStep RunBiasTest(const BiasSetup& setup, const RunStatus& run, MainView& view, LinkIo& io,
                     EventPump& pump, const BiasRunHooks& hooks = {});

// What the set-up sets an electrode to; NaN where it is swept.
double SetupVoltage(const SetupState& setup, SetFrom from);

// The test at the target's Va, Ia and Vs as Bias Test… makes it from the window: Vf from the
// type's Vf field, the wide grid range (the grid voltage is not known before), the anode's high
// current range where its box is ticked or the low one would read the target near its top, Pa
// max and Ia max of the protection. Empty, or why the set-up gives no test (a type that sweeps
// or steps Vf, a Vf of 0 V).
std::string PrepareBiasSetup(const SetupState& setup, const MeasOptions& meas,
                             const ProtectionState& protection, BiasSetup& bias);
