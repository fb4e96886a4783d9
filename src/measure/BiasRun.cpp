/*
 * Drives BiasTest over the link: each step that asks for a point is waited for, sent, read back
 * and decoded, and the reading goes into the test to give the next step. The loop ends on a
 * result, a refusal by the test, a stop or a link fault, and these share one way out through the
 * idle. PrepareBiasSetup fills the setup from the window's state beforehand.
 */
#include "BiasRun.h"

#include "CommandString.h"
#include "EchoProtocol.h"
#include "InstrumentCommands.h"
#include "InstrumentScale.h"
#include "ResultString.h"
#include "RunControl.h"
#include "SenseRange.h"

#include <cmath>

namespace
{

constexpr double QuietWait = 1.5; // s the line must be quiet after a fault

// For endings BiasTest knows nothing of; its own failures arrive as steps already made.
BiasStep Stopped(const std::string& strWhy, int intCommands)
{
    BiasStep step;
    step.kind = BiasStep::Kind::Failed;
    step.strWhy = strWhy;
    step.result.intCommands = intCommands;
    return step;
}

} // namespace

BiasStep RunBiasTest(const BiasSetup& setup, const RunStatus& run, MainView& view, LinkIo& io,
                     EventPump& pump, const BiasRunHooks& hooks)
{
    // Both early returns come before any traffic, so they need no idle.
    if (!InstrumentFree(run, io, InstrumentUse::Command))
        return Stopped("The Orvalo is busy", 0);
    BiasTest test(setup);
    BiasStep step = test.Start(io.clock.Now());
    if (step.kind != BiasStep::Kind::Point)
        return step; // refused before any command

    bool blnFault = false;
    BackInStep(io);
    // The anode range chosen here must be the one DecodeResult gets below, or the readings would
    // be scaled wrongly.
    SndString(view, io, RelaisCommand(setup.blnIaHigh, false, setup.blnRangeRelais), blnFault);
    int intCommands = 0;
    while (!blnFault && step.kind == BiasStep::Kind::Point) {
        const auto blnStop = [&hooks] { return hooks.blnStop && hooks.blnStop(); };
        const double dblWait = step.dblAt - io.clock.Now();
        if (dblWait > 0 && !pump.WaitEvents(dblWait, blnStop)) {
            step = Stopped("The bias test was stopped", intCommands);
            break;
        }
        // Regulation points are due at the last reading's time, so the wait above is skipped and
        // the stop must be asked here.
        if (blnStop()) {
            step = Stopped("The bias test was stopped", intCommands);
            break;
        }
        const BiasPoint& p = step.point;
        const CommandFrame frame =
            ComposeCommand(CmdMeasure, p.dblVa, p.dblVs, p.dblVg, p.dblVf, setup.blnRangeRelais);
        SndString(view, io, frame.strText, blnFault);
        QString strResult;
        if (!blnFault)
            RecString(view, io, strResult, blnFault);
        // Counts a command whose exchange failed too, but not a point stopped before it was sent.
        ++intCommands;
        if (blnFault)
            break;
        const ResultReading r = DecodeResult(strResult, setup.blnIaHigh, false);
        if (r.sense.blnGarbled) {
            blnFault = true;
            break;
        }
        const BiasReading reading{r.dblIa, r.sense.blnIaAtLimit, io.clock.Now()};
        // A copy, since p refers into step, which the next line overwrites.
        const BiasPoint point = step.point;
        step = test.Next(reading);
        if (hooks.onReading)
            hooks.onReading(test, reading);
        if (hooks.onRecord)
            hooks.onRecord(BiasRecord{point, reading, r.dblIs, r.sense.blnIsAtLimit});
    }
    if (blnFault) {
        step = Stopped("The bias test stopped: a communication error with the Orvalo", intCommands);
        // The instrument drops a command broken off once the line has been quiet.
        if (io.port.IsOpen())
            io.port.DiscardInput();
        // The stop hook cannot cut this wait short; the second discard drops what arrived during
        // it.
        pump.WaitEvents(QuietWait, [] { return false; });
        if (io.port.IsOpen())
            io.port.DiscardInput();
        io.blnOutOfStep = false;
    }
    if (hooks.blnEscaped && hooks.blnEscaped())
        return step;
    RunStatus idle;
    idle.blnRangeRelais = setup.blnRangeRelais;
    idle.dblFilamentVf = setup.dblVf;
    SendIdle(idle, view, io);
    return step;
}

double SetupVoltage(const SetupState& setup, SetFrom from)
{
    switch (from) {
    case SetFrom::Const1:
        return setup.dblConst1;
    case SetFrom::Const2:
        return setup.dblConst2;
    case SetFrom::Stepped:
        // A stepped electrode counts with its first value.
        return setup.intVar2Count > 0 ? setup.dblVar2[0] : std::nan("");
    case SetFrom::Swept:
        break;
    }
    return std::nan("");
}

// The caller fills Va, Ia and Vs of bias first; the range choice below reads Ia.
std::string PrepareBiasSetup(const SetupState& setup, const MeasOptions& meas,
                             const ProtectionState& protection, BiasSetup& bias)
{
    const MeasTypeRow* row = MeasTypeOf(setup.intMeasType);
    if (!row || row->vf == SetFrom::Swept || row->vf == SetFrom::Stepped)
        return "This measurement type sweeps the filament voltage: choose one with a Vf field";
    bias.dblVf = SetupVoltage(setup, row->vf);
    // Negated so that NaN is refused too.
    if (!(bias.dblVf > 0))
        return "The Vf field is 0 V: enter the tube's filament voltage";
    // The grid voltage is not known before: the wide range reaches every tube. The high current
    // range where the low one would read the target near its top.
    bias.blnRangeRelais = true;
    // If the low range ended at 50 mA, a target above 40 mA would take the high one.
    bias.blnIaHigh =
        meas.blnIaHigh || bias.dblIa > 0.8 * AnodeCurrentMa(SenseVolts(SenseCodeMax), false);
    bias.dblPaMax = protection.dblPaMax;
    bias.dblIaMax = protection.dblIaMax;
    return {};
}
