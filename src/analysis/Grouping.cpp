#include "Grouping.h"

#include "CurveDistance.h"

#include "PairMatching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Within the tolerance, allowing for the last digit of a computed ratio.
bool Within(double dblPercent, double dblTolerance)
{
    // The absolute term keeps a tolerance of 0 usable. A NaN percentage compares false, so a
    // spread that cannot be computed counts as outside.
    return dblPercent <= dblTolerance * (1 + 1e-9) + 1e-12;
}

// (largest - smallest) / mean * 100 of two values, as SpreadPercent computes it.
double PairSpread(double x, double y)
{
    const double dblMean = (x + y) / 2.0;
    if (!(dblMean > 0))
        return NaN;
    return (std::max(x, y) - std::min(x, y)) / dblMean * 100;
}

// The lot with the curve distances of every two tubes read once.
class Lot
{
public:
    Lot(const std::vector<LotTube>& tubes, double dblTolerance, GroupMetric metric,
        double dblVgTolerance)
        : tubes(tubes), dblTolerance(dblTolerance), metric(metric), dblVgTolerance(dblVgTolerance)
    {
        if (metric != GroupMetric::Curve)
            return;
        const size_t n = tubes.size();
        distance.assign(n * n, NaN);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const double d = CurveDistance(tubes[i].dblCurve, tubes[j].dblCurve);
                distance[i * n + j] = distance[j * n + i] = d;
                if (std::isfinite(d))
                    dblDistanceMost = std::max(dblDistanceMost, d);
            }
    }

    int Size() const { return static_cast<int>(tubes.size()); }
    double I(int i) const { return tubes[static_cast<size_t>(i)].dblI; }
    double Vg(int i) const { return tubes[static_cast<size_t>(i)].dblVg; }
    GroupMetric Metric() const { return metric; }
    double Tolerance() const { return dblTolerance; }
    // No cost of a group that may be formed is larger.
    double CostMost() const
    {
        return metric == GroupMetric::Curve ? dblDistanceMost : dblTolerance * (1 + 1e-9) + 1e-12;
    }

    TubeGroup Make(std::vector<int> intMembers) const
    {
        std::sort(intMembers.begin(), intMembers.end());
        TubeGroup g;
        std::vector<double> dblI, dblGm;
        for (int m : intMembers) {
            dblI.push_back(tubes[static_cast<size_t>(m)].dblI);
            dblGm.push_back(tubes[static_cast<size_t>(m)].dblGm);
        }
        g.dblSpreadI = SpreadPercent(dblI);
        g.dblSpreadGm = SpreadPercent(dblGm);
        g.blnWithin = Within(g.dblSpreadI, dblTolerance) && Within(g.dblSpreadGm, dblTolerance);
        // Read at a current: the grid voltages too, within their own tolerance.
        if (!intMembers.empty() && std::isfinite(Vg(intMembers.front()))) {
            double dblLow = Vg(intMembers.front()), dblHigh = dblLow, dblSum = 0;
            for (int m : intMembers) {
                dblLow = std::min(dblLow, Vg(m));
                dblHigh = std::max(dblHigh, Vg(m));
                dblSum += Vg(m);
            }
            g.dblVg = dblSum / static_cast<double>(intMembers.size());
            g.dblSpreadVg = dblHigh - dblLow;
            g.blnWithin = g.blnWithin && Within(g.dblSpreadVg, dblVgTolerance);
        }
        if (metric == GroupMetric::Curve) {
            double dblLargest = 0;
            for (size_t a = 0; a < intMembers.size(); ++a)
                for (size_t b = a + 1; b < intMembers.size(); ++b) {
                    const double d = Distance(intMembers[a], intMembers[b]);
                    dblLargest = std::isfinite(d) ? std::max(dblLargest, d) : NaN;
                    if (!std::isfinite(dblLargest))
                        break;
                }
            g.dblCurveRms = dblLargest;
        }
        g.intMembers = std::move(intMembers);
        return g;
    }

    // What the grouping minimises; NaN for a group that may not be formed.
    double Cost(const TubeGroup& g) const
    {
        if (!g.blnWithin || !Apart(g.intMembers))
            return NaN;
        if (metric == GroupMetric::Curve)
            return g.dblCurveRms;
        return std::max({g.dblSpreadI, g.dblSpreadGm, VgCost(g.dblSpreadVg)});
    }

    // The grid voltage spread of a group within tolerance weighs as the same share of the
    // tolerance as of its own (50 mV of 100 mV as 2.5 % of 5 %), never above CostMost; 0 at a
    // grid voltage (NaN).
    double VgCost(double dblSpreadVg) const
    {
        if (!std::isfinite(dblSpreadVg) || !(dblVgTolerance > 0))
            return 0;
        return std::min(dblSpreadVg / dblVgTolerance, 1 + 1e-9) * dblTolerance;
    }

    // Cost(Make({a, b})) without building the group.
    double PairCost(int a, int b) const
    {
        const LotTube &x = tubes[static_cast<size_t>(a)], &y = tubes[static_cast<size_t>(b)];
        const double dblSpreadI = PairSpread(x.dblI, y.dblI);
        const double dblSpreadGm = PairSpread(x.dblGm, y.dblGm);
        // Read at a current: the grid voltages within their own tolerance, as Make has it.
        const double dblSpreadVg = std::fabs(x.dblVg - y.dblVg);
        const bool blnVg = std::isfinite(x.dblVg);
        if (!Within(dblSpreadI, dblTolerance) || !Within(dblSpreadGm, dblTolerance) ||
            (blnVg && !Within(dblSpreadVg, dblVgTolerance)) ||
            (x.intIdentity && x.intIdentity == y.intIdentity))
            return NaN;
        if (metric == GroupMetric::Curve)
            return Distance(a, b);
        return std::max({dblSpreadI, dblSpreadGm, VgCost(dblSpreadVg)});
    }

    // Expects groups with finite costs: a NaN would spoil the total and leave the sort without a
    // valid ordering. Tubes in no group are listed as unmatched in ascending order.
    LotGrouping Result(std::vector<TubeGroup> groups, bool blnExact) const
    {
        LotGrouping r;
        r.blnExact = blnExact;
        std::vector<bool> blnGrouped(tubes.size(), false);
        for (const TubeGroup& g : groups) {
            r.dblCost += Cost(g);
            for (int m : g.intMembers)
                blnGrouped[static_cast<size_t>(m)] = true;
        }
        // Equal costs fall back to the member lists, so the order does not depend on how the
        // groups were found.
        std::sort(groups.begin(), groups.end(), [this](const TubeGroup& a, const TubeGroup& b) {
            const double ca = Cost(a), cb = Cost(b);
            return ca != cb ? ca < cb : a.intMembers < b.intMembers;
        });
        r.groups = std::move(groups);
        for (size_t i = 0; i < tubes.size(); ++i)
            if (!blnGrouped[i])
                r.intUnmatched.push_back(static_cast<int>(i));
        return r;
    }

