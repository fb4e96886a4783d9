#pragma once

#include <cstdint>
#include <vector>

// A maximum weight matching of a general graph, with the optimal dual solution that proves it.
//
// Plain types only, so that both the C++17 unit that builds it and C++20 code include this.
//
// The proof is the dual of the matching's linear program, every value times MatchDualScale:
// a value intNodeDual[u] >= 0 per node and intDual > 0 per blossom (an odd set of nodes) with,
// for every edge uv, intNodeDual[u] + intNodeDual[v] + the duals of the blossoms holding both
// u and v >= MatchDualScale * weight. The sum of the node duals and of each blossom's dual
// times (its size - 1) / 2 equals MatchDualScale times the matching's weight. An edge left out
// of the graph that meets the same inequality cannot improve the matching either.

struct MatchEdge {
    int intU = 0;
    int intV = 0;
    int64_t intWeight = 0; // 1 to MatchWeightMost
};

// A blossom: the nodes at intBegin to intEnd - 1 of WeightedMatching::intOrder.
struct MatchBlossom {
    int intBegin = 0;
    int intEnd = 0;
    int64_t intDual = 0;
};

struct WeightedMatching {
    std::vector<int> intMate;         // per node, the node matched to it, or -1
    std::vector<int64_t> intNodeDual; // per node
    // Every node once, laid out so that each blossom's nodes are consecutive.
    std::vector<int> intOrder;
    std::vector<MatchBlossom> blossoms; // with a dual above 0; nested or apart, never crossing
    int64_t intWeight = 0;              // the matched edges' weights summed
};

constexpr int64_t MatchDualScale = 4;
// Weights stay below this, so that the dual values and their sums keep clear of overflow.
constexpr int64_t MatchWeightMost = int64_t(1) << 55;

// The matching of the largest summed weight of the graph of intNodes nodes (0 to intNodes - 1)
// and the edges (no loops, no edge twice).
WeightedMatching MaxWeightMatching(int intNodes, const std::vector<MatchEdge>& edges);
