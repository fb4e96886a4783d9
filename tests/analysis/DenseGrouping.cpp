// The grouping as it was with every curve distance of the lot read into a table of N x N before
// the search: the reference the on-demand distances are held to, groups and costs alike.
#include "DenseGrouping.h"

#include "CurveDistance.h"
#include "PairMatching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>

namespace dense
{
namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Within the tolerance, allowing for the last digit of a computed ratio.
bool Within(double dblPercent, double dblTolerance)
{
    return dblPercent <= dblTolerance * (1 + 1e-9) + 1e-12;
}

// (largest - smallest) / mean * 100 of four values, as SpreadPercent computes it.
double SpreadOfFour(const double* dblValues)
{
    const auto [lo, hi] = std::minmax_element(dblValues, dblValues + 4);
    const double dblMean = (((0.0 + dblValues[0]) + dblValues[1]) + dblValues[2]) + dblValues[3];
    if (!(dblMean / 4.0 > 0))
        return NaN;
    return (*hi - *lo) / (dblMean / 4.0) * 100;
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
    double VgTolerance() const { return dblVgTolerance; }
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

    // Cost(Make(members)) of four tubes, without building the group.
    double QuadCost(const int* intMembers) const
    {
        int m[4] = {intMembers[0], intMembers[1], intMembers[2], intMembers[3]};
        std::sort(m, m + 4);
        double dblI[4], dblGm[4];
        for (int k = 0; k < 4; ++k) {
            dblI[k] = tubes[static_cast<size_t>(m[k])].dblI;
            dblGm[k] = tubes[static_cast<size_t>(m[k])].dblGm;
        }
        const double dblSpreadI = SpreadOfFour(dblI), dblSpreadGm = SpreadOfFour(dblGm);
        if (!Within(dblSpreadI, dblTolerance) || !Within(dblSpreadGm, dblTolerance) ||
            !Apart(std::vector<int>(m, m + 4)))
            return NaN;
        // Read at a current: the grid voltages too, as Make has them.
        double dblSpreadVg = NaN;
        if (std::isfinite(Vg(m[0]))) {
            double dblLow = Vg(m[0]), dblHigh = dblLow;
            for (int k = 1; k < 4; ++k) {
                dblLow = std::min(dblLow, Vg(m[k]));
                dblHigh = std::max(dblHigh, Vg(m[k]));
            }
            dblSpreadVg = dblHigh - dblLow;
            if (!Within(dblSpreadVg, dblVgTolerance))
                return NaN;
        }
        if (metric != GroupMetric::Curve)
            return std::max({dblSpreadI, dblSpreadGm, VgCost(dblSpreadVg)});
        double dblLargest = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) {
                const double d = Distance(m[a], m[b]);
                if (!std::isfinite(d))
                    return NaN;
                dblLargest = std::max(dblLargest, d);
            }
        return dblLargest;
    }

