#pragma once

#include "AppState.h"
#include "MainView.h"

// Copies the whole current table into the stored table.
void cmdStore_Click(TableState& tables);
// Shows or hides the stored curves, toggles the caption "Recall"/"Dismiss", redraws.
void cmdRecall_Click(TableState& tables, MainView& view);
