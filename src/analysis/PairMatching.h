#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// The best pairs of a set of items, from the pairs that may be formed and their costs: the most
// pairs, then the smallest summed cost (in integer steps of a 2^-42 part of the largest cost, or
// finer). What the items and the costs are is the caller's.
//
// Exact while reading only a few pairs an item: a maximum weight matching of each item's
// cheapest pairs first; its dual values then either prove it against every other pair that
// may be formed, or name the pairs that could improve it, which join and the matching is run
// again. The memory grows with the pairs kept, not with the pairs that may be formed.

struct PairCandidate {
    int intA = 0;
    int intB = 0;
    double dblCost = 0; // 0 to the candidates' CostMost
};

class PairCandidates
{
public:
    virtual ~PairCandidates() = default;
    virtual int Size() const = 0;
    // No pair costs more.
    virtual double CostMost() const = 0;
    // Item a's intMost cheapest pairs, or all where it has fewer; each with intA == a.
    virtual void Nearest(int a, int intMost, std::vector<PairCandidate>& pairs) const = 0;
    // Every pair that may be formed and costs at most dblReach[a] + dblReach[b], once or twice,
    // in either order; others may be visited too.
    virtual void Each(const std::vector<double>& dblReach,
                      const std::function<void(const PairCandidate&)>& visit) const = 0;
};

constexpr int PairsNearest = 20;

struct BestPairsResult {
    std::vector<PairCandidate> pairs; // intA < intB
    int intRounds = 0;                // matchings run
    size_t intEdges = 0;              // pairs the last matching read
    // The dual values prove the result optimal against every pair that may be formed.
    bool blnProven = false;
};

BestPairsResult BestPairs(const PairCandidates& candidates, int intNearest = PairsNearest);
