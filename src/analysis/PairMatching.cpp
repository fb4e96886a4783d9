#include "PairMatching.h"

#include "MaxWeightMatching.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace
{

// The costs as integer steps, and the weight of a pair: any pair more is worth more than every
// cost of a matching together, so the matching takes the most pairs first.
class Weights
{
public:
    Weights(int intItems, double dblCostMost) : dblCostMost(dblCostMost)
    {
        const int64_t intHalf = intItems / 2 + 1;
        intSteps = std::min<int64_t>(int64_t(1) << 42, (MatchWeightMost - 2) / intHalf);
        intWorth = intHalf * intSteps + 1;
    }

    int64_t Of(double dblCost) const
    {
        if (!(dblCostMost > 0))
            return intWorth;
        const double dblSteps = std::round(dblCost / dblCostMost * static_cast<double>(intSteps));
        return intWorth - std::clamp(static_cast<int64_t>(dblSteps), int64_t(0), intSteps);
    }

    // How much an item with the node dual intDual lends a pair: a pair can break the proof
    // only where its cost is below the sum of what its two items lend (with room for the
    // rounding to steps and for the last digit).
    double Reach(int64_t intDual) const
    {
        if (!(dblCostMost > 0))
            return std::numeric_limits<double>::infinity();
        // In steps, (2 worth - dual) / 4: the difference exact, before it becomes a double.
        const __int128 intQuarters = static_cast<__int128>(intWorth) * 2 - intDual;
        const double dblSteps = static_cast<double>(intQuarters) / MatchDualScale + 0.25;
        const double dblReach = dblSteps / static_cast<double>(intSteps) * dblCostMost;
        return dblReach + std::fabs(dblReach) * 1e-9 + dblCostMost * 1e-9;
    }

private:
    double dblCostMost;
    int64_t intSteps = 0;
    int64_t intWorth = 0;
};

// The summed duals of the blossoms holding two nodes. The blossoms are ranges of the nodes'
// order, so those holding two nodes are those holding every place between them, and their sum
// is the least, over the neighbouring places between, of the sum of the blossoms holding both
// (each a sum along the one chain of nested blossoms there): a range minimum, read from a
// table of minima over ranges of 2^j places.
class SharedBlossoms
{
public:
    // blnNested false where two blossoms cross or leave the nodes, which no proof has.
    SharedBlossoms(const WeightedMatching& m, bool& blnNested) : intPlace(m.intMate.size(), 0)
    {
        const std::vector<MatchBlossom>& blossoms = m.blossoms;
        const int n = static_cast<int>(m.intMate.size());
        blnNested = static_cast<int>(m.intOrder.size()) == n;
        std::vector<int> order(blossoms.size()); // outer before inner: by start, longer first
        for (size_t b = 0; b < order.size(); ++b)
            order[b] = static_cast<int>(b);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const MatchBlossom &x = blossoms[static_cast<size_t>(a)],
                               &y = blossoms[static_cast<size_t>(b)];
            return x.intBegin != y.intBegin ? x.intBegin < y.intBegin : x.intEnd > y.intEnd;
        });
        std::vector<__int128> intBoth(static_cast<size_t>(std::max(0, n - 1)), 0);
        std::vector<std::pair<int, __int128>> open; // the blossoms around: end, summed duals
        size_t next = 0;
        for (int p = 0; p < n && blnNested; ++p) {
            while (!open.empty() && open.back().first <= p)
                open.pop_back();
            if (p > 0)
                intBoth[static_cast<size_t>(p - 1)] = open.empty() ? 0 : open.back().second;
            for (; next < order.size() && blossoms[static_cast<size_t>(order[next])].intBegin <= p;
                 ++next) {
                const MatchBlossom& b = blossoms[static_cast<size_t>(order[next])];
                if (b.intBegin < p || b.intEnd <= p || b.intEnd > n || b.intDual < 0 ||
                    (!open.empty() && b.intEnd > open.back().first)) {
                    blnNested = false;
                    break;
                }
                open.push_back({b.intEnd, b.intDual + (open.empty() ? 0 : open.back().second)});
            }
            const int u = m.intOrder[static_cast<size_t>(p)];
            if (u < 0 || u >= n) {
                blnNested = false;
                break;
            }
            intPlace[static_cast<size_t>(u)] = p;
        }
        blnNested = blnNested && next == order.size();
        const size_t intPlaces = intBoth.size();
        least.push_back(std::move(intBoth));
        for (size_t w = 1; 2 * w <= intPlaces; w *= 2) {
            const std::vector<__int128>& last = least.back();
            std::vector<__int128> wider(last.size() - w);
            for (size_t i = 0; i < wider.size(); ++i)
                wider[i] = std::min(last[i], last[i + w]);
            least.push_back(std::move(wider));
        }
    }

    __int128 Of(int u, int v) const
    {
        int a = intPlace[static_cast<size_t>(u)], b = intPlace[static_cast<size_t>(v)];
        if (a > b)
            std::swap(a, b);
        if (a == b)
            return 0;
        // The neighbouring places a to b - 1: two ranges of 2^j covering them.
        const size_t intWide = static_cast<size_t>(b - a);
        const size_t j = static_cast<size_t>(std::bit_width(intWide) - 1);
        return std::min(least[j][static_cast<size_t>(a)],
                        least[j][static_cast<size_t>(b) - (size_t(1) << j)]);
    }

