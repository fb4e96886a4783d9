#pragma once

#include "AppState.h"

// The axes most plot tests draw on: Ia against Va, X 0..200 V in 4 x 5 divisions, Y 0..10 mA
// in 5 x 2, curves labelled by their Vg.
inline void SetVaAxes(AppState& st)
{
    st.axes.intXcol = ColVa;
    st.axes.intCurveCol = ColVg;
    st.axes.strXlabel = QStringLiteral("Va (V)");
    st.axes.strYlabel = QStringLiteral("I (mA)");
    st.axes.dblXmin = 0;
    st.axes.dblXmax = 200;
    st.axes.intXmajor = 4;
    st.axes.intXminor = 5;
    st.axes.dblYmin = 0;
    st.axes.dblYmax = 10;
    st.axes.intYmajor = 5;
    st.axes.intYminor = 2;
}