private:
    double Distance(int a, int b) const
    {
        return distance[static_cast<size_t>(a) * tubes.size() + static_cast<size_t>(b)];
    }

    // No two members of the same identity.
    bool Apart(const std::vector<int>& intMembers) const
    {
        for (size_t a = 0; a < intMembers.size(); ++a) {
            const std::optional<uint64_t>& id =
                tubes[static_cast<size_t>(intMembers[a])].intIdentity;
            if (!id)
                continue;
            for (size_t b = a + 1; b < intMembers.size(); ++b)
                if (tubes[static_cast<size_t>(intMembers[b])].intIdentity == id)
                    return false;
        }
        return true;
    }

    const std::vector<LotTube>& tubes;
    double dblTolerance;
    GroupMetric metric;
    double dblVgTolerance;        // V
    std::vector<double> distance; // n * n, curve metric only
    double dblDistanceMost = 0;
};

// The pairs of a lot that may be formed, found along the tubes in order of current: a pair's
// current spread grows as its two currents move apart, and a pair is within tolerance only
// where that spread is. Tubes whose current is not above 0 are tried with every tube.
class LotPairs : public PairCandidates
{
public:
    explicit LotPairs(const Lot& lot) : lot(lot), rank(static_cast<size_t>(lot.Size()), -1)
    {
        for (int t = 0; t < lot.Size(); ++t)
            (lot.I(t) > 0 && std::isfinite(lot.I(t)) ? order : odd).push_back(t);
        std::stable_sort(order.begin(), order.end(),
                         [&lot](int a, int b) { return lot.I(a) < lot.I(b); });
        for (size_t k = 0; k < order.size(); ++k)
            rank[static_cast<size_t>(order[k])] = static_cast<int>(k);
        // Beyond this current spread no pair is within, with room for the last digit.
        dblWide = (lot.Tolerance() * (1 + 1e-9) + 1e-12) * (1 + 1e-9);
    }