private:
    std::vector<int> intPlace; // per node, its place in the order
    // least[j][i]: the least over the neighbouring places i to i + 2^j - 1.
    std::vector<std::vector<__int128>> least;
};

// The dual's slack on the edge uv: negative where the edge could improve the matching.
__int128 Slack(const WeightedMatching& m, const SharedBlossoms& shared, int u, int v,
               int64_t intWeight)
{
    return static_cast<__int128>(m.intNodeDual[static_cast<size_t>(u)]) +
           m.intNodeDual[static_cast<size_t>(v)] + shared.Of(u, v) -
           static_cast<__int128>(intWeight) * MatchDualScale;
}

// The slack, or 0 where the nodes' duals alone settle that it is not negative (the blossoms'
// duals never are), which spares most edges the walk through the blossoms.
__int128 Shortfall(const WeightedMatching& m, const SharedBlossoms& shared, int u, int v,
                   int64_t intWeight)
{
    const __int128 intNodes = static_cast<__int128>(m.intNodeDual[static_cast<size_t>(u)]) +
                              m.intNodeDual[static_cast<size_t>(v)] -
                              static_cast<__int128>(intWeight) * MatchDualScale;
    return intNodes >= 0 ? 0 : std::min<__int128>(0, intNodes + shared.Of(u, v));
}

// Whether the dual values prove the matching optimal on its own edges: feasible duals, every
// matched edge tight, no dual on an unmatched node, every blossom with a dual full.
bool Optimal(const WeightedMatching& m, const SharedBlossoms& shared,
             const std::vector<MatchEdge>& edges)
{
    const size_t n = m.intMate.size();
    for (size_t u = 0; u < n; ++u) {
        const int v = m.intMate[u];
        if (m.intNodeDual[u] < 0 || (v < 0 && m.intNodeDual[u] != 0))
            return false;
        if (v >= 0 && (static_cast<size_t>(v) >= n ||
                       m.intMate[static_cast<size_t>(v)] != static_cast<int>(u)))
            return false;
    }
    for (const MatchEdge& e : edges) {
        const __int128 intSlack = Slack(m, shared, e.intU, e.intV, e.intWeight);
        if (intSlack < 0 || (m.intMate[static_cast<size_t>(e.intU)] == e.intV && intSlack != 0))
            return false;
    }
    // A blossom of 2k + 1 nodes holds k matched edges: the matched edges at places p < q
    // counted, for each blossom from the last start down, among those that start at or after
    // it, by where they end (a Fenwick tree over the places).
    std::vector<int> intPlace(n);
    for (size_t p = 0; p < n; ++p)
        intPlace[static_cast<size_t>(m.intOrder[p])] = static_cast<int>(p);
    std::vector<std::vector<int>> intEndsFrom(n); // per place p, the q of its matched edge
    for (size_t u = 0; u < n; ++u) {
        const int v = m.intMate[u];
        if (v < 0)
            continue;
        const int p = intPlace[u], q = intPlace[static_cast<size_t>(v)];
        if (p < q)
            intEndsFrom[static_cast<size_t>(p)].push_back(q);
    }
    std::vector<int> order(m.blossoms.size());
    for (size_t b = 0; b < order.size(); ++b)
        order[b] = static_cast<int>(b);
    std::sort(order.begin(), order.end(), [&m](int a, int b) {
        return m.blossoms[static_cast<size_t>(a)].intBegin >
               m.blossoms[static_cast<size_t>(b)].intBegin;
    });
    std::vector<int> intTree(n + 1, 0);
    int intAdded = static_cast<int>(n);
    for (int b : order) {
        const MatchBlossom& blossom = m.blossoms[static_cast<size_t>(b)];
        for (; intAdded > blossom.intBegin; --intAdded)
            for (int q : intEndsFrom[static_cast<size_t>(intAdded - 1)])
                for (size_t i = static_cast<size_t>(q) + 1; i <= n; i += i & (~i + 1))
                    ++intTree[i];
        int intInside = 0; // ending before intEnd
        for (size_t i = static_cast<size_t>(blossom.intEnd); i > 0; i -= i & (~i + 1))
            intInside += intTree[i];
        const int intSize = blossom.intEnd - blossom.intBegin;
        if (intSize % 2 != 1 || intInside != intSize / 2)
            return false;
    }
    return true;
}

