#include "MaxWeightMatching.h"
#include "PairMatching.h"
#include "ReferenceMatching.h"

#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <random>

namespace
{

using Table = std::vector<std::vector<int64_t>>;

Table TableOf(int n, const std::vector<MatchEdge>& edges)
{
    Table t(static_cast<size_t>(n), std::vector<int64_t>(static_cast<size_t>(n), 0));
    for (const MatchEdge& e : edges)
        t[static_cast<size_t>(e.intU)][static_cast<size_t>(e.intV)] =
            t[static_cast<size_t>(e.intV)][static_cast<size_t>(e.intU)] = e.intWeight;
    return t;
}

// The summed weight of a matching given as mates; -1 where two nodes disagree or a matched
// pair is no edge.
int64_t WeightOf(const Table& t, const std::vector<int>& mates)
{
    int64_t w = 0;
    for (size_t u = 0; u < mates.size(); ++u) {
        const int v = mates[u];
        if (v < 0)
            continue;
        if (mates[static_cast<size_t>(v)] != static_cast<int>(u) ||
            t[u][static_cast<size_t>(v)] <= 0)
            return -1;
        if (static_cast<size_t>(v) > u)
            w += t[u][static_cast<size_t>(v)];
    }
    return w;
}

// The heaviest matching by trying every one: the first free node stays alone or takes a free
// neighbour.
int64_t BruteForce(const Table& t, std::vector<bool>& blnUsed)
{
    const auto first = std::find(blnUsed.begin(), blnUsed.end(), false);
    if (first == blnUsed.end())
        return 0;
    const size_t u = static_cast<size_t>(first - blnUsed.begin());
    blnUsed[u] = true;
    int64_t best = BruteForce(t, blnUsed);
    for (size_t v = u + 1; v < t.size(); ++v)
        if (!blnUsed[v] && t[u][v] > 0) {
            blnUsed[v] = true;
            best = std::max(best, t[u][v] + BruteForce(t, blnUsed));
            blnUsed[v] = false;
        }
    blnUsed[u] = false;
    return best;
}

// Random graphs: about dblDensity of the node pairs are edges, weights 1 to intMost (a small
// intMost gives many ties).
std::vector<MatchEdge> RandomGraph(std::mt19937& rng, int n, double dblDensity, int64_t intMost)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int64_t> w(1, intMost);
    std::vector<MatchEdge> edges;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (u(rng) < dblDensity)
                edges.push_back({a, b, w(rng)});
    return edges;
}

// The dual values as the header states them: feasible on every edge, tight on the matched ones,
// zero on unmatched nodes, blossoms odd and full, the dual sum four times the weight.
void VerifyProof(int n, const std::vector<MatchEdge>& edges, const WeightedMatching& m)
{
    const Table t = TableOf(n, edges);
    QCOMPARE(WeightOf(t, m.intMate), m.intWeight);
    __int128 intDual = 0;
    for (int u = 0; u < n; ++u) {
        const int64_t y = m.intNodeDual[static_cast<size_t>(u)];
        QVERIFY(y >= 0);
        if (m.intMate[static_cast<size_t>(u)] < 0)
            QCOMPARE(y, int64_t(0));
        intDual += y;
    }
    // Every node once in the order, each blossom a range of it.
    QCOMPARE(static_cast<int>(m.intOrder.size()), n);
    std::vector<int> intPlace(static_cast<size_t>(n), -1);
    for (size_t p = 0; p < m.intOrder.size(); ++p) {
        const int u = m.intOrder[p];
        QVERIFY(u >= 0 && u < n && intPlace[static_cast<size_t>(u)] < 0);
        intPlace[static_cast<size_t>(u)] = static_cast<int>(p);
    }
    std::vector<std::vector<bool>> blnIn;
    for (const MatchBlossom& b : m.blossoms) {
        QVERIFY(b.intDual > 0);
        QVERIFY(0 <= b.intBegin && b.intBegin < b.intEnd && b.intEnd <= n);
        const int intSize = b.intEnd - b.intBegin;
        QCOMPARE(intSize % 2, 1);
        std::vector<bool> in(static_cast<size_t>(n), false);
        for (int p = b.intBegin; p < b.intEnd; ++p)
            in[static_cast<size_t>(m.intOrder[static_cast<size_t>(p)])] = true;
        int intMatched = 0;
        for (int u = 0; u < n; ++u) {
            const int v = m.intMate[static_cast<size_t>(u)];
            intMatched += in[static_cast<size_t>(u)] && v >= 0 && in[static_cast<size_t>(v)];
        }
        QCOMPARE(intMatched, intSize - 1);
        intDual += static_cast<__int128>(b.intDual) * (intSize / 2);
        for (const std::vector<bool>& other : blnIn) {
            // Nested or apart.
            int intBoth = 0, intOther = 0;
            for (int u = 0; u < n; ++u) {
                intBoth += in[static_cast<size_t>(u)] && other[static_cast<size_t>(u)];
                intOther += other[static_cast<size_t>(u)];
            }
            QVERIFY(intBoth == 0 || intBoth == intSize || intBoth == intOther);
        }
        blnIn.push_back(std::move(in));
    }
    QVERIFY(intDual == static_cast<__int128>(m.intWeight) * MatchDualScale);
    for (const MatchEdge& e : edges) {
        __int128 intSlack = static_cast<__int128>(m.intNodeDual[static_cast<size_t>(e.intU)]) +
                            m.intNodeDual[static_cast<size_t>(e.intV)] -
                            static_cast<__int128>(e.intWeight) * MatchDualScale;
        for (size_t b = 0; b < m.blossoms.size(); ++b)
            if (blnIn[b][static_cast<size_t>(e.intU)] && blnIn[b][static_cast<size_t>(e.intV)])
                intSlack += m.blossoms[b].intDual;
        QVERIFY(intSlack >= 0);
        if (m.intMate[static_cast<size_t>(e.intU)] == e.intV)
            QVERIFY(intSlack == 0);
    }
}

