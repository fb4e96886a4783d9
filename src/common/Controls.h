#pragma once

// The window's controls that the program's functions read or write, by their object names.
//
// Adding a control:
// 1. Put it on the form (src/app/Form1.ui) with its kind's prefix in the name (cmd, txt, lbl,
//    chk, cbo, pic), its place, caption and font, and its place in the Tab order; add its row
//    to the design table of tests/app/tst_layout.cpp and, if it takes the focus, to the Tab
//    order of tests/app/tst_keyboard.cpp.
// 2. Add its name below, in its frame's group. Ctl::name and CtlName follow; Form1 takes the
//    widget from uic's typed member of that name, so a form that lacks it does not compile.
//    Keep the numbered blocks (lblStr1..8, lblInt1..8, lblVal1..8) and the axis fields
//    txtXmin..txtYminor together.
// 3. The functions reach it through MainView (Text, SetText, SetChecked, ...), which Form1 serves
//    by the widget's kind: labels, line edits, buttons, check boxes and drop-down lists; FakeView
//    keeps a record for every control, so tests need nothing more. A check box the functions
//    read is mirrored into a field of AppState (MeasOptions, PlotOptions) and read there.
// 4. Its event: one line in Form1::WireEvents that calls the handler, a function of the
//    subsystem it belongs to that takes the narrowest part of AppState it needs. A handler
//    that talks to the instrument asks InstrumentFree (RunControl.h) first. An entry field
//    gets a row of the commit table in src/measure/FieldCommit.cpp instead: name in warnings,
//    target, kind, limits and check; Form1 commits it on Enter and when it is left.
// clang-format off
#define ORVALO_CONTROLS(X)                                                                         \
    /* set-up frame */                                                                             \
    X(cboMeasType) X(lblNameVar1) X(lblNameVar2) X(lblNameConst1) X(lblNameConst2)                 \
    X(txtMeasStart) X(txtMeasStop) X(txtMeasNintv) X(txtVar2) X(txtConst1) X(txtConst2)            \
    X(txtDelay) X(chkMeasLog) X(chkIa20mA) X(chkIs5mA) X(cmdMeasStart) X(lblInProgress)            \
    X(cmdMeasStop)                                                                                 \
    /* communication frame: set-point block */                                                    \
    X(lblValueVa) X(lblValueVs) X(lblValueVg) X(lblValueVf)                                        \
    X(lblIntegerVa) X(lblIntegerVs) X(lblIntegerVg) X(lblIntegerVf)                                \
    X(lblStringVa) X(lblStringVs) X(lblStringVg) X(lblStringVf)                                    \
    /* communication frame: traffic */                                                            \
    X(lblStringSend) X(lblStringEcho) X(cboComNumber) X(cmdCloseCom) X(cmdEsc) X(lblStat)          \
    X(chkDebug)                                                                                    \
    /* communication frame: result block */                                                       \
    X(lblStr1) X(lblStr2) X(lblStr3) X(lblStr4) X(lblStr5) X(lblStr6) X(lblStr7) X(lblStr8)        \
    X(lblInt1) X(lblInt2) X(lblInt3) X(lblInt4) X(lblInt5) X(lblInt6) X(lblInt7) X(lblInt8)        \
    X(lblVal1) X(lblVal2) X(lblVal3) X(lblVal4) X(lblVal5) X(lblVal6) X(lblVal7) X(lblVal8)        \
    /* curve output frame */                                                                      \
    X(picScreen) X(txtXmin) X(txtXmax) X(txtXmajor) X(txtXminor) X(txtYmin) X(txtYmax)             \
    X(txtYmajor) X(txtYminor) X(chkIa) X(chkIs) X(chkMarker) X(chkGrid) X(cmdPreset1)              \
    X(cmdPreset2) X(cmdPreset3) X(cmdPreset4) X(cmdPreset5) X(cmdPreset6) X(cmdSave) X(cmdStore)   \
    X(cmdRecall)
// clang-format on

enum class Ctl {
#define ORVALO_CTL_ENUM(name) name,
    ORVALO_CONTROLS(ORVALO_CTL_ENUM)
#undef ORVALO_CTL_ENUM
        Count
};

// The object name of a control ("lblStr1").
const char* CtlName(Ctl ctl);

// The result block labels of field k = 1..8, and the set-point block labels by electrode.
Ctl LblStr(int k);
Ctl LblInt(int k);
Ctl LblVal(int k);
