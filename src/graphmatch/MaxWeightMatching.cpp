#include "MaxWeightMatching.h"

// The graph library's own templates only, without its compiled part.
#define LEMON_ONLY_TEMPLATES
#include <lemon/matching.h>
#include <lemon/smart_graph.h>

WeightedMatching MaxWeightMatching(int intNodes, const std::vector<MatchEdge>& edges)
{
    using Graph = lemon::SmartGraph;
    using Matcher = lemon::MaxWeightedMatching<Graph, Graph::EdgeMap<int64_t>>;
    static_assert(Matcher::dualScale == MatchDualScale);

    WeightedMatching r;
    r.intMate.assign(static_cast<size_t>(intNodes), -1);
    r.intNodeDual.assign(static_cast<size_t>(intNodes), 0);
    if (edges.empty())
        return r;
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
    for (int b = 0; b < matcher.blossomNum(); ++b) {
        if (matcher.blossomValue(b) == 0)
            continue;
        MatchBlossom blossom;
        blossom.intDual = matcher.blossomValue(b);
        for (Matcher::BlossomIt it(matcher, b); it != lemon::INVALID; ++it)
            blossom.intNodes.push_back(graph.id(Graph::Node(it)));
        r.blossoms.push_back(std::move(blossom));
    }
    return r;
}