// Pairs given as a list: each item's cheapest are those of the lowest cost.
class ListedPairs : public PairCandidates
{
public:
    ListedPairs(int n, std::vector<PairCandidate> pairs, double dblCostMost)
        : n(n), pairs(std::move(pairs)), dblCostMost(dblCostMost)
    {
    }
    int Size() const override { return n; }
    double CostMost() const override { return dblCostMost; }
    void Nearest(int a, int intMost, std::vector<PairCandidate>& out) const override
    {
        std::vector<PairCandidate> mine;
        for (const PairCandidate& p : pairs)
            if (p.intA == a || p.intB == a)
                mine.push_back({a, p.intA == a ? p.intB : p.intA, p.dblCost});
        std::stable_sort(
            mine.begin(), mine.end(),
            [](const PairCandidate& x, const PairCandidate& y) { return x.dblCost < y.dblCost; });
        mine.resize(std::min(mine.size(), static_cast<size_t>(intMost)));
        out.insert(out.end(), mine.begin(), mine.end());
    }
    void Each(const std::vector<double>&,
              const std::function<void(const PairCandidate&)>& visit) const override
    {
        for (const PairCandidate& p : pairs)
            visit(p);
    }

private:
    int n;
    std::vector<PairCandidate> pairs;
    double dblCostMost;
};

} // namespace

class TstPairMatching : public QObject
{
    Q_OBJECT

private slots:
    // The second method itself and the program's matching, against every matching of small
    // graphs, with ties and without.
    void AgainstBruteForce_data()
    {
        QTest::addColumn<double>("dblDensity");
        QTest::addColumn<qint64>("intMost");
        QTest::newRow("sparse") << 0.3 << qint64(1000);
        QTest::newRow("dense") << 0.8 << qint64(1000);
        QTest::newRow("ties") << 0.6 << qint64(3);
        QTest::newRow("all equal") << 1.0 << qint64(1);
    }
    void AgainstBruteForce()
    {
        QFETCH(double, dblDensity);
        QFETCH(qint64, intMost);
        std::mt19937 rng(static_cast<unsigned>(dblDensity * 100 + static_cast<double>(intMost)));
        int intBlossoms = 0;
        for (int n = 1; n <= 12; ++n)
            for (int trial = 0; trial < 25; ++trial) {
                const std::vector<MatchEdge> edges = RandomGraph(rng, n, dblDensity, intMost);
                const Table t = TableOf(n, edges);
                std::vector<bool> blnUsed(static_cast<size_t>(n), false);
                const int64_t intBest = BruteForce(t, blnUsed);
                QCOMPARE(WeightOf(t, ReferenceMatching(t).Mates()), intBest);
                const WeightedMatching m = MaxWeightMatching(n, edges);
                QCOMPARE(m.intWeight, intBest);
                VerifyProof(n, edges, m);
                intBlossoms += static_cast<int>(m.blossoms.size());
            }
        QVERIFY(intBlossoms > 0); // proofs that need blossoms
    }

    // Larger graphs against the second method, and the dual values proving each; weights up to
    // the largest the matching takes, where its dual values come near their own limit.
    void AgainstReference_data()
    {
        QTest::addColumn<int>("intNodes");
        QTest::addColumn<double>("dblDensity");
        QTest::addColumn<qint64>("intMost");
        QTest::newRow("40, sparse") << 40 << 0.08 << qint64(100);
        QTest::newRow("60, dense, ties") << 60 << 0.5 << qint64(4);
        QTest::newRow("80, half") << 80 << 0.5 << qint64(1000000);
        QTest::newRow("50, largest weights") << 50 << 0.3 << qint64(MatchWeightMost - 1);
    }
    void AgainstReference()
    {
        QFETCH(int, intNodes);
        QFETCH(double, dblDensity);
        QFETCH(qint64, intMost);
        std::mt19937 rng(static_cast<unsigned>(intNodes));
        int intBlossoms = 0;
        for (int trial = 0; trial < 20; ++trial) {
            const int n = 2 + trial * (intNodes - 2) / 19;
            const std::vector<MatchEdge> edges = RandomGraph(rng, n, dblDensity, intMost);
            const Table t = TableOf(n, edges);
            const WeightedMatching m = MaxWeightMatching(n, edges);
            QCOMPARE(m.intWeight, WeightOf(t, ReferenceMatching(t).Mates()));
            VerifyProof(n, edges, m);
            intBlossoms += static_cast<int>(m.blossoms.size());
        }
        QVERIFY(intBlossoms > 0); // proofs that need blossoms
    }