    int Size() const override { return lot.Size(); }
    double CostMost() const override { return lot.CostMost(); }

    void Nearest(int a, int intMost, std::vector<PairCandidate>& pairs) const override
    {
        auto Try = [&](int b) {
            const double c = lot.PairCost(a, b);
            if (std::isfinite(c))
                pairs.push_back({a, b, c});
        };
        const int k = rank[static_cast<size_t>(a)];
        if (k < 0) {
            for (int b = 0; b < lot.Size(); ++b)
                if (b != a)
                    Try(b);
        } else {
            for (int b : odd)
                Try(b);
            // Outwards from a, the nearer current first; with the point metric a pair costs at
            // least its current spread, so the search ends once that passes the intMost-th
            // cheapest pair found.
            const bool blnBounded = lot.Metric() == GroupMetric::Point;
            std::vector<double> dblHeap; // the intMost cheapest costs, largest on top
            int lo = k - 1, hi = k + 1;
            const int n = static_cast<int>(order.size());
            while (true) {
                const double dblLo = lo >= 0 ? Spread(a, order[static_cast<size_t>(lo)]) : NaN;
                const double dblHi = hi < n ? Spread(a, order[static_cast<size_t>(hi)]) : NaN;
                const bool blnLo = dblLo <= dblWide, blnHi = dblHi <= dblWide;
                if (!blnLo && !blnHi)
                    break;
                const bool blnDown = blnLo && (!blnHi || dblLo <= dblHi);
                const double dblSpread = blnDown ? dblLo : dblHi;
                if (blnBounded && static_cast<int>(dblHeap.size()) >= intMost &&
                    dblSpread > dblHeap.front())
                    break;
                const int b = order[static_cast<size_t>(blnDown ? lo-- : hi++)];
                const double c = lot.PairCost(a, b);
                if (!std::isfinite(c))
                    continue;
                pairs.push_back({a, b, c});
                if (blnBounded) {
                    dblHeap.push_back(c);
                    std::push_heap(dblHeap.begin(), dblHeap.end());
                    if (static_cast<int>(dblHeap.size()) > intMost) {
                        std::pop_heap(dblHeap.begin(), dblHeap.end());
                        dblHeap.pop_back();
                    }
                }
            }
        }
        if (static_cast<int>(pairs.size()) > intMost) {
            std::nth_element(pairs.begin(), pairs.begin() + intMost, pairs.end(),
                             [](const PairCandidate& x, const PairCandidate& y) {
                                 return x.dblCost < y.dblCost;
                             });
            pairs.resize(static_cast<size_t>(intMost));
        }
    }

