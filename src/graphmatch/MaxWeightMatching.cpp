#include "MaxWeightMatching.h"

// The graph library's own templates only, without its compiled part.
#define LEMON_ONLY_TEMPLATES
#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include <algorithm>

WeightedMatching MaxWeightMatching(int intNodes, const std::vector<MatchEdge>& edges)
{
    using Graph = lemon::SmartGraph;
    using Matcher = lemon::MaxWeightedMatching<Graph, Graph::EdgeMap<int64_t>>;
    static_assert(Matcher::dualScale == MatchDualScale);

    WeightedMatching r;
    r.intMate.assign(static_cast<size_t>(intNodes), -1);
    r.intNodeDual.assign(static_cast<size_t>(intNodes), 0);
    if (edges.empty()) {
        for (int u = 0; u < intNodes; ++u)
            r.intOrder.push_back(u);
        return r;
    }
    Graph graph;
    graph.reserveNode(intNodes);
    graph.reserveEdge(static_cast<int>(edges.size()));
    for (int i = 0; i < intNodes; ++i)
        graph.addNode();
    Graph::EdgeMap<int64_t> weight(graph);
    for (const MatchEdge& e : edges)
        weight[graph.addEdge(graph.nodeFromId(e.intU), graph.nodeFromId(e.intV))] = e.intWeight;

    Matcher matcher(graph, weight);
    matcher.run();
    for (int i = 0; i < intNodes; ++i) {
        const Graph::Node node = graph.nodeFromId(i);
        const Graph::Node mate = matcher.mate(node);
        r.intMate[static_cast<size_t>(i)] = mate == lemon::INVALID ? -1 : graph.id(mate);
        r.intNodeDual[static_cast<size_t>(i)] = matcher.nodeValue(node);
    }
    for (const MatchEdge& e : edges)
        if (r.intMate[static_cast<size_t>(e.intU)] == e.intV)
            r.intWeight += e.intWeight;
    // The library lays the blossoms out as ranges of one list of nodes, the inner ranges
    // inside the outer ones. The outermost blossoms are read node by node, which places each
    // node once; an inner blossom is then its first node's place and its size.
    std::vector<int> intPlace(static_cast<size_t>(intNodes), -1);
    std::vector<int> order(static_cast<size_t>(matcher.blossomNum()));
    for (size_t b = 0; b < order.size(); ++b)
        order[b] = static_cast<int>(b);
    std::stable_sort(order.begin(), order.end(), [&matcher](int a, int b) {
        return matcher.blossomSize(a) > matcher.blossomSize(b);
    });
    for (int b : order) {
        const int intFirst = graph.id(Graph::Node(Matcher::BlossomIt(matcher, b)));
        if (intPlace[static_cast<size_t>(intFirst)] < 0)
            for (Matcher::BlossomIt it(matcher, b); it != lemon::INVALID; ++it) {
                const int u = graph.id(Graph::Node(it));
                intPlace[static_cast<size_t>(u)] = static_cast<int>(r.intOrder.size());
                r.intOrder.push_back(u);
            }
        if (matcher.blossomValue(b) == 0)
            continue;
        const int intBegin = intPlace[static_cast<size_t>(intFirst)];
        r.blossoms.push_back(
            {intBegin, intBegin + matcher.blossomSize(b), matcher.blossomValue(b)});
    }
    for (int u = 0; u < intNodes; ++u)
        if (intPlace[static_cast<size_t>(u)] < 0)
            r.intOrder.push_back(u);
    return r;
}