    void NoEdges()
    {
        const WeightedMatching m = MaxWeightMatching(3, {});
        QCOMPARE(m.intMate, (std::vector<int>{-1, -1, -1}));
        QCOMPARE(m.intWeight, int64_t(0));
        QVERIFY(MaxWeightMatching(0, {}).intMate.empty());
        const BestPairsResult r = BestPairs(ListedPairs(4, {}, 5));
        QVERIFY(r.pairs.empty());
        QVERIFY(r.blnProven);
    }

    // From each item's intNearest cheapest pairs: the most pairs, then the least summed cost, as
    // the second method finds them on every pair; with one or two pairs an item the dual values
    // must call in the pairs left out.
    void BestFromFewPairs_data()
    {
        QTest::addColumn<int>("intNearest");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("default") << PairsNearest;
    }
    void BestFromFewPairs()
    {
        QFETCH(int, intNearest);
        std::mt19937 rng(static_cast<unsigned>(intNearest));
        std::uniform_real_distribution<double> u(0, 1);
        int intRerun = 0, intRoundsMost = 0;
        for (int trial = 0; trial < 150; ++trial) {
            const int n = 2 + trial % 60;
            const double dblDensity = 0.05 + u(rng) * 0.6;
            const bool blnTies = trial % 3 == 0;
            std::vector<PairCandidate> pairs;
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    if (u(rng) < dblDensity)
                        pairs.push_back({a, b, blnTies ? std::floor(u(rng) * 4) : u(rng) * 5});
            const BestPairsResult r = BestPairs(ListedPairs(n, pairs, 5), intNearest);
            QVERIFY(r.blnProven);
            intRerun += r.intRounds > 1;
            intRoundsMost = std::max(intRoundsMost, r.intRounds);
            // The second method on every pair, its costs in steps of 1e-9 of the largest.
            const int64_t intWorth = (n / 2 + 1) * int64_t(5000000000) + 1;
            Table t(static_cast<size_t>(n), std::vector<int64_t>(static_cast<size_t>(n), 0));
            std::map<std::pair<int, int>, double> cost;
            for (const PairCandidate& p : pairs) {
                t[static_cast<size_t>(p.intA)][static_cast<size_t>(p.intB)] =
                    t[static_cast<size_t>(p.intB)][static_cast<size_t>(p.intA)] =
                        intWorth - std::llround(p.dblCost * 1e9);
                cost[{p.intA, p.intB}] = p.dblCost;
            }
            const std::vector<int> mates = ReferenceMatching(t).Mates();
            int intPairs = 0;
            double dblBest = 0;
            for (int a = 0; a < n; ++a)
                if (mates[static_cast<size_t>(a)] > a) {
                    ++intPairs;
                    dblBest += cost[{a, mates[static_cast<size_t>(a)]}];
                }
            std::vector<int> intSeen(static_cast<size_t>(n), 0);
            double dblCost = 0;
            for (const PairCandidate& p : r.pairs) {
                QVERIFY(p.intA < p.intB);
                QVERIFY(cost.count({p.intA, p.intB}) == 1);
                QCOMPARE(p.dblCost, (cost[{p.intA, p.intB}]));
                ++intSeen[static_cast<size_t>(p.intA)];
                ++intSeen[static_cast<size_t>(p.intB)];
                dblCost += p.dblCost;
            }
            QVERIFY(std::all_of(intSeen.begin(), intSeen.end(), [](int k) { return k <= 1; }));
            QCOMPARE(static_cast<int>(r.pairs.size()), intPairs);
            QVERIFY2(
                std::fabs(dblCost - dblBest) < 1e-6,
                qPrintable(QStringLiteral("n %1: %2 against %3").arg(n).arg(dblCost).arg(dblBest)));
        }
        if (intNearest <= 2)
            QVERIFY(intRerun > 0);
        // Each round takes the breaking pairs of every item at once: a few rounds, not one a
        // pair.
        QVERIFY2(intRoundsMost <= 8, qPrintable(QString::number(intRoundsMost)));
    }
};

QTEST_APPLESS_MAIN(TstPairMatching)
#include "tst_pairmatching.moc"