    // Whether the first intCount members can still be part of a group within tolerance: of
    // positive values, a group's spread is at least 1 - smallest / largest, and its grid
    // voltages' at least largest - smallest, both only growing as members join; and no two
    // of one identity.
    bool MayJoin(const int* intMembers, int intCount) const
    {
        const LotTube& last = tubes[static_cast<size_t>(intMembers[intCount - 1])];
        double dblLoI = last.dblI, dblHiI = last.dblI, dblLoGm = last.dblGm, dblHiGm = last.dblGm;
        double dblLoVg = last.dblVg, dblHiVg = last.dblVg;
        for (int k = 0; k + 1 < intCount; ++k) {
            const LotTube& t = tubes[static_cast<size_t>(intMembers[k])];
            if (last.intIdentity && t.intIdentity == last.intIdentity)
                return false;
            dblLoI = std::min(dblLoI, t.dblI);
            dblHiI = std::max(dblHiI, t.dblI);
            dblLoGm = std::min(dblLoGm, t.dblGm);
            dblHiGm = std::max(dblHiGm, t.dblGm);
            dblLoVg = std::min(dblLoVg, t.dblVg);
            dblHiVg = std::max(dblHiVg, t.dblVg);
        }
        const double dblLimit = (dblTolerance * (1 + 1e-9) + 1e-12) * (1 + 1e-9) / 100;
        auto Beyond = [dblLimit](double lo, double hi) { return lo > 0 && 1 - lo / hi > dblLimit; };
        const bool blnVgBeyond =
            dblHiVg - dblLoVg > (dblVgTolerance * (1 + 1e-9) + 1e-12) * (1 + 1e-9);
        return !Beyond(dblLoI, dblHiI) && !Beyond(dblLoGm, dblHiGm) && !blnVgBeyond;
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

// The pairs of a lot that may be formed, found along the tubes in order of current (read at a
// current, of grid voltage): a pair's current spread (grid voltage difference) grows as the two
// move apart in that order, a pair is within tolerance only where it is, and with the point
// metric it costs at least as much (at a current, in its share of the tolerance). Tubes whose
// current is not above 0 are tried with every tube.
class LotPairs : public PairCandidates
{
public:
    explicit LotPairs(const Lot& lot) : lot(lot), rank(static_cast<size_t>(lot.Size()), -1)
    {
        blnAtCurrent = lot.Size() > 0 && lot.VgTolerance() > 0;
        for (int t = 0; t < lot.Size(); ++t)
            blnAtCurrent = blnAtCurrent && std::isfinite(lot.Vg(t));
        for (int t = 0; t < lot.Size(); ++t)
            (blnAtCurrent || (lot.I(t) > 0 && std::isfinite(lot.I(t))) ? order : odd).push_back(t);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return Key(a) < Key(b); });
        for (size_t k = 0; k < order.size(); ++k)
            rank[static_cast<size_t>(order[k])] = static_cast<int>(k);
        // Beyond this gap no pair is within, with room for the last digit.
        const double dblLimit = blnAtCurrent ? lot.VgTolerance() : lot.Tolerance();
        dblWide = (dblLimit * (1 + 1e-9) + 1e-12) * (1 + 1e-9);
        blnBounded = lot.Metric() == GroupMetric::Point;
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
            // Outwards from a, the nearer first; with the point metric the search ends once the
            // least cost of the next passes the intMost-th cheapest pair found.
            std::vector<double> dblHeap; // the intMost cheapest costs, largest on top
            int lo = k - 1, hi = k + 1;
            const int n = static_cast<int>(order.size());
            while (true) {
                const double dblLo = lo >= 0 ? Gap(a, order[static_cast<size_t>(lo)]) : NaN;
                const double dblHi = hi < n ? Gap(a, order[static_cast<size_t>(hi)]) : NaN;
                const bool blnLo = dblLo <= dblWide, blnHi = dblHi <= dblWide;
                if (!blnLo && !blnHi)
                    break;
                const bool blnDown = blnLo && (!blnHi || dblLo <= dblHi);
                if (blnBounded && static_cast<int>(dblHeap.size()) >= intMost &&
                    Least(blnDown ? dblLo : dblHi) > dblHeap.front())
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

    // With the point metric the search from a tube ends where the least cost passes what the
    // two can reach. Tubes that reach beyond every cost search the whole tolerance, the others
    // only up to their own reach and the farthest of theirs, and leave the pairs with the
    // former to them.
    void Each(const std::vector<double>& dblReach,
              const std::function<void(const PairCandidate&)>& visit) const override
    {
        auto Try = [&](int a, int b) {
            const double c = lot.PairCost(a, b);
            if (std::isfinite(c) &&
                c <= dblReach[static_cast<size_t>(a)] + dblReach[static_cast<size_t>(b)])
                visit({a, b, c});
        };
        auto Far = [&](int t) {
            return !blnBounded || dblReach[static_cast<size_t>(t)] >= lot.CostMost();
        };
        double dblNearMost = -std::numeric_limits<double>::infinity();
        for (int t : order)
            if (!Far(t))
                dblNearMost = std::max(dblNearMost, dblReach[static_cast<size_t>(t)]);
        const int n = static_cast<int>(order.size());
        for (int i = 0; i < n; ++i) {
            const int a = order[static_cast<size_t>(i)];
            if (Far(a)) {
                for (int j = i + 1; j < n && Gap(a, order[static_cast<size_t>(j)]) <= dblWide; ++j)
                    Try(a, order[static_cast<size_t>(j)]);
                if (!blnBounded)
                    continue;
                for (int j = i - 1; j >= 0 && Gap(a, order[static_cast<size_t>(j)]) <= dblWide; --j)
                    if (!Far(order[static_cast<size_t>(j)]))
                        Try(a, order[static_cast<size_t>(j)]);
                continue;
            }
            const double dblBound = (dblReach[static_cast<size_t>(a)] + dblNearMost) * (1 + 1e-9);
            for (int j = i + 1; j < n; ++j) {
                const int b = order[static_cast<size_t>(j)];
                const double dblGap = Gap(a, b);
                if (!(dblGap <= dblWide) || Least(dblGap) > dblBound)
                    break;
                if (!Far(b) && Least(dblGap) <= (dblReach[static_cast<size_t>(a)] +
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
    double Key(int t) const { return blnAtCurrent ? lot.Vg(t) : lot.I(t); }
    // How far apart two tubes lie in the order: the current spread (%), or at a current the
    // grid voltage difference (V).
    double Gap(int a, int b) const
    {
        return blnAtCurrent ? std::fabs(lot.Vg(a) - lot.Vg(b)) : PairSpread(lot.I(a), lot.I(b));
    }
    // The least cost of a pair that far apart.
    double Least(double dblGap) const { return blnAtCurrent ? lot.VgCost(dblGap) : dblGap; }

    const Lot& lot;
    bool blnAtCurrent = false; // every tube read at a current, with a grid voltage tolerance
    bool blnBounded = false;   // with the point metric, a pair costs at least Least(Gap)
    std::vector<int> order;    // the tubes with a current above 0 (any at a current), by Key
    std::vector<int> rank;     // per tube, its place in order, or -1
    std::vector<int> odd;      // the others
    double dblWide = 0;        // no pair of a larger gap is within tolerance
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
    const int n = static_cast<int>(ids.size());
    const size_t intStates = size_t(1) << n;
    // Per first tube, its quads within tolerance (masks, in order of the other three), and for
    // smaller searches each quad's cost by its mask, NaN where none may be formed.
    std::vector<std::vector<std::pair<uint32_t, double>>> quadsFrom(static_cast<size_t>(n));
    const bool blnTable = n <= QuadsExactLimit;
    std::vector<double> dblQuad(blnTable ? intStates : 0, NaN);
    int members[4];
    const std::function<void(int, int, uint32_t)> Choose = [&](int intFrom, int intTaken,
                                                               uint32_t mask) {
        if (intTaken == 4) {
            const double cost = lot.QuadCost(members);
            if (!std::isfinite(cost))
                return;
            quadsFrom[static_cast<size_t>(__builtin_ctz(mask))].push_back({mask, cost});
            if (blnTable)
                dblQuad[mask] = cost;
            return;
        }
        for (int t = intFrom; t <= n - (4 - intTaken); ++t) {
            members[intTaken] = ids[static_cast<size_t>(t)];
            if (lot.MayJoin(members, intTaken + 1))
                Choose(t + 1, intTaken + 1, mask | (1u << t));
        }
    };
    Choose(0, 0, 0);

    std::vector<int8_t> intCount(intStates, 0);
    std::vector<double> dblCost(intStates, 0);
    std::vector<uint32_t> intChoice(intStates, 0); // the quad of the first tube taken, 0: none
    int intRest[QuadsExactMost];
    for (uint32_t mask = 1; mask < intStates; ++mask) {
        const int first = __builtin_ctz(mask);
        const uint32_t rest = mask & (mask - 1);
        intCount[mask] = intCount[rest];
        dblCost[mask] = dblCost[rest];
        auto Try = [&](uint32_t quad, double cost) {
            const uint32_t left = mask & ~quad;
            const int c = intCount[left] + 1;
            const double dblSum = dblCost[left] + cost;
            if (c > intCount[mask] || (c == intCount[mask] && dblSum < dblCost[mask])) {
                intCount[mask] = static_cast<int8_t>(c);
                dblCost[mask] = dblSum;
                intChoice[mask] = quad;
            }
        };
        const std::vector<std::pair<uint32_t, double>>& quads =
            quadsFrom[static_cast<size_t>(first)];
        const int intOthers = __builtin_popcount(rest);
        if (blnTable &&
            intOthers * (intOthers - 1) * (intOthers - 2) / 6 < static_cast<int>(quads.size())) {
            // Fewer ways to choose three of the subset than quads of the first tube: the same
            // quads in the same order, read by their masks.
            int k = 0;
            for (uint32_t r = rest; r != 0; r &= r - 1)
                intRest[k++] = __builtin_ctz(r);
            for (int i = 0; i < k; ++i)
                for (int j = i + 1; j < k; ++j)
                    for (int l = j + 1; l < k; ++l) {
                        const uint32_t quad = (1u << first) | (1u << intRest[i]) |
                                              (1u << intRest[j]) | (1u << intRest[l]);
                        if (std::isfinite(dblQuad[quad]))
                            Try(quad, dblQuad[quad]);
                    }
        } else {
            for (const auto& [quad, cost] : quads)
                if ((quad & mask) == quad)
                    Try(quad, cost);
        }
    }
    std::vector<TubeGroup> groups;
    for (uint32_t mask = static_cast<uint32_t>(intStates - 1); mask != 0;) {
        const uint32_t quad = intChoice[mask];
        if (quad == 0) {
            mask &= mask - 1;
            continue;
        }
        std::vector<int> intMembers;
        for (uint32_t q = quad; q != 0; q &= q - 1)
            intMembers.push_back(ids[static_cast<size_t>(__builtin_ctz(q))]);
        groups.push_back(lot.Make(std::move(intMembers)));
        mask &= ~quad;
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
    // Read at a current the currents are the same (but for the last digits): then in order of
    // grid voltage.
    std::stable_sort(order.begin(), order.end(), [&lot](int a, int b) {
        return std::isfinite(lot.Vg(a)) && std::isfinite(lot.Vg(b)) ? lot.Vg(a) < lot.Vg(b)
                                                                    : lot.I(a) < lot.I(b);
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
        return dense::GroupQuadsExact(tubes, dblTolerance, metric, dblVgTolerance);
    return dense::GroupQuadsHeuristic(tubes, dblTolerance, metric, QuadsWindow, dblVgTolerance);
}

} // namespace dense
