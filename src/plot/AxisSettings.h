#pragma once

#include "AppState.h"
#include "MainView.h"

// Tick counts allowed on either axis, major and minor alike.
constexpr int16_t TicksLow = 1;
constexpr int16_t TicksHigh = 10;

// The axis fields commit through CommitField (src/measure, FieldCommit.h).

// Start-up settings: X 0..400 V and Y 0..200 mA with 4 major and 4 minor ticks each, their
// fields written; the axis titles "Control Grid (V)" and "Current (mA)".
void StartAxes(AxisState& axes, MainView& view);

// Writes the eight axis fields from the settings.
void UpdateGraphFields(const AxisState& axes, MainView& view);
void checkXminmax(AxisState& axes, MainView& view);
void checkYminmax(AxisState& axes, MainView& view);
void checkXticks(AxisState& axes, MainView& view);
void checkYticks(AxisState& axes, MainView& view);

// Preset buttons 1 to 3; 4 to 6 do nothing.
void cmdPreset_Click(AxisState& axes, MainView& view, int intPreset);
