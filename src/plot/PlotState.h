#pragma once

#include "AppState.h"

// What the plot reads of the program state: the axis settings, the tables and the plot
// options. A caller that holds the whole AppState passes it as it is.
struct PlotState {
    const AxisState& axes;
    const TableState& tables;
    const PlotOptions& options;

    PlotState(const AxisState& axes, const TableState& tables, const PlotOptions& options)
        : axes(axes), tables(tables), options(options)
    {
    }
    PlotState(const AppState& st) // NOLINT: implicit
        : axes(st.axes), tables(st.tables), options(st.plot)
    {
    }
};
