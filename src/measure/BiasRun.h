#pragma once

#include "AppState.h"
#include "BiasTest.h"
#include "EventPump.h"
#include "LinkIo.h"
#include "MainView.h"

#include <functional>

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
