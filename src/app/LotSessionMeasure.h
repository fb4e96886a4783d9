#pragma once

#include "KeptMeasurement.h"
#include "LotSession.h"

#include <QString>
#include <functional>
#include <optional>

// What the Lot Session window asks of the main window for each tube, and what it gets back:
// the window measures (the bias test or a run of its set-up, the filament switched on first and
// off after, so that the next tube can go in); the Lot Session window keeps and shows it.

struct LotMeasureHooks {
    std::function<void(const QString&)> onProgress; // "settling, 7 s left"
    std::function<bool()> blnStop;                  // asked between the test's commands
};

struct LotMeasured {
    bool blnDone = false;
    QString strWhy;                     // why nothing was measured, when not done
    KeptMeasurement kept;               // bytes, set-up, flags, date, note; no type or label yet
    std::optional<LotBiasFigures> bias; // a bias test's own figures
};

// Told once what the measurement of a tube came to, when the instrument is at rest again.
using LotMeasureDone = std::function<void(const LotMeasured&)>;
