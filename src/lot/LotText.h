#pragma once

#include "Grouping.h"
#include "SmallSignal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A lot's grouping as the programs print it, with its members named by the caller (files or
// the ids of kept tubes).

// {"group": {"by", "tolerance_percent", "point": {Va, Vg}, "current", "metric", "exact",
// "groups": [{strKey: [...], "dIa_percent", "dgm_percent", "within_tolerance"
// [, "curve_rms_V"]}], "unmatched": [...]}}; members named by names. At a current the point
// holds Ia (and Vs where given), the group "vg_tolerance_mV", each group "Vg_V" (the members'
// mean) and "dVg_mV" (largest - smallest).
QJsonObject GroupJson(GroupSize size, double dblTolerance, double dblVgTolerance,
                      const OperatingPoint& point, bool blnCathode, GroupMetric metric,
                      const LotGrouping& grouping, const QJsonArray& names, const QString& strKey);
// A table: a line per group, then the unmatched.
QString GroupText(GroupSize size, double dblTolerance, double dblVgTolerance,
                  const OperatingPoint& point, bool blnCathode, GroupMetric metric,
                  const LotGrouping& grouping, const QStringList& names);

// "at Va 250 V, Vg -2 V" or "at Va 250 V, Ia 40 mA, Vs 250 V": where a lot is read.
QString PointWords(const OperatingPoint& point);
