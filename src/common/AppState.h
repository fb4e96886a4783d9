#pragma once

#include "MeasMatrix.h"

#include <QString>
#include <array>
#include <cstdint>

// Run states of intRunState.
enum RunState : int16_t {
    RunIdle = 0,       // filament off as far as the program knows
    RunFilamentOn = 1, // filament on, ready to measure
    RunMeasuring = 2,  // a run is in progress
};

// Axis settings: volts on X, milliamperes on Y.
struct AxisState {
    int16_t intXcol = 0;     // table column on the X axis (4 Vg, 6 Va or 3 Vf)
    int16_t intCurveCol = 0; // table column whose value labels each curve (6 Va or 4 Vg)
    QString strXlabel;
    double dblXmin = 0;
    double dblXmax = 0;
    int16_t intXmajor = 0;
    int16_t intXminor = 0;
    double dblXlow = 0;  // lowest allowed dblXmin, its reset value
    double dblXhigh = 0; // highest allowed dblXmax, its reset value
    QString strYlabel;
    double dblYmin = 0;
    double dblYmax = 0;
    int16_t intYmajor = 0;
    int16_t intYminor = 0;
    double dblYlow = 0;
    double dblYhigh = 0;

    bool operator==(const AxisState&) const = default;
};

// Measurement set-up: Var1 swept, Var2 stepped (one curve each), Const1 and Const2 held.
struct SetupState {
    int16_t intMeasType = 0;
    double dblVar1Start = 0;
    double dblVar1StartDefault = 0;
    double dblVar1Low = 0;
    double dblVar1Stop = 0;
    double dblVar1StopDefault = 0;
    double dblVar1High = 0;
    int16_t intNintervals = 0;
    int16_t intNintervalsDefault = 0;
    int16_t intNintervalsMax = 0;
    static constexpr int MaxVar2 = 11;
    std::array<double, MaxVar2> dblVar2{}; // entries 0 .. intVar2Count - 1 are valid
    int16_t intVar2Count = 0;
    double dblVar2Default = 0;
    double dblVar2Low = 0;  // stepping values must be greater than this
    double dblVar2High = 0; // and less than this
    double dblConst1 = 0;
    double dblConst1Default = 0;
    double dblConst1Low = 0;
    double dblConst1High = 0;
    double dblConst2 = 0;
    double dblConst2Default = 0;
    double dblConst2Low = 0;
    double dblConst2High = 0;
    double dblDelay = 0; // s, always a whole number
    double dblDelayDefault = 0;
    double dblDelayLow = 0;
    double dblDelayHigh = 0;
};

// What the decoding of a row's result saw beyond the currents: whether a current's sense
// reading sat at the converter's limit (code 0 or 1023), where it cannot be told from a
// larger current, and which range that current was read in.
struct RowSense {
    bool blnIaAtLimit = false;
    bool blnIaHigh = false; // read with "Ia > 20 mA" ticked
    bool blnIsAtLimit = false;
    bool blnIsHigh = false; // read with "Is > 5 mA" ticked
    // The anode or screen sense reading sat at the converter's top (1023), where a higher
    // current range would read it.
    bool blnIaAtTop = false;
    bool blnIsAtTop = false;
    // The result held what the instrument never sends: a character that is not a hexadecimal
    // digit, or a status byte that is neither 00 nor the overload flag 01 of a reading at the
    // limit. The currents are kept as decoded; the point counts as a communication fault.
    bool blnGarbled = false;
};

// The measurement table and the copy kept by Store.
struct TableState {
    // Planned set-points and measured currents. The name (a table, not a double) is the one
    // the documented procedures use for the run's table, kept on purpose.
    MeasMatrix dblMatrix;
    // Per row of dblMatrix, cleared when the table is planned and written when the row's
    // result is decoded.
    std::array<RowSense, MeasMatrix::Rows> rowSense{};
    MeasMatrix dblMatrixStored; // the copy taken by Store
    bool blnRecall = false;     // stored curves shown
};