    // With the point metric a pair costs at least its current spread, so that the search
    // from a tube ends where that passes what the two can reach. Tubes that reach beyond the
    // tolerance search it all, the others only up to their own reach and the farthest of
    // theirs, and leave the pairs with the former to them.
    void Each(const std::vector<double>& dblReach,
              const std::function<void(const PairCandidate&)>& visit) const override
    {
        auto Try = [&](int a, int b) {
            const double c = lot.PairCost(a, b);
            if (std::isfinite(c) &&
                c <= dblReach[static_cast<size_t>(a)] + dblReach[static_cast<size_t>(b)])
                visit({a, b, c});
        };
        const bool blnBounded = lot.Metric() == GroupMetric::Point;
        auto Far = [&](int t) {
            return !blnBounded || dblReach[static_cast<size_t>(t)] >= dblWide;
        };
        double dblNearMost = -std::numeric_limits<double>::infinity();
        for (int t : order)
            if (!Far(t))
                dblNearMost = std::max(dblNearMost, dblReach[static_cast<size_t>(t)]);
        const int n = static_cast<int>(order.size());
        for (int i = 0; i < n; ++i) {
            const int a = order[static_cast<size_t>(i)];
            if (Far(a)) {
                for (int j = i + 1; j < n && Spread(a, order[static_cast<size_t>(j)]) <= dblWide;
                     ++j)
                    Try(a, order[static_cast<size_t>(j)]);
                if (!blnBounded)
                    continue;
                for (int j = i - 1; j >= 0 && Spread(a, order[static_cast<size_t>(j)]) <= dblWide;
                     --j)
                    if (!Far(order[static_cast<size_t>(j)]))
                        Try(a, order[static_cast<size_t>(j)]);
                continue;
            }
            const double dblBound =
                std::min(dblWide, (dblReach[static_cast<size_t>(a)] + dblNearMost) * (1 + 1e-9));
            for (int j = i + 1; j < n; ++j) {
                const int b = order[static_cast<size_t>(j)];
                const double dblSpread = Spread(a, b);
                if (!(dblSpread <= dblBound))
                    break;
                if (!Far(b) && dblSpread <= (dblReach[static_cast<size_t>(a)] +
                                             dblReach[static_cast<size_t>(b)]) *
                                                (1 + 1e-9))
                    Try(a, b);
            }
        }
        for (size_t i = 0; i < odd.size(); ++i) {
            for (int b : order)
                Try(odd[i], b);
            for (size_t j = i + 1; j < odd.size(); ++j)
                Try(odd[i], odd[j]);
        }
    }

private:
    double Spread(int a, int b) const { return PairSpread(lot.I(a), lot.I(b)); }

    const Lot& lot;
    std::vector<int> order; // the tubes with a current above 0, ascending in it
    std::vector<int> rank;  // per tube, its place in order, or -1
    std::vector<int> odd;   // the others
    double dblWide = 0;     // no pair of a larger current spread is within tolerance
};

LotGrouping GroupPairsOf(const Lot& lot, int intNearest)
{
    const BestPairsResult best = BestPairs(LotPairs(lot), intNearest);
    std::vector<TubeGroup> groups;
    for (const PairCandidate& p : best.pairs)
        groups.push_back(lot.Make({p.intA, p.intB}));
    return lot.Result(std::move(groups), best.blnProven);
}

