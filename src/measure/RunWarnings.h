#pragma once

#include <QString>

// The warnings of the filament, relay and idle commands and of a run, shared by the blocking
// run control and the run session, so that both say exactly the same.
inline const QString WarnFilamentNotOn =
    QStringLiteral("The filament was not turned on due to a communication error with the Orvalo");
inline const QString WarnFilamentNotOff =
    QStringLiteral("The filament was not turned off due to a communication error with the Orvalo");
inline const QString WarnRelais = QStringLiteral("The range relais may not have been set properly "
                                                 "due to a communication problem with the Orvalo");
inline const QString WarnNotIdle =
    QStringLiteral("The tube may not have been left idle (no anode and screen voltage) due to a "
                   "communication error with the Orvalo");
inline const QString WarnRunAborted =
    QStringLiteral("The measurement was aborted due to a communication problem with the Orvalo");

// The idle that did not go through, naming the voltages of the last point command that went
// out whole.
QString IdleNotTakenText(double dblVa, double dblVs, double dblVg);

// Timing of a run.
inline constexpr double RelaisSettleWait = 1.0; // s after the range-relay command
inline constexpr double DebugPause = 3.0;       // s after each measure command with chkDebug
inline constexpr int ResultCurrentChars = 18;   // status and the four current sense fields
// s of silence before the idle after a fault: the instrument drops a partial command after a
// second without a character, so the idle is not taken for its rest.
inline constexpr double ResyncWait = 1.5;
// s at most of waiting for that silence: an instrument that keeps sending gets the idle then.
inline constexpr double SilenceLongest = 10.0;
