#pragma once

#include "Grouping.h"

// The grouping with the curve distances of every two tubes read into a table before the
// search, as Grouping.h's functions were before they read each distance when asked for it:
// kept to hold them to the same groups and costs.
namespace dense
{

double SpreadPercent(const std::vector<double>& dblValues);
TubeGroup MakeGroup(const std::vector<LotTube>& lot, std::vector<int> intMembers,
                    double dblTolerance, GroupMetric metric,
                    double dblVgTolerance = DefaultVgTolerance);
LotGrouping GroupLot(const std::vector<LotTube>& lot, GroupSize size, double dblTolerance,
                     GroupMetric metric, double dblVgTolerance = DefaultVgTolerance);
LotGrouping GroupPairs(const std::vector<LotTube>& lot, double dblTolerance, GroupMetric metric,
                       int intNearest, double dblVgTolerance = DefaultVgTolerance);
LotGrouping GroupQuadsExact(const std::vector<LotTube>& lot, double dblTolerance,
                            GroupMetric metric, double dblVgTolerance = DefaultVgTolerance);
LotGrouping GroupQuadsHeuristic(const std::vector<LotTube>& lot, double dblTolerance,
                                GroupMetric metric, int intWindow = QuadsWindow,
                                double dblVgTolerance = DefaultVgTolerance);

} // namespace dense