// Of the pairs that break the proof, those that break it most at either item, at most intMost
// an item: enough to move the matching on without keeping every pair.
class Breaking
{
public:
    Breaking(int n, int intMost)
        : intMost(static_cast<size_t>(intMost)), worst(static_cast<size_t>(n))
    {
    }

    void Offer(const PairCandidate& p, __int128 intShortfall)
    {
        for (int item : {p.intA, p.intB}) {
            std::vector<Held>& w = worst[static_cast<size_t>(item)];
            if (w.size() < intMost) {
                w.push_back({intShortfall, p});
                continue;
            }
            const auto least = std::max_element(
                w.begin(), w.end(), [](const Held& x, const Held& y) { return x.intBy < y.intBy; });
            if (intShortfall < least->intBy)
                *least = {intShortfall, p};
        }
    }

    // The pairs held, a pair held at both its items twice.
    std::vector<PairCandidate> Taken() const
    {
        std::vector<PairCandidate> r;
        for (const std::vector<Held>& w : worst)
            for (const Held& h : w)
                r.push_back(h.pair);
        return r;
    }

private:
    struct Held {
        __int128 intBy;
        PairCandidate pair;
    };
    size_t intMost;
    std::vector<std::vector<Held>> worst; // per item
};

} // namespace

BestPairsResult BestPairs(const PairCandidates& candidates, int intNearest)
{
    const int n = candidates.Size();
    const Weights weights(n, candidates.CostMost());
    BestPairsResult r;
    std::vector<PairCandidate> kept;
    std::vector<MatchEdge> edges;
    std::unordered_map<uint64_t, size_t> index; // a * n + b of a kept pair, a < b
    auto Keep = [&](PairCandidate p) {
        if (p.intA > p.intB)
            std::swap(p.intA, p.intB);
        if (p.intA == p.intB || p.intA < 0 || p.intB >= n)
            return;
        const uint64_t intKey = static_cast<uint64_t>(p.intA) * static_cast<uint64_t>(n) +
                                static_cast<uint64_t>(p.intB);
        if (!index.emplace(intKey, kept.size()).second)
            return;
        kept.push_back(p);
        edges.push_back({p.intA, p.intB, weights.Of(p.dblCost)});
    };
    std::vector<PairCandidate> nearest;
    for (int a = 0; a < n; ++a) {
        nearest.clear();
        candidates.Nearest(a, std::max(1, intNearest), nearest);
        for (const PairCandidate& p : nearest)
            Keep(p);
    }

    WeightedMatching m;
    while (true) {
        m = MaxWeightMatching(n, edges);
        ++r.intRounds;
        bool blnNested = false;
        const SharedBlossoms shared(m, blnNested);
        if (!blnNested || !Optimal(m, shared, edges))
            break;
        // A pair that breaks the proof is not kept (the kept ones all have slack >= 0).
        Breaking breaking(n, std::max(1, intNearest));
        std::vector<double> dblReach(static_cast<size_t>(n));
        for (size_t a = 0; a < dblReach.size(); ++a)
            dblReach[a] = weights.Reach(m.intNodeDual[a]);
        candidates.Each(dblReach, [&](const PairCandidate& p) {
            const __int128 intShortfall =
                Shortfall(m, shared, p.intA, p.intB, weights.Of(p.dblCost));
            if (intShortfall < 0)
                breaking.Offer(p, intShortfall);
        });
        const std::vector<PairCandidate> better = breaking.Taken();
        if (better.empty()) {
            r.blnProven = true;
            break;
        }
        for (const PairCandidate& p : better)
            Keep(p);
    }
    r.intEdges = edges.size();
    for (int a = 0; a < n; ++a) {
        const int b = m.intMate[static_cast<size_t>(a)];
        if (b <= a)
            continue;
        const auto it = index.find(static_cast<uint64_t>(a) * static_cast<uint64_t>(n) +
                                   static_cast<uint64_t>(b));
        if (it != index.end())
            r.pairs.push_back(kept[it->second]);
    }
    return r;
}
