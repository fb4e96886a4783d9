#pragma once

// What the instrument applies and resolves: the voltage of the code a set-point is sent as,
// and the current one converter code stands for in each range. The link fills it from its
// own code functions (AppliedReadback in src/link); the analysis reads a family's set
// voltages and its readings through it. Plain function pointers and numbers, Qt-free.
struct SetPointReadback {
    double (*va)(double dblSet) = nullptr;
    double (*vs)(double dblSet) = nullptr;
    double (*vg)(double dblSet) = nullptr; // in the grid range of the run
    double (*vf)(double dblSet) = nullptr;
    double dblIaSteps[2] = {}; // mA: low range, high range ("Ia > 20 mA")
    double dblIsSteps[2] = {}; // mA: low range, high range ("Is > 5 mA")
    // V of one set-point code: the anode's (and the screen's), the grid's in the run's range.
    double dblVaStep = 0;
    double dblVgStep = 0;
};