// The best quads among the tubes ids (at most QuadsExactMost): over every subset of them,
// either its first tube stays ungrouped or it joins a quad of three others of the subset.
std::vector<TubeGroup> ExactQuads(const Lot& lot, const std::vector<int>& ids)
{
    // Masks use positions in ids as bits, while the groups hold indices into the lot. Time and
    // memory double with each further tube, which is why callers limit the size of ids.
    const int n = static_cast<int>(ids.size());
    struct Quad {
        uint32_t mask;
        double cost;
        TubeGroup group;
    };
    // Quads are filed under their lowest position, since the search below only asks for quads that
    // contain the first tube of a subset.
    std::vector<std::vector<Quad>> quadsFrom(static_cast<size_t>(n));
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c)
                for (int d = c + 1; d < n; ++d) {
                    TubeGroup g =
                        lot.Make({ids[static_cast<size_t>(a)], ids[static_cast<size_t>(b)],
                                  ids[static_cast<size_t>(c)], ids[static_cast<size_t>(d)]});
                    const double cost = lot.Cost(g);
                    if (std::isfinite(cost))
                        quadsFrom[static_cast<size_t>(a)].push_back(
                            {(1u << a) | (1u << b) | (1u << c) | (1u << d), cost, std::move(g)});
                }
    const size_t intStates = size_t(1) << n;
    std::vector<int8_t> intCount(intStates, 0);
    std::vector<double> dblCost(intStates, 0);
    std::vector<int> intChoice(intStates, -1); // quad of the first tube taken, -1 for none
    // Ascending order matters: removing tubes always gives a smaller number, so the results for
    // rest and left are ready when mask needs them. Mask 22 (binary 10110) has first 1 and rest 20
    // (binary 10100).
    for (uint32_t mask = 1; mask < intStates; ++mask) {
        const int first = __builtin_ctz(mask);
        const uint32_t rest = mask & (mask - 1);
        // The starting point is leaving the first tube ungrouped; a quad must beat that to be
        // recorded.
        intCount[mask] = intCount[rest];
        dblCost[mask] = dblCost[rest];
        const std::vector<Quad>& quads = quadsFrom[static_cast<size_t>(first)];
        for (size_t q = 0; q < quads.size(); ++q) {
            // All four tubes of the quad must belong to this subset.
            if ((quads[q].mask & mask) != quads[q].mask)
                continue;
            const uint32_t left = mask & ~quads[q].mask;
            const int c = intCount[left] + 1;
            const double cost = dblCost[left] + quads[q].cost;
            // More quads win whatever they cost; cost decides only between equal counts, and on a
            // full tie the earlier choice stays.
            if (c > intCount[mask] || (c == intCount[mask] && cost < dblCost[mask])) {
                intCount[mask] = static_cast<int8_t>(c);
                dblCost[mask] = cost;
                intChoice[mask] = static_cast<int>(q);
            }
        }
    }
    std::vector<TubeGroup> groups;
    // Replays the recorded choices from the full set down. With five tubes, mask 31 and no choice
    // drops tube 0 and leaves 30; a quad of the other four then leaves 0. An empty ids starts at 0
    // and yields no groups.
    for (uint32_t mask = static_cast<uint32_t>(intStates - 1); mask != 0;) {
        const int first = __builtin_ctz(mask);
        const int q = intChoice[mask];
        if (q < 0) {
            mask &= mask - 1;
            continue;
        }
        const Quad& quad = quadsFrom[static_cast<size_t>(first)][static_cast<size_t>(q)];
        groups.push_back(quad.group);
        mask &= ~quad.mask;
    }
    return groups;
}

} // namespace

double SpreadPercent(const std::vector<double>& dblValues)
{
    if (dblValues.size() < 2)
        return 0;
    const auto [lo, hi] = std::minmax_element(dblValues.begin(), dblValues.end());
    const double dblMean = std::accumulate(dblValues.begin(), dblValues.end(), 0.0) /
                           static_cast<double>(dblValues.size());
    // Written as a negated test so that a NaN mean is caught along with zero and negative ones.
    // The NaN returned then fails Within, so such a group is never formed. For 9 and 11 the mean
    // is 10 and the spread 20 percent.
    if (!(dblMean > 0))
        return NaN;
    return (*hi - *lo) / dblMean * 100;
}

TubeGroup MakeGroup(const std::vector<LotTube>& lot, std::vector<int> intMembers,
                    double dblTolerance, GroupMetric metric, double dblVgTolerance)
{
    return Lot(lot, dblTolerance, metric, dblVgTolerance).Make(std::move(intMembers));
}

LotGrouping GroupPairs(const std::vector<LotTube>& tubes, double dblTolerance, GroupMetric metric,
                       int intNearest, double dblVgTolerance)
{
    return GroupPairsOf(Lot(tubes, dblTolerance, metric, dblVgTolerance), intNearest);
}

