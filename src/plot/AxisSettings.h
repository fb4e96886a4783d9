#pragma once

#include "AppState.h"
#include "Ui.h"

// Tick counts allowed on either axis, major and minor alike.
constexpr int16_t TicksLow = 1;
constexpr int16_t TicksHigh = 10;

// The axis fields commit through CommitField (src/measure, FieldCommit.h).

// Start-up settings: X 0..400 V and Y 0..200 mA with 4 major and 4 minor ticks each, their
// fields written; the axis titles "Control Grid (V)" and "Current (mA)".
void StartAxes(AxisState& axes, Ui& ui);

// Writes the eight axis fields from the settings.
void UpdateGraphFields(const AppState& st, Ui& ui);
void checkXminmax(AppState& st, Ui& ui);
void checkYminmax(AppState& st, Ui& ui);
void checkXticks(AppState& st, Ui& ui);
void checkYticks(AppState& st, Ui& ui);

// Preset buttons 1 to 3; 4 to 6 do nothing.
void cmdPreset_Click(AppState& st, Ui& ui, int intPreset);
