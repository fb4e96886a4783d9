#pragma once

#include "AppState.h"
#include "Controls.h"
#include "MainView.h"

#include <array>
#include <utility>

// The check boxes MeasOptions mirrors, each with its field.
inline constexpr std::array<std::pair<Ctl, bool MeasOptions::*>, 4> MeasBoxes{{
    {Ctl::chkMeasLog, &MeasOptions::blnLog},
    {Ctl::chkIa20mA, &MeasOptions::blnIaHigh},
    {Ctl::chkIs5mA, &MeasOptions::blnIsHigh},
    {Ctl::chkDebug, &MeasOptions::blnDebug},
}};

// Ticks or clears one of those boxes and its field together, so that the two never disagree.
// Any other control is left alone.
inline void SetMeasBox(MeasOptions& meas, MainView& view, Ctl ctl, bool blnChecked)
{
    for (const auto& [ctlBox, blnField] : MeasBoxes)
        if (ctlBox == ctl) {
            meas.*blnField = blnChecked;
            view.SetChecked(ctl, blnChecked);
        }
}
