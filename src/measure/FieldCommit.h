#pragma once

#include "AppState.h"
#include "MainView.h"

#include <vector>

// The entry fields of the set-up and of the axes, in the order of the commit table.
const std::vector<Ctl>& EntryFields();

// Commit of an entry field (Enter typed into it, or focus lost), through the one table that
// holds for every field its name in warnings, the value it sets, how its text is read and the
// check that follows. A number field takes the number as typed; a 16-bit field rounds it to a
// whole number, halves to even; the stepping list is read value by value (ProcessVar2String).
// Text that cannot be taken over is refused: one warning names the field and its limits, the
// field shows its value again, nothing is stored and no check runs. Axis fields redraw the plot,
// taken over or not. A control that is no entry field commits nothing.
void CommitField(AppState& st, MainView& view, Ctl ctl);
