#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The set-up file: what a run measures with, as JSON. The window's Save Set-up… writes it from
// its fields, boxes and protection; orvalo-measure --setup reads it and puts it into the fields
// through the window's own type selection and field checks. One object:
//   {"orvalo_setup": 1, "type": 3, "type_name": "I (Va) step Vgs, Vs, Vf constant",
//    "var1_start_V": 20, "var1_stop_V": 200, "intervals": 10, "log": false,
//    "var2_V": [-4, -8], "const1_V": 200, "const2_V": 6.3, "delay_s": 0,
//    "ia_above_20mA": false, "is_above_5mA": false,
//    "protection": {"pa_max_W": 0, "pg2_max_W": 0, "ia_max_mA": 0, "soft_start_s": 0,
//                   "warm_up_s": 0, "auto_range": false, "safe_idle": true}}
// "type" counts the measurement types from 1 in the order of the window's list; "type_name"
// is its entry, for people reading the file (not read back). "const2_V" is there for the types
// that use Const2 only. A limit of 0 is off.
struct SetupFile {
    int intMeasType = 0; // the list's index, 0..4
    double dblVar1Start = 0, dblVar1Stop = 0;
    int intNintervals = 0;
    bool blnLog = false;
    std::vector<double> dblVar2;
    double dblConst1 = 0;
    std::optional<double> dblConst2; // the types that use Const2
    double dblDelay = 0;             // whole seconds
    bool blnIaHigh = false;          // "Ia > 20 mA"
    bool blnIsHigh = false;          // "Is > 5 mA"
    ProtectionState protection;

    bool operator==(const SetupFile&) const = default;
};

inline constexpr int SetupFileFormat = 1;

// Whether the measurement type (the list's index) sets an electrode from Const2.
bool TypeUsesConst2(int intMeasType);

// The set-up as the window holds it.
SetupFile SetupOfWindow(const SetupState& setup, const MeasOptions& meas,
                        const ProtectionState& protection);

// The file's bytes: indented JSON, one key a line.
QByteArray SetupFileBytes(const SetupFile& file);

// Reads the file's bytes: nothing, with one line naming the key at fault, when it is not a
// set-up file of this program, a key is unknown or missing, a value has the wrong kind, the type
// or the number of intervals is no whole number, the delay is no whole number of seconds, or a
// protection value lies outside the range its Protection… field takes. The set-up's limits are
// the window's to check (ApplySetupFile).
std::optional<SetupFile> ReadSetupFile(const QByteArray& bytes, QString& strError);

// Puts the set-up into the state as a user would through the window: the type selected (its
// defaults, limits and axes applied), each field's text committed through the window's checks,
// the boxes ticked and the protection set. The fields are committed twice, so that a value
// refused only against the type's default of another field (a Start above the default Stop) is
// taken once that field holds its own value. The first warning of the second commit when the
// window's checks refuse the set-up, else empty text; the state then holds the set-up.
QString ApplySetupFile(AppState& st, MainView& view, const SetupFile& file);

// The set-up file's dialog filter, in the "text|pattern" form of MainView::AskSaveFileName.
QString SetupFileDialogFilter();

// Save Set-up…: the window's set-up and protection (SetupOfWindow) to a file the save dialog
// asks for (which refuses the tube library's own files), written whole or not at all; a
// failure shows one warning.
void SaveSetup(const AppState& st, MainView& view);
