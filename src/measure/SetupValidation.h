#pragma once

#include "AppState.h"
#include "MainView.h"

// The set-up fields commit through CommitField (FieldCommit.h).

// Checks the whole set-up; at the first broken rule one warning, a reset, UpdateMeasFields.
void CheckMeasFields(SetupState& setup, MainView& view);

// Parses the text of txtVar2 into dblVar2 and intVar2Count, then UpdateMeasFields.
void ProcessVar2String(SetupState& setup, MainView& view);