// Where the run stands. SetRunState (RunControl.h) is the only writer of intRunState.
struct RunStatus {
    int16_t intRunState = RunIdle;
    // True: the wide grid range (relay energised) decided for the run. The documented name,
    // spelled as the instrument's documentation spells it, kept on purpose.
    bool blnRangeRelais = false;

    // A run, the heater's soft start or the bias test is in progress (the run session's, or
    // DoMeasurement's on the stack): InstrumentFree holds off the commands of other handlers.
    bool blnInRun = false;
    // The heater's soft start is on the stack: Abort (or closing) switches the filament off
    // through it.
    bool blnHeating = false;
    // The escape character went out since the run or soft start on the stack began: the
    // instrument is off, and nothing more may be sent by them.
    bool blnEscaped = false;

    // The filament as it was last switched on: its voltage (row 0's Vf) and the clock when
    // the filament command went out. The idle after a run and the warm-up use them.
    double dblFilamentVf = 0;
    double dblFilamentAt = 0;
    // The last command to switch the filament off failed: it may still be on, whatever
    // intRunState says. Cleared by a filament command that went through, and by esc.
    bool blnFilamentUnsure = false;
};

// What protects the tube during a run, decided per point by the run control. A limit of 0 is
// off. All of it is off by default except the idle after a run.
struct ProtectionState {
    double dblPaMax = 0;       // W: Va * Ia + Vs * Is of a point above it ends its curve
    double dblIaMax = 0;       // mA: Ia of a point above it ends its curve
    double dblPg2Max = 0;      // W: Vs * Is (the screen's dissipation) above it ends its curve
    double dblSoftStart = 0;   // s: the filament's voltage ramped up over this time
    double dblWarmUp = 0;      // s: the first point waits this long after the filament is on
    bool blnAutoRange = false; // a reading at the converter's top switches to the high range
    bool blnSafeIdle = true;   // every run ends with Va = Vs = 0 V, Vg = 0 V, the filament on

    bool operator==(const ProtectionState&) const = default;
};

// The set-up's log and range boxes and the debug box, as the window shows them (mirrored
// from it when they change; SetMeasBox in MeasBoxes.h writes a box and its field together).
struct MeasOptions {
    bool blnLog = false;    // chkMeasLog: Var1 stepped logarithmically, crowded at its start
    bool blnIaHigh = false; // chkIa20mA: the anode current read in its high range
    bool blnIsHigh = false; // chkIs5mA: the screen current read in its high range
    bool blnDebug = false;  // chkDebug: a pause after each measure command

    bool operator==(const MeasOptions&) const = default;
};

// What a run measures with, copied as it starts: the type and set-up, the log box, the
// current ranges as its relay command sent them (auto-range changes them with the command it
// sends) and the protection. The run's rows are decoded in these ranges and Keep in Library
// records them; what the window changes meanwhile applies from the next run. The delay and the
// debug box are read as the run goes, as they act at once.
struct RunSnapshot {
    bool blnTaken = false; // a run has started since the program did
    SetupState setup;
    MeasOptions meas;
    ProtectionState protection;
    bool blnChangeShown = false; // the window has said once that a change waits for the next run
};

// What the plot draws besides the tables: the plot boxes and the stepping variable's name
// beside the curve labels, as the window shows them (mirrored from it when they change).
struct PlotOptions {
    bool blnGrid = false;   // chkGrid
    bool blnIa = false;     // chkIa
    bool blnIs = false;     // chkIs
    bool blnMarker = false; // chkMarker
    QString strNameVar2;    // lblNameVar2's caption

    bool operator==(const PlotOptions&) const = default;
};

// The one record of program-wide data, owned by the main window, in named parts; each
// function takes the narrowest part it needs. Every field starts at 0, False or empty;
// start-up and the type selection fill in the values.
struct AppState {
    static constexpr int MaxVar2 = SetupState::MaxVar2;

    AxisState axes;
    SetupState setup;
    MeasOptions meas;
    TableState tables;
    RunStatus run;
    ProtectionState protection;
    PlotOptions plot;
    RunSnapshot snapshot;
};
