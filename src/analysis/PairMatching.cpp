#include "PairMatching.h"

#include "MaxWeightMatching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

private:
    double dblCostMost;
    int64_t intSteps = 0;
    int64_t intWorth = 0;
};

// The summed duals of the blossoms holding two nodes, on the tree of nested blossoms.
class SharedBlossoms
{
public:
    // blnNested false where two blossoms cross, which no matching's dual has.
    SharedBlossoms(int intNodes, const std::vector<MatchBlossom>& blossoms, bool& blnNested)
        : intInnermost(static_cast<size_t>(intNodes), -1)
    {
        blnNested = true;
        std::vector<size_t> order(blossoms.size());
        for (size_t b = 0; b < order.size(); ++b)
            order[b] = b;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return blossoms[a].intNodes.size() > blossoms[b].intNodes.size();
        });
        intParent.assign(blossoms.size(), -1);
        intDepth.assign(blossoms.size(), 0);
        intSum.assign(blossoms.size(), 0);
        for (size_t b : order) {
            const std::vector<int>& nodes = blossoms[b].intNodes;
            if (nodes.empty() || blossoms[b].intDual < 0) {
                blnNested = false;
                return;
            }
            const int intOuter = intInnermost[static_cast<size_t>(nodes[0])];
            for (int u : nodes) {
                if (intInnermost[static_cast<size_t>(u)] != intOuter) {
                    blnNested = false;
                    return;
                }
                intInnermost[static_cast<size_t>(u)] = static_cast<int>(b);
            }
            intParent[b] = intOuter;
            const size_t p = static_cast<size_t>(intOuter);
            intDepth[b] = intOuter < 0 ? 1 : intDepth[p] + 1;
            intSum[b] = blossoms[b].intDual + (intOuter < 0 ? 0 : intSum[p]);
        }
    }

    __int128 Of(int u, int v) const
    {
        int a = intInnermost[static_cast<size_t>(u)], b = intInnermost[static_cast<size_t>(v)];
        while (a != b) {
            if (a < 0 || b < 0)
                return 0;
            if (intDepth[static_cast<size_t>(a)] < intDepth[static_cast<size_t>(b)])
                std::swap(a, b);
            a = intParent[static_cast<size_t>(a)];
        }
        return a < 0 ? 0 : intSum[static_cast<size_t>(a)];
    }

private:
    std::vector<int> intInnermost; // per node, the smallest blossom holding it, or -1
    std::vector<int> intParent;    // per blossom, the smallest one around it, or -1
    std::vector<int> intDepth;
    std::vector<__int128> intSum; // per blossom, its dual and those of the blossoms around it
};

// The dual's slack on the edge uv: negative where the edge could improve the matching.
__int128 Slack(const WeightedMatching& m, const SharedBlossoms& shared, int u, int v,
               int64_t intWeight)
{
    return static_cast<__int128>(m.intNodeDual[static_cast<size_t>(u)]) +
           m.intNodeDual[static_cast<size_t>(v)] + shared.Of(u, v) -
           static_cast<__int128>(intWeight) * MatchDualScale;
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
    std::vector<int> intMark(n, -1);
    for (size_t b = 0; b < m.blossoms.size(); ++b) {
        const std::vector<int>& nodes = m.blossoms[b].intNodes;
        for (int u : nodes)
            intMark[static_cast<size_t>(u)] = static_cast<int>(b);
        size_t intMatched = 0;
        for (int u : nodes) {
            const int v = m.intMate[static_cast<size_t>(u)];
            if (v >= 0 && intMark[static_cast<size_t>(v)] == static_cast<int>(b))
                ++intMatched;
        }
        if (nodes.size() % 2 != 1 || intMatched != nodes.size() - 1)
            return false;
    }
    return true;
}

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
        const SharedBlossoms shared(n, m.blossoms, blnNested);
        if (!blnNested || !Optimal(m, shared, edges))
            break;
        // A pair whose slack is negative is not kept (the kept ones all have slack >= 0).
        std::vector<PairCandidate> better;
        candidates.Each([&](const PairCandidate& p) {
            if (Slack(m, shared, p.intA, p.intB, weights.Of(p.dblCost)) < 0)
                better.push_back(p);
        });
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
