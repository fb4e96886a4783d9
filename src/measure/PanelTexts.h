#pragma once

#include "AppState.h"
#include "CommandString.h"

#include <QString>
#include <array>

// What the panel's set-point block shows for a command, without the window: each set-point's
// value, its code and the code's hexadecimal digits, for Va, Vs, Vg and Vf in that order.
struct SetPointText {
    QString strValue, strInteger, strHex;
    bool operator==(const SetPointText&) const = default;
};
using PanelSetPoints = std::array<SetPointText, 4>;

// A point's command: Va and Vs to one place, Vg and Vf to two.
PanelSetPoints PointPanelTexts(const CommandFrame& frame);
// A filament command: Va, Vs and Vg at 0, the filament's code and strVf as its value.
PanelSetPoints FilamentPanelTexts(const QString& strVf, long long intVfCode);
// The idle: Va and Vs at 0, Vg at 0 V in the run's grid range, the filament as switched on.
PanelSetPoints IdlePanelTexts(const RunStatus& run);
