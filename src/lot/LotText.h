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
// [, "curve_rms_V"]}], "unmatched": [...]}}; members named by names.
QJsonObject GroupJson(GroupSize size, double dblTolerance, const OperatingPoint& point,
                      bool blnCathode, GroupMetric metric, const LotGrouping& grouping,
                      const QJsonArray& names, const QString& strKey);
// A table: a line per group, then the unmatched.
QString GroupText(GroupSize size, double dblTolerance, const OperatingPoint& point, bool blnCathode,
                  GroupMetric metric, const LotGrouping& grouping, const QStringList& names);
