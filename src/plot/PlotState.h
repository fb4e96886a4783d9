#pragma once

#include "AppState.h"

// What the plot reads of the program state: the axis settings and the tables. A caller that
// holds the whole AppState passes it as it is.
struct PlotState {
    const AxisState& axes;
    const TableState& tables;

    PlotState(const AxisState& axes, const TableState& tables) : axes(axes), tables(tables) {}
    PlotState(const AppState& st) : axes(st.axes), tables(st.tables) {} // NOLINT: implicit
};
