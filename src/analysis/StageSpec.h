#pragma once

#include "Stage.h"

#include <string>
#include <string_view>

// A stage as typed on a command line:
//   Bplus=250,Ra=100k,Rk=1.5k[,RL=220k][,unbypassed]   cathode bias
//   Bplus=250,Ra=100k,Vg=-2[,RL=220k]                  fixed bias
// Numbers with a decimal point; resistances (ohm) take k and M ("1.5k", "2.2M").

// A resistance with an optional k or M; false unless the whole text is one.
bool ParseResistance(std::string_view strText, double& dblOhm);

// The stage, or false with one line naming what is wrong (a key unknown or given twice, a
// value that is not a number, a resistor at or below 0, Rk and Vg both or neither).
bool ParseStageSpec(std::string_view strSpec, StageCircuit& circuit, std::string& strError);