LotGrouping GroupQuadsExact(const std::vector<LotTube>& tubes, double dblTolerance,
                            GroupMetric metric, double dblVgTolerance)
{
    const Lot lot(tubes, dblTolerance, metric, dblVgTolerance);
    if (lot.Size() > QuadsExactMost) {
        LotGrouping r = lot.Result({}, false);
        return r;
    }
    std::vector<int> ids(tubes.size());
    std::iota(ids.begin(), ids.end(), 0);
    return lot.Result(ExactQuads(lot, ids), true);
}

namespace
{

// One pass of windows from the lowest current up, the first window intFirst tubes wide.
std::vector<TubeGroup> WindowedQuads(const Lot& lot, const std::vector<LotTube>& tubes,
                                     double dblTolerance, int intWindow, int intFirst)
{
    std::vector<int> order(tubes.size());
    std::iota(order.begin(), order.end(), 0);
    // Read at a current, the currents are the same: then in order of grid voltage.
    std::stable_sort(order.begin(), order.end(), [&lot](int a, int b) {
        return lot.I(a) < lot.I(b) || (lot.I(a) == lot.I(b) && lot.Vg(a) < lot.Vg(b));
    });
    std::vector<TubeGroup> groups;
    std::vector<int> pool; // tubes carried from the last window, ascending in current
    size_t next = 0;
    while (true) {
        // A tube whose current is beyond the tolerance below the next one's can join no later
        // group: any group from it up to a current v has a spread of at least (v - I) / v.
        if (next < order.size()) {
            const double dblNext = lot.I(order[next]);
            std::erase_if(pool, [&](int t) {
                return dblNext > 0 && !Within((dblNext - lot.I(t)) / dblNext * 100, dblTolerance);
            });
        }
        std::vector<int> window = pool;
        const int intWide = next == 0 ? intFirst : intWindow;
        while (static_cast<int>(window.size()) < intWide && next < order.size())
            window.push_back(order[next++]);
        if (window.empty())
            break;
        std::vector<TubeGroup> found = ExactQuads(lot, window);
        std::vector<bool> blnTaken(tubes.size(), false);
        for (TubeGroup& g : found) {
            for (int m : g.intMembers)
                blnTaken[static_cast<size_t>(m)] = true;
            groups.push_back(std::move(g));
        }
        pool.clear();
        for (int t : window)
            if (!blnTaken[static_cast<size_t>(t)])
                pool.push_back(t);
        if (next >= order.size())
            break;
        // A full window that formed nothing gives up its lowest tube, so that the next one
        // takes a new tube.
        if (static_cast<int>(pool.size()) >= intWindow)
            pool.erase(pool.begin());
    }
    return groups;
}

} // namespace

LotGrouping GroupQuadsHeuristic(const std::vector<LotTube>& tubes, double dblTolerance,
                                GroupMetric metric, int intWindow, double dblVgTolerance)
{
    const Lot lot(tubes, dblTolerance, metric, dblVgTolerance);
    intWindow = std::clamp(intWindow, 4, QuadsExactMost);
    // Windows starting at three offsets; the best of the three passes.
    LotGrouping best;
    for (int intFirst : {intWindow, intWindow * 2 / 3, intWindow / 3}) {
        LotGrouping r = lot.Result(
            WindowedQuads(lot, tubes, dblTolerance, intWindow, std::max(4, intFirst)), false);
        if (intFirst == intWindow || r.groups.size() > best.groups.size() ||
            (r.groups.size() == best.groups.size() && r.dblCost < best.dblCost))
            best = std::move(r);
    }
    return best;
}

LotGrouping GroupLot(const std::vector<LotTube>& tubes, GroupSize size, double dblTolerance,
                     GroupMetric metric, double dblVgTolerance)
{
    if (size == GroupSize::Pairs)
        return GroupPairsOf(Lot(tubes, dblTolerance, metric, dblVgTolerance), PairsNearest);
    if (static_cast<int>(tubes.size()) <= QuadsExactLimit)
        return GroupQuadsExact(tubes, dblTolerance, metric, dblVgTolerance);
    return GroupQuadsHeuristic(tubes, dblTolerance, metric, QuadsWindow, dblVgTolerance);
}
