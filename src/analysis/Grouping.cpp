#include "Grouping.h"

#include "CurveDistance.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/maximum_weighted_matching.hpp>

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
    return dblPercent <= dblTolerance * (1 + 1e-9) + 1e-12;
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
            for (size_t j = i + 1; j < n; ++j)
                distance[i * n + j] = distance[j * n + i] =
                    CurveDistance(tubes[i].dblCurve, tubes[j].dblCurve);
    }

    int Size() const { return static_cast<int>(tubes.size()); }
    double I(int i) const { return tubes[static_cast<size_t>(i)].dblI; }
    double Vg(int i) const { return tubes[static_cast<size_t>(i)].dblVg; }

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
            const size_t n = tubes.size();
            double dblLargest = 0;
            for (size_t a = 0; a < intMembers.size(); ++a)
                for (size_t b = a + 1; b < intMembers.size(); ++b) {
                    const double d = distance[static_cast<size_t>(intMembers[a]) * n +
                                              static_cast<size_t>(intMembers[b])];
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
        if (!g.blnWithin)
            return NaN;
        if (metric == GroupMetric::Curve)
            return g.dblCurveRms;
        const double dblCost = std::max(g.dblSpreadI, g.dblSpreadGm);
        // The grid voltage spread weighs as the same share of the tolerance as of its own:
        // 50 mV of 100 mV as 2.5 % of 5 %.
        return std::isfinite(g.dblSpreadVg) && dblVgTolerance > 0
                   ? std::max(dblCost, g.dblSpreadVg / dblVgTolerance * dblTolerance)
                   : dblCost;
    }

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
    const std::vector<LotTube>& tubes;
    double dblTolerance;
    GroupMetric metric;
    double dblVgTolerance;        // V
    std::vector<double> distance; // n * n, curve metric only
};

LotGrouping GroupPairs(const Lot& lot)
{
    using EdgeWeight = boost::property<boost::edge_weight_t, long long>;
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS,
                                        boost::no_property, EdgeWeight>;
    const int n = lot.Size();
    std::vector<TubeGroup> candidates;
    std::vector<double> dblCosts;
    double dblCostMax = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            TubeGroup g = lot.Make({i, j});
            const double c = lot.Cost(g);
            if (!std::isfinite(c))
                continue;
            dblCostMax = std::max(dblCostMax, c);
            candidates.push_back(std::move(g));
            dblCosts.push_back(c);
        }
    // Integer weights: every pair is worth more than the costs of all pairs together, so the
    // matching takes the most pairs first and then the smallest sum of costs (to a millionth
    // of the largest cost).
    // No pair within reach: the matching itself must not run on a graph without edges, where
    // its start values overflow.
    if (candidates.empty())
        return lot.Result({}, true);
    constexpr long long Steps = 1000000;
    const long long intWorth = (static_cast<long long>(n) / 2 + 1) * Steps + 1;
    Graph graph(static_cast<size_t>(n));
    std::vector<int> intPairOf(static_cast<size_t>(n) * static_cast<size_t>(n), -1);
    for (size_t k = 0; k < candidates.size(); ++k) {
        const long long intCost =
            dblCostMax > 0 ? std::llround(dblCosts[k] / dblCostMax * Steps) : 0;
        const int a = candidates[k].intMembers[0], b = candidates[k].intMembers[1];
        boost::add_edge(static_cast<size_t>(a), static_cast<size_t>(b), intWorth - intCost, graph);
        intPairOf[static_cast<size_t>(a) * static_cast<size_t>(n) + static_cast<size_t>(b)] =
            static_cast<int>(k);
    }
    std::vector<boost::graph_traits<Graph>::vertex_descriptor> mate(static_cast<size_t>(n));
    boost::maximum_weighted_matching(graph, mate.data());
    std::vector<TubeGroup> groups;
    for (int i = 0; i < n; ++i) {
        const auto m = mate[static_cast<size_t>(i)];
        if (m == boost::graph_traits<Graph>::null_vertex() || static_cast<int>(m) < i)
            continue;
        const int k = intPairOf[static_cast<size_t>(i) * static_cast<size_t>(n) + m];
        if (k >= 0)
            groups.push_back(candidates[static_cast<size_t>(k)]);
    }
    return lot.Result(std::move(groups), true);
}

// The best quads among the tubes ids (at most QuadsExactMost): over every subset of them,
// either its first tube stays ungrouped or it joins a quad of three others of the subset.
std::vector<TubeGroup> ExactQuads(const Lot& lot, const std::vector<int>& ids)
{
    const int n = static_cast<int>(ids.size());
    struct Quad {
        uint32_t mask;
        double cost;
        TubeGroup group;
    };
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
    for (uint32_t mask = 1; mask < intStates; ++mask) {
        const int first = __builtin_ctz(mask);
        const uint32_t rest = mask & (mask - 1);
        intCount[mask] = intCount[rest];
        dblCost[mask] = dblCost[rest];
        const std::vector<Quad>& quads = quadsFrom[static_cast<size_t>(first)];
        for (size_t q = 0; q < quads.size(); ++q) {
            if ((quads[q].mask & mask) != quads[q].mask)
                continue;
            const uint32_t left = mask & ~quads[q].mask;
            const int c = intCount[left] + 1;
            const double cost = dblCost[left] + quads[q].cost;
            if (c > intCount[mask] || (c == intCount[mask] && cost < dblCost[mask])) {
                intCount[mask] = static_cast<int8_t>(c);
                dblCost[mask] = cost;
                intChoice[mask] = static_cast<int>(q);
            }
        }
    }
    std::vector<TubeGroup> groups;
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
    if (!(dblMean > 0))
        return NaN;
    return (*hi - *lo) / dblMean * 100;
}

TubeGroup MakeGroup(const std::vector<LotTube>& lot, std::vector<int> intMembers,
                    double dblTolerance, GroupMetric metric, double dblVgTolerance)
{
    return Lot(lot, dblTolerance, metric, dblVgTolerance).Make(std::move(intMembers));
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
        return GroupPairs(Lot(tubes, dblTolerance, metric, dblVgTolerance));
    if (static_cast<int>(tubes.size()) <= QuadsExactLimit)
        return GroupQuadsExact(tubes, dblTolerance, metric, dblVgTolerance);
    return GroupQuadsHeuristic(tubes, dblTolerance, metric, QuadsWindow, dblVgTolerance);
}
