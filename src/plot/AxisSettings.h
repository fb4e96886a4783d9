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
void UpdateGraphFields(const AxisState& axes, Ui& ui);
void checkXminmax(AxisState& axes, Ui& ui);
void checkYminmax(AxisState& axes, Ui& ui);
void checkXticks(AxisState& axes, Ui& ui);
void checkYticks(AxisState& axes, Ui& ui);

// Preset buttons 1 to 3; 4 to 6 do nothing.
void cmdPreset_Click(AxisState& axes, Ui& ui, int intPreset);
