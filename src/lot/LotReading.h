#pragma once

#include "CurveDistance.h"
#include "CurveFamily.h"
#include "Grouping.h"
#include "SmallSignal.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One tube of a lot, a data file or a kept measurement, read as the instrument measured it and
// at the lot's operating point; and the lot as the grouping reads it.

struct TubeReading {
    QString strName;       // the file as given, or the kept tube ("12 (EL34-07)")
    CurveFamily family;    // as the file holds it
    CurveFamily measured;  // as the instrument measured it (UseAppliedVoltages): what is analysed
    bool blnPoint = false; // read at an operating point: parameters holds the result
    bool blnAtCurrent = false; // the point was given by its current (AtCurrent)
    Parameters parameters;
    // The bytes it was read from (MeasurementIdentity): the same bytes are one measurement,
    // which the grouping never puts in a group with itself.
    std::optional<uint64_t> intIdentity;
};

// What tells one measurement from another: the first 64 bits of the SHA-256 of its bytes, so
// that the same file twice, a link and its target or two copies are the same measurement.
uint64_t MeasurementIdentity(const QByteArray& bytes);

// A family read from a file as measured: the voltages applied for the set-points in the grid
// range a run chooses for its lowest grid voltage, the converter steps the readings show.
void UseAppliedVoltages(CurveFamily& family);

// Sets measured from family and, with a point, the parameters there. False with one line,
// "NAME: The operating point ...", when the family cannot be read at the point.
bool ReadTube(TubeReading& tube, const std::optional<OperatingPoint>& point, QString& strError);

// Tube k's family as measured, its strSource naming the tube; false with one line. Read once
// a pass of the curve metric, in the lot's order.
using LotFamily = std::function<bool(size_t intTube, CurveFamily& family, QString& strError)>;

// The lot as the grouping reads it: each tube's current and gm at the point (Ia, or Ia + Is
// with blnCathode), at a current its grid voltage there, and for the curve metric its curve
// signature (over the window range where one is given). False with one line naming the tube
// that cannot be matched. The curve metric reads the tubes' measured families, or with family
// each family through it, a tube at a time in two or three passes: a lot kept without its
// families holds one at a time.
bool LotOfReadings(const std::vector<const TubeReading*>& tubes, bool blnCathode,
                   GroupMetric metric, std::vector<LotTube>& lot, QString& strError,
                   const std::optional<CurveRange>& range = std::nullopt,
                   const LotFamily& family = {});

// The tubes of a list of readings (or of results that are readings), for LotOfReadings.
template <class Reading>
std::vector<const TubeReading*> ReadingsOf(const std::vector<Reading>& readings)
{
    std::vector<const TubeReading*> tubes;
    tubes.reserve(readings.size());
    for (const Reading& r : readings)
        tubes.push_back(&r);
    return tubes;
}
