#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// Sorting a lot of tubes into matched pairs or quads at one operating point.
//
// A group is within tolerance when, for the current (Ia, or Ia + Is) and for gm, the spread of
// its members, (largest - smallest) / mean * 100, is at most the tolerance; read at a current
// (each tube at the grid voltage that gives it), also when the members' grid voltages lie
// within the grid voltage tolerance of each other. The grouping
// maximises the number of groups within tolerance and, among those, minimises the sum of the
// groups' costs: with the point metric a group's cost is the larger of its two spreads; with
// at a current the larger of the gm spread and the grid voltage spread in the same share of
// its tolerance; with the curve metric it is the largest whole-curve distance between two of its
// members (CurveDistance.h), and a group whose distance cannot be read is not formed.
//
// Tubes of the same identity (two readings of one tube, say) never share a group.
//
// The curve distances are read as the search asks for them, from each tube's signature: the
// memory grows with the lot, not with its pairs.
//
// Pairs are exact for any lot (a maximum weighted matching, BestPairs). Quads are exact up to
// QuadsExactLimit tubes (every partition searched by dynamic programming over subsets); above
// that GroupQuadsHeuristic: the lot in order of current, searched exactly in windows of
// QuadsWindow tubes from the lowest current up, the tubes a window leaves ungrouped carried into
// the next, a tube dropped once the next current is beyond the tolerance from it; three such
// passes with the first window cut at three offsets, the best of them kept.

enum class GroupSize { Pairs = 2, Quads = 4 };
enum class GroupMetric { Point, Curve };

// One tube of the lot, read at the operating point.
struct LotTube {
    double dblI = 0;  // mA
    double dblGm = 0; // mA/V
    // Curve metric: the tube's grid voltages at the lot's sample points (CurveSignature), NaN
    // where not read; empty with the point metric.
    std::vector<double> dblCurve;
    // At a current: the grid voltage that gives it, V; NaN at a grid voltage.
    double dblVg = std::numeric_limits<double>::quiet_NaN();
    // Tubes of the same identity are never grouped together; none: may join any tube.
    std::optional<uint64_t> intIdentity = {};
};

struct TubeGroup {
    std::vector<int> intMembers; // indices into the lot, ascending
    double dblSpreadI = 0;       // %
    double dblSpreadGm = 0;      // %
    // V, the largest curve distance between two members; NaN with the point metric.
    double dblCurveRms = std::numeric_limits<double>::quiet_NaN();
    bool blnWithin = false;
    // At a current: the members' mean grid voltage and largest - smallest, V; NaN otherwise.
    double dblVg = std::numeric_limits<double>::quiet_NaN();
    double dblSpreadVg = std::numeric_limits<double>::quiet_NaN();
};

struct LotGrouping {
    std::vector<TubeGroup> groups; // all within tolerance, the closest first
    std::vector<int> intUnmatched; // indices into the lot, ascending
    bool blnExact = true;          // false where the quads heuristic was used
    double dblCost = 0;            // the sum of the groups' costs (% or V)
};

constexpr int QuadsExactLimit = 16;
constexpr int QuadsWindow = 12;
constexpr int QuadsExactMost = 20;
// V: how far apart the grid voltages of a group read at a current may lie by default.
constexpr double DefaultVgTolerance = 0.1;

// (largest - smallest) / mean * 100 of the values; 0 for fewer than two; NaN when the mean is
// not above 0.
double SpreadPercent(const std::vector<double>& dblValues);

// The members' spreads, curve distance and whether they are within dblTolerance (%).
TubeGroup MakeGroup(const std::vector<LotTube>& lot, std::vector<int> intMembers,
                    double dblTolerance, GroupMetric metric,
                    double dblVgTolerance = DefaultVgTolerance);

// The best grouping (exact for pairs and for quads of up to QuadsExactLimit tubes).
LotGrouping GroupLot(const std::vector<LotTube>& lot, GroupSize size, double dblTolerance,
                     GroupMetric metric, double dblVgTolerance = DefaultVgTolerance);

// The best pairs, from each tube's intNearest closest partners first (PairMatching.h); exact
// for any intNearest.
LotGrouping GroupPairs(const std::vector<LotTube>& lot, double dblTolerance, GroupMetric metric,
                       int intNearest, double dblVgTolerance = DefaultVgTolerance);

// The two ways of sorting quads, for any size of lot (the exact one takes time and memory
// growing as 2^N; more than QuadsExactMost tubes give an empty result marked not exact).
LotGrouping GroupQuadsExact(const std::vector<LotTube>& lot, double dblTolerance,
                            GroupMetric metric, double dblVgTolerance = DefaultVgTolerance);
LotGrouping GroupQuadsHeuristic(const std::vector<LotTube>& lot, double dblTolerance,
                                GroupMetric metric, int intWindow = QuadsWindow,
                                double dblVgTolerance = DefaultVgTolerance);
