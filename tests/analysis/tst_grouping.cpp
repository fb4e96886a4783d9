#include "CurveDistance.h"
#include "DenseGrouping.h"
#include "Grouping.h"
#include "KorenFamily.h"
#include "PairMatching.h"
#include "ReferenceMatching.h"

#include <QTest>
#include <map>
#include <numeric>
#include <random>

namespace
{

// A lot from (Ia, gm) pairs.
std::vector<LotTube> Lot(const std::vector<std::pair<double, double>>& values)
{
    std::vector<LotTube> lot;
    for (const auto& [i, gm] : values)
        lot.push_back({i, gm, {}});
    return lot;
}

// Tubes spread by up to +-dblSpread around 20 mA and 5 mA/V, Ia and gm drawn apart; read at a
// current (blnAtCurrent), all at 20 mA, their grid voltages spread by up to +-0.15 V around
// -10 V.
std::vector<LotTube> RandomLot(std::mt19937& rng, int n, double dblSpread,
                               bool blnAtCurrent = false)
{
    std::uniform_real_distribution<double> u(-dblSpread, dblSpread);
    std::uniform_real_distribution<double> vg(-10.15, -9.85);
    std::vector<LotTube> lot;
    for (int k = 0; k < n; ++k) {
        LotTube t;
        t.dblI = blnAtCurrent ? 20 : 20 * (1 + u(rng));
        t.dblGm = 5 * (1 + u(rng));
        if (blnAtCurrent)
            t.dblVg = vg(rng);
        lot.push_back(t);
    }
    return lot;
}

// What a group costs: the larger spread, the grid voltages' (at a current) in the same share
// of their tolerance as a percentage of its.
double GroupCost(const TubeGroup& g, double dblTolerance, double dblVgTolerance)
{
    const double dblCost = std::max(g.dblSpreadI, g.dblSpreadGm);
    return std::isnan(g.dblSpreadVg)
               ? dblCost
               : std::max(dblCost, g.dblSpreadVg / dblVgTolerance * dblTolerance);
}

// The best complete grouping met so far in the exhaustive search; it is carried by reference
// through the whole recursion.
struct Best {
    int intGroups = 0;
    double dblCost = 0;
};

// Every way of grouping: the first free tube stays alone or joins size - 1 free tubes after it.
void BruteForce(const std::vector<LotTube>& lot, int intSize, double dblTolerance,
                double dblVgTolerance, std::vector<bool>& blnUsed, int intGroups, double dblCost,
                Best& best)
{
    size_t first = 0;
    while (first < lot.size() && blnUsed[first])
        ++first;
    if (first == lot.size()) {
        if (intGroups > best.intGroups || (intGroups == best.intGroups && dblCost < best.dblCost))
            best = {intGroups, dblCost};
        return;
    }
    blnUsed[first] = true;
    BruteForce(lot, intSize, dblTolerance, dblVgTolerance, blnUsed, intGroups, dblCost, best);
    std::vector<int> members{static_cast<int>(first)};
    std::function<void(size_t)> choose = [&](size_t from) {
        if (static_cast<int>(members.size()) == intSize) {
            const TubeGroup g =
                MakeGroup(lot, members, dblTolerance, GroupMetric::Point, dblVgTolerance);
            if (g.blnWithin)
                BruteForce(lot, intSize, dblTolerance, dblVgTolerance, blnUsed, intGroups + 1,
                           dblCost + GroupCost(g, dblTolerance, dblVgTolerance), best);
            return;
        }
        for (size_t j = from; j < lot.size(); ++j) {
            if (blnUsed[j])
                continue;
            blnUsed[j] = true;
            members.push_back(static_cast<int>(j));
            choose(j + 1);
            members.pop_back();
            blnUsed[j] = false;
        }
    };
    choose(first + 1);
    blnUsed[first] = false;
}

Best BruteForce(const std::vector<LotTube>& lot, int intSize, double dblTolerance,
                double dblVgTolerance = DefaultVgTolerance)
{
    std::vector<bool> blnUsed(lot.size(), false);
    Best best{0, 0};
    BruteForce(lot, intSize, dblTolerance, dblVgTolerance, blnUsed, 0, 0, best);
    return best;
}

// Each tube in at most one group, every group within tolerance, the cost the sum of its groups'.
void VerifyConsistent(const std::vector<LotTube>& lot, const LotGrouping& g, int intSize,
                      double dblTolerance, double dblVgTolerance = DefaultVgTolerance)
{
    std::vector<int> intSeen(lot.size(), 0);
    double dblCost = 0;
    for (const TubeGroup& group : g.groups) {
        QCOMPARE(static_cast<int>(group.intMembers.size()), intSize);
        QVERIFY(group.blnWithin);
        QVERIFY(group.dblSpreadI <= dblTolerance * (1 + 1e-9));
        QVERIFY(group.dblSpreadGm <= dblTolerance * (1 + 1e-9));
        // At a current, the grid voltages apart by the tolerance at most.
        double dblLow = INFINITY, dblHigh = -INFINITY;
        for (int m : group.intMembers) {
            dblLow = std::min(dblLow, lot[static_cast<size_t>(m)].dblVg);
            dblHigh = std::max(dblHigh, lot[static_cast<size_t>(m)].dblVg);
        }
        if (std::isfinite(lot.front().dblVg))
            QVERIFY(dblHigh - dblLow <= dblVgTolerance * (1 + 1e-9));
        else
            QVERIFY(std::isnan(group.dblSpreadVg));
        dblCost += GroupCost(group, dblTolerance, dblVgTolerance);
        for (int m : group.intMembers)
            ++intSeen[static_cast<size_t>(m)];
    }
    for (int m : g.intUnmatched)
        ++intSeen[static_cast<size_t>(m)];
    for (int n : intSeen)
        QCOMPARE(n, 1);
    QVERIFY(std::fabs(dblCost - g.dblCost) < 1e-9);
}

// The groups may be formed: every tube once, each group of intSize within tolerance and of
// tubes of distinct identities, the cost the sum of the groups' own.
void VerifyValid(const std::vector<LotTube>& lot, const LotGrouping& g, int intSize,
                 double dblTolerance, GroupMetric metric,
                 double dblVgTolerance = DefaultVgTolerance)
{
    std::vector<int> intSeen(lot.size(), 0);
    double dblCost = 0;
    for (const TubeGroup& group : g.groups) {
        QCOMPARE(static_cast<int>(group.intMembers.size()), intSize);
        // The members alone, so that the curve distances are read for them only.
        std::vector<LotTube> members;
        for (int m : group.intMembers)
            members.push_back(lot[static_cast<size_t>(m)]);
        std::vector<int> intAll(members.size());
        std::iota(intAll.begin(), intAll.end(), 0);
        const TubeGroup made = MakeGroup(members, intAll, dblTolerance, metric, dblVgTolerance);
        QVERIFY(made.blnWithin);
        dblCost += metric == GroupMetric::Curve ? made.dblCurveRms
                                                : GroupCost(made, dblTolerance, dblVgTolerance);
        for (int m : group.intMembers) {
            ++intSeen[static_cast<size_t>(m)];
            for (int o : group.intMembers)
                QVERIFY(o == m || !lot[static_cast<size_t>(m)].intIdentity ||
                        lot[static_cast<size_t>(m)].intIdentity !=
                            lot[static_cast<size_t>(o)].intIdentity);
        }
    }
    for (int m : g.intUnmatched)
        ++intSeen[static_cast<size_t>(m)];
    for (int n : intSeen)
        QCOMPARE(n, 1);
    QVERIFY(std::fabs(dblCost - g.dblCost) <= 1e-9 * (1 + dblCost));
}

// The best pairs by the second method on every pair that may be formed, costs in steps of a
// 1e-9 part of the largest.
Best ReferencePairs(const std::vector<LotTube>& lot, double dblTolerance, GroupMetric metric,
                    double dblVgTolerance)
{
    const size_t n = lot.size();
    std::vector<std::vector<double>> dblCost(n, std::vector<double>(n, NAN));
    double dblMost = 0;
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b) {
            const TubeGroup g =
                MakeGroup({lot[a], lot[b]}, {0, 1}, dblTolerance, metric, dblVgTolerance);
            const double c = metric == GroupMetric::Curve
                                 ? g.dblCurveRms
                                 : GroupCost(g, dblTolerance, dblVgTolerance);
            if (!g.blnWithin || !std::isfinite(c) ||
                (lot[a].intIdentity && lot[a].intIdentity == lot[b].intIdentity))
                continue;
            dblCost[a][b] = dblCost[b][a] = c;
            dblMost = std::max(dblMost, c);
        }
    constexpr int64_t Steps = 1000000000;
    const int64_t intWorth = static_cast<int64_t>(n / 2 + 1) * Steps + 1;
    std::vector<std::vector<int64_t>> intWeight(n, std::vector<int64_t>(n, 0));
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (std::isfinite(dblCost[a][b]))
                intWeight[a][b] =
                    intWorth - (dblMost > 0 ? std::llround(dblCost[a][b] / dblMost * Steps) : 0);
    const std::vector<int> mates = ReferenceMatching(intWeight).Mates();
    Best best;
    for (size_t a = 0; a < n; ++a)
        if (mates[a] > static_cast<int>(a)) {
            ++best.intGroups;
            best.dblCost += dblCost[a][static_cast<size_t>(mates[a])];
        }
    return best;
}

// One lot of the sweep; intKind picks what makes it hard.
std::vector<LotTube> SweepLot(std::mt19937& rng, int intKind, int n, double& dblTolerance,
                              GroupMetric& metric, double& dblVgTolerance)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double dblTolerances[] = {1, 2, 5, 10};
    dblTolerance = dblTolerances[rng() % 4];
    metric = GroupMetric::Point;
    dblVgTolerance = DefaultVgTolerance;
    std::vector<LotTube> lot = RandomLot(rng, n, 0.01 + 0.09 * u(rng));
    switch (intKind) {
    case 0: // plain
        break;
    case 1: // ties: readings on a coarse grid
        for (LotTube& t : lot) {
            t.dblI = std::round(t.dblI * 2) / 2;
            t.dblGm = std::round(t.dblGm * 10) / 10;
        }
        break;
    case 2: // identical tubes: a few tubes, each read many times
        for (size_t k = 0; k < lot.size(); ++k)
            lot[k] = lot[k % (1 + rng() % 5)];
        break;
    case 3: // nothing pairs: each tube a step of 10 % from the next
        for (size_t k = 0; k < lot.size(); ++k)
            lot[k] = {20 * std::pow(1.1, static_cast<double>(k)), 5, {}};
        std::shuffle(lot.begin(), lot.end(), rng);
        break;
    case 4: // identities: tubes read more than once must not pair with themselves
        for (LotTube& t : lot)
            t.intIdentity = rng() % static_cast<unsigned>(std::max(2, n / 3));
        for (size_t k = 1; k < lot.size(); k += 2)
            if (lot[k].intIdentity == lot[k - 1].intIdentity)
                lot[k] = lot[k - 1];
        break;
    case 5: // dead tubes: no current, or none read, tried with every tube
        for (LotTube& t : lot)
            if (u(rng) < 0.15)
                t.dblI = u(rng) < 0.5 ? 0.0 : (u(rng) < 0.5 ? -1.0 : NAN);
        if (u(rng) < 0.3)
            dblTolerance = 250;
        break;
    case 6: { // read at a current: the grid voltages within their own tolerance
        const double dblVgTolerances[] = {0.04, 0.1, 0.15};
        dblVgTolerance = dblVgTolerances[rng() % 3];
        lot = RandomLot(rng, n, 0.01 + 0.09 * u(rng), true);
        break;
    }
    default: // the curve metric: the closest whole curves within tolerance
        metric = GroupMetric::Curve;
        for (LotTube& t : lot) {
            t.dblCurve.resize(6);
            for (double& v : t.dblCurve)
                v = std::round(u(rng) * 8) / 100;
        }
        break;
    }
    return lot;
}

// A lot for the curve metric: tubes alike at the point within a few per cent, each signature a
// common curve with the tube's own bias shift, slope and noise; some samples unread, some tubes
// read nowhere; over a window (blnWindow) the signature followed by its negation, as
// CurveSignature gives it. blnCoarse rounds everything to 10 mV, so that distances tie.
std::vector<LotTube> CurveLot(std::mt19937& rng, int n, int intSamples, bool blnWindow,
                              bool blnCoarse)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> g(0, 1);
    std::vector<LotTube> lot = RandomLot(rng, n, 0.01 + 0.05 * u(rng));
    const double dblShift = 0.3 * u(rng), dblSlope = 0.05 * u(rng), dblNoise = 0.02 * u(rng);
    for (LotTube& t : lot) {
        const double dblOwnShift = dblShift * g(rng), dblOwnSlope = dblSlope * g(rng);
        const bool blnGaps = u(rng) < 0.2, blnNowhere = u(rng) < 0.03;
        for (int k = 0; k < intSamples; ++k) {
            double v = -2 - 0.05 * k + dblOwnShift + dblOwnSlope * k + dblNoise * g(rng);
            if (blnCoarse)
                v = std::round(v * 100) / 100;
            if (blnNowhere || (blnGaps && u(rng) < 0.3))
                v = NAN;
            t.dblCurve.push_back(v);
        }
        if (blnWindow)
            for (int k = 0; k < intSamples; ++k)
                t.dblCurve.push_back(-t.dblCurve[static_cast<size_t>(k)]);
    }
    return lot;
}

// The groups' members in the grouping's order.
std::vector<std::vector<int>> MembersOf(const LotGrouping& g)
{
    std::vector<std::vector<int>> members;
    for (const TubeGroup& group : g.groups)
        members.push_back(group.intMembers);
    return members;
}

// The test triode scaled in current, or with every curve dblShift volts more positive in grid
// voltage for the same currents; Ia(Va) per Vg, or Ia(Vg) per Va.
CurveFamily Family(double dblScale, double dblShift = 0, bool blnAnodeSwept = true)
{
    // KorenFamily serves for the grid of set-points here: nine grid voltages by twenty anode
    // voltages, or the other way round with grid steps of 0.25 V. The currents are replaced below.
    CurveFamily f = blnAnodeSwept
                        ? KorenFamily(true, Steps(-4, 0, 0.5), Steps(20, 400, 20), 0.2, dblScale)
                        : KorenFamily(false, Steps(20, 400, 20), Steps(-4, 0, 0.25), 0.2, dblScale);
    for (Curve& c : f.curves)
        for (CurvePoint& p : c.points) {
            // With a shift of 0.3 V the point at Vg -1 V gets the current the unshifted tube has
            // at -1.3 V. Is is derived again, since it has to follow the new Ia.
            p.dblIa = KorenTriode{}.At(p.dblVa, p.dblVg - dblShift).ia * dblScale;
            p.dblIs = 0.2 * p.dblIa;
        }
    return f;
}

} // namespace

class TstGrouping : public QObject
{
    Q_OBJECT

private slots:
    // The spread is the range over the mean, in percent: 19 and 21 give 2 / 20 = 10 %. In the quad
    // the mean is 10.5 and the result 19.05 %, where the midpoint 11 would give 18.18 %, so the
    // row tells the two apart.
    void Spread_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("dblSpread");
        QTest::newRow("pair") << std::vector<double>{19, 21} << 10.0;
        QTest::newRow("quad, mean not midpoint")
            << std::vector<double>{10, 10, 10, 12} << 2 / 10.5 * 100;
        QTest::newRow("one") << std::vector<double>{7} << 0.0;
        QTest::newRow("equal") << std::vector<double>{3, 3} << 0.0;
    }
    void Spread()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(double, dblSpread);
        QVERIFY(std::fabs(SpreadPercent(values) - dblSpread) < 1e-12);
    }

    // At the tolerance is within, above it is not; Ia and gm both count.
    void Tolerance_data()
    {
        QTest::addColumn<double>("dblIa2");
        QTest::addColumn<double>("dblGm2");
        QTest::addColumn<bool>("blnWithin");
        // The second tube is compared with one of 20 mA and 4 mA/V. An Ia of 21.1 spreads 1.1 /
        // 20.55 = 5.35 %, a gm of 4.3 spreads 0.3 / 4.15 = 7.2 %; the last row stays at about 2 %
        // and 2.5 %.
        QTest::newRow("Ia at 5 %") << 20.5 / 0.975 * 1.0 << 4.0 << true;
        QTest::newRow("Ia above 5 %") << 21.1 << 4.0 << false;
        QTest::newRow("gm above 5 %") << 20.0 << 4.3 << false;
        QTest::newRow("both near") << 20.4 << 4.1 << true;
    }
    void Tolerance()
    {
        QFETCH(double, dblIa2);
        QFETCH(double, dblGm2);
        QFETCH(bool, blnWithin);
        // Ia 20 and 21.0256: spread 1.0256 / 20.5128 = 5 %.
        const std::vector<LotTube> lot = Lot({{20, 4}, {dblIa2, dblGm2}});
        // The members go in as 1, 0 and must come back in rising order.
        const TubeGroup g = MakeGroup(lot, {1, 0}, 5, GroupMetric::Point);
        QCOMPARE(g.blnWithin, blnWithin);
        QCOMPARE(g.intMembers, (std::vector<int>{0, 1}));
        const LotGrouping r = GroupLot(lot, GroupSize::Pairs, 5, GroupMetric::Point);
        QCOMPARE(static_cast<int>(r.groups.size()), blnWithin ? 1 : 0);
        QCOMPARE(static_cast<int>(r.intUnmatched.size()), blnWithin ? 0 : 2);
    }

    // At a current: the grid voltages within their own tolerance (at it is within), gm within
    // its; the current, the same for all, does not part them.
    void ToleranceAtACurrent_data()
    {
        QTest::addColumn<double>("dblVg2");
        QTest::addColumn<double>("dblGm2");
        QTest::addColumn<double>("dblVgTolerance");
        QTest::addColumn<bool>("blnWithin");
        QTest::newRow("Vg 100 mV apart at 100 mV") << -12.1 << 5.0 << 0.1 << true;
        QTest::newRow("Vg 101 mV apart at 100 mV") << -12.101 << 5.0 << 0.1 << false;
        QTest::newRow("Vg 101 mV apart at 150 mV") << -12.101 << 5.0 << 0.15 << true;
        QTest::newRow("gm above 5 %") << -12.0 << 5.3 << 0.1 << false;
    }
    void ToleranceAtACurrent()
    {
        QFETCH(double, dblVg2);
        QFETCH(double, dblGm2);
        QFETCH(double, dblVgTolerance);
        QFETCH(bool, blnWithin);
        std::vector<LotTube> lot = Lot({{40, 5}, {40, dblGm2}});
        lot[0].dblVg = -12;
        lot[1].dblVg = dblVg2;
        const TubeGroup g = MakeGroup(lot, {0, 1}, 5, GroupMetric::Point, dblVgTolerance);
        QCOMPARE(g.blnWithin, blnWithin);
        QVERIFY(std::fabs(g.dblSpreadVg - (-12 - dblVg2)) < 1e-12);
        QVERIFY(std::fabs(g.dblVg - (-12 + dblVg2) / 2) < 1e-12);
        const LotGrouping r =
            GroupLot(lot, GroupSize::Pairs, 5, GroupMetric::Point, dblVgTolerance);
        QCOMPARE(static_cast<int>(r.groups.size()), blnWithin ? 1 : 0);
        // At a grid voltage there is none.
        QVERIFY(std::isnan(
            MakeGroup(Lot({{40, 5}, {40, 5}}), {0, 1}, 5, GroupMetric::Point).dblSpreadVg));
    }

    // Closest two first pairs 104.8 with 108 and leaves 100 and 112.9 apart; the best pairing
    // matches all four, also from each tube's nearest partner alone.
    void BeatsGreedy_data()
    {
        QTest::addColumn<int>("intNearest");
        QTest::newRow("nearest") << 1;
        QTest::newRow("default") << PairsNearest;
    }
    void BeatsGreedy()
    {
        QFETCH(int, intNearest);
        const std::vector<LotTube> lot =
            Lot({{112.9, 11.29}, {100, 10}, {108, 10.8}, {104.8, 10.48}});
        const LotGrouping r = GroupPairs(lot, 5, GroupMetric::Point, intNearest);
        QCOMPARE(r.groups.size(), size_t(2));
        QVERIFY(r.intUnmatched.empty());
        QCOMPARE(r.groups[0].intMembers, (std::vector<int>{0, 2}));
        QCOMPARE(r.groups[1].intMembers, (std::vector<int>{1, 3}));
        QVERIFY(r.blnExact);
    }

    // Random lots of up to 12 tubes (quads up to 10): as many groups as the best of every grouping,
    // at its cost.
    void AgainstBruteForce_data()
    {
        QTest::addColumn<int>("intSize");
        QTest::addColumn<double>("dblTolerance");
        QTest::addColumn<double>("dblSpread");
        QTest::addColumn<double>("dblVgTolerance"); // V; 0: read at a grid voltage
        QTest::newRow("pairs 5 %") << 2 << 5.0 << 0.08 << 0.0;
        QTest::newRow("pairs 2 %") << 2 << 2.0 << 0.05 << 0.0;
        QTest::newRow("pairs 10 %, close lot") << 2 << 10.0 << 0.05 << 0.0;
        QTest::newRow("quads 5 %") << 4 << 5.0 << 0.05 << 0.0;
        QTest::newRow("quads 10 %") << 4 << 10.0 << 0.08 << 0.0;
        QTest::newRow("pairs at a current, 100 mV") << 2 << 5.0 << 0.05 << 0.1;
        QTest::newRow("pairs at a current, 40 mV") << 2 << 10.0 << 0.05 << 0.04;
        QTest::newRow("quads at a current, 150 mV") << 4 << 10.0 << 0.05 << 0.15;
    }
    void AgainstBruteForce()
    {
        QFETCH(int, intSize);
        QFETCH(double, dblTolerance);
        QFETCH(double, dblSpread);
        QFETCH(double, dblVgTolerance);
        const bool blnAtCurrent = dblVgTolerance > 0;
        std::mt19937 rng(
            static_cast<unsigned>(intSize * 1000 + dblTolerance * 10 + dblVgTolerance * 1000));
        if (!blnAtCurrent)
            dblVgTolerance = DefaultVgTolerance;
        int intGrouped = 0, intLeft = 0;
        for (int n = 1; n <= 12; ++n)
            for (int trial = 0; trial < (n <= 10 ? 30 : intSize == 2 ? 4 : 0); ++trial) {
                const std::vector<LotTube> lot = RandomLot(rng, n, dblSpread, blnAtCurrent);
                const LotGrouping r =
                    GroupLot(lot, intSize == 2 ? GroupSize::Pairs : GroupSize::Quads, dblTolerance,
                             GroupMetric::Point, dblVgTolerance);
                VerifyConsistent(lot, r, intSize, dblTolerance, dblVgTolerance);
                const Best best = BruteForce(lot, intSize, dblTolerance, dblVgTolerance);
                intLeft += n - intSize * best.intGroups;
                QCOMPARE(static_cast<int>(r.groups.size()), best.intGroups);
                QVERIFY2(std::fabs(r.dblCost - best.dblCost) <= 1e-5 * (1 + best.dblCost),
                         qPrintable(QStringLiteral("n %1: cost %2, best %3")
                                        .arg(n)
                                        .arg(r.dblCost)
                                        .arg(best.dblCost)));
                QVERIFY(r.blnExact);
                intGrouped += best.intGroups;
            }
        QVERIFY(intGrouped > 0); // the lots are close enough for groups to form
        QVERIFY(intLeft > 0);    // and far enough apart for the tolerances to leave tubes out
    }

    // Quads beyond the exact size: 48 tubes made of 12 sets of four alike, each set at its own
    // level 6 % from the next, shuffled: the heuristic finds every set.
    void QuadsHeuristicKnownLot()
    {
        std::vector<LotTube> lot;
        for (int set = 0; set < 12; ++set)
            for (int k = 0; k < 4; ++k) {
                // Within a set the levels rise by 0.4 % to 1.2 % in all, a spread of 0.012 / 1.006
                // = 1.19 %. The top of one set and the bottom of the next, 1.012 and 1.06, are
                // about 4.6 % apart, so at a tolerance of 2 % no mixed quad is allowed and the
                // twelve sets are the only full answer.
                const double dblLevel = std::pow(1.06, set) * (1 + 0.004 * k);
                lot.push_back({20 * dblLevel, 5 * dblLevel, {}});
            }
        std::mt19937 rng(7);
        std::shuffle(lot.begin(), lot.end(), rng);
        const LotGrouping r = GroupLot(lot, GroupSize::Quads, 2, GroupMetric::Point);
        QVERIFY(!r.blnExact);
        VerifyConsistent(lot, r, 4, 2);
        QCOMPARE(r.groups.size(), size_t(12));
        // Just above the 1.19 % of a true set, so a group of mixed sets would fail here.
        for (const TubeGroup& g : r.groups)
            QVERIFY(g.dblSpreadI < 1.3);
    }

    // The heuristic at 16 tubes never beats the exact search and stays near it.
    void QuadsHeuristicAgainstExact_data()
    {
        QTest::addColumn<bool>("blnAtCurrent");
        QTest::newRow("at a grid voltage") << false;
        QTest::newRow("at a current") << true;
    }
    void QuadsHeuristicAgainstExact()
    {
        QFETCH(bool, blnAtCurrent);
        std::mt19937 rng(11);
        for (int trial = 0; trial < 10; ++trial) {
            std::vector<LotTube> lot = RandomLot(rng, 16, 0.06, blnAtCurrent);
            // Read at one current, the currents differ in their last digits only.
            if (blnAtCurrent)
                for (size_t k = 0; k < lot.size(); ++k)
                    lot[k].dblI *= 1 + 1e-13 * static_cast<double>((k * 7) % 5);
            const LotGrouping exact = GroupQuadsExact(lot, 5, GroupMetric::Point);
            const LotGrouping heuristic = GroupQuadsHeuristic(lot, 5, GroupMetric::Point);
            VerifyConsistent(lot, heuristic, 4, 5);
            QVERIFY(exact.blnExact);
            QVERIFY(heuristic.groups.size() <= exact.groups.size());
            QVERIFY(heuristic.groups.size() + 1 >= exact.groups.size());
            if (heuristic.groups.size() == exact.groups.size())
                QVERIFY(heuristic.dblCost >= exact.dblCost - 1e-9);
        }
        QVERIFY(!GroupQuadsExact(RandomLot(rng, QuadsExactMost + 1, 0.05), 5, GroupMetric::Point)
                     .blnExact);
    }

    // A bias shift is no curve distance; another shape of curve is, and the same tube measured
    // the other way round reads the same.
    void Distance()
    {
        // Four families of the model: the tube itself, the same with a bias shift of 0.3 V, one
        // with 10 % more current, and the tube swept in Vg and stepped in Va. The samples are
        // chosen for all four together, so their signatures can be compared value by value.
        const CurveFamily reference = Family(1);
        const CurveFamily shifted = Family(1, 0.3);
        const CurveFamily scaled = Family(1.1);
        const CurveFamily crosswise = Family(1, 0, false);
        CurveSamples samples;
        std::string strError;
        QVERIFY(LotCurveSamples({&reference, &shifted, &scaled, &crosswise}, Current::Ia, samples,
                                strError));
        const std::vector<double> a = CurveSignature(reference, samples);
        // Anode voltages near cut-off are left out; what remains is read on the tube.
        QCOMPARE(a.size(), samples.dblVa.size());
        QVERIFY(samples.dblVa.front() > 100 && samples.dblVa.back() == 400);
        QVERIFY(std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); }));
        QVERIFY(CurveDistance(a, a) == 0);
        QVERIFY(CurveDistance(a, CurveSignature(shifted, samples)) < 0.01);
        const double dblScaled = CurveDistance(a, CurveSignature(scaled, samples));
        QVERIFY2(dblScaled > 0.02, qPrintable(QString::number(dblScaled)));
        // Not zero, because reading between points of a different grid gives slightly different
        // values; it has to stay under a fifth of what 10 % more current makes.
        QVERIFY(CurveDistance(a, CurveSignature(crosswise, samples)) < 0.2 * dblScaled);
        // Two samples give NaN, an unknown distance, and not a number that could pass for a match.
        QVERIFY(std::isnan(CurveDistance({1, 2}, {1, 2})));
    }

    // Over a window the distance keeps the bias shift: every sample of the tube shifted by
    // 0.3 V is reached 0.3 V more positive, so the RMS is 0.3 V; samples stay in the window.
    void DistanceOverAWindow_data()
    {
        QTest::addColumn<double>("dblShift");
        QTest::addColumn<bool>("blnAnodeSwept");
        QTest::newRow("0.3 V, Ia(Va)") << 0.3 << true;
        QTest::newRow("0.05 V, Ia(Va)") << 0.05 << true;
        QTest::newRow("0.3 V, Ia(Vg)") << 0.3 << false;
    }
    void DistanceOverAWindow()
    {
        QFETCH(double, dblShift);
        QFETCH(bool, blnAnodeSwept);
        const CurveFamily reference = Family(1, 0, blnAnodeSwept);
        const CurveFamily shifted = Family(1, dblShift, blnAnodeSwept);
        CurveRange range;
        range.dblVaLow = 150;
        range.dblVaHigh = 300;
        range.dblILow = 0.5;
        range.dblIHigh = 2;
        CurveSamples samples;
        std::string strError;
        QVERIFY2(LotCurveSamples({&reference, &shifted}, Current::Ia, range, samples, strError),
                 strError.c_str());
        for (size_t k = 0; k < samples.dblVa.size(); ++k) {
            QVERIFY(samples.dblVa[k] >= 150 && samples.dblVa[k] <= 300);
            QVERIFY(samples.dblI[k] >= 0.5 && samples.dblI[k] <= 2);
        }
        const std::vector<double> a = CurveSignature(reference, samples);
        const std::vector<double> b = CurveSignature(shifted, samples);
        // Each sample against the model: the grid voltage giving the current, by bisection.
        for (size_t k = 0; k < samples.dblVa.size(); ++k) {
            double lo = -4, hi = 0;
            for (int n = 0; n < 60; ++n) {
                const double mid = (lo + hi) / 2;
                (KorenTriode{}.At(samples.dblVa[k], mid).ia < samples.dblI[k] ? lo : hi) = mid;
            }
            QVERIFY2(std::fabs(a[k] - lo) < 0.01, qPrintable(QString::number(a[k] - lo)));
        }
        const double dblDistance = CurveDistance(a, b);
        QVERIFY2(std::fabs(dblDistance - dblShift) < 0.01,
                 qPrintable(QString::number(dblDistance)));
        // The whole-curve distance takes the shift off.
        CurveSamples whole;
        QVERIFY(LotCurveSamples({&reference, &shifted}, Current::Ia, whole, strError));
        QVERIFY(CurveDistance(CurveSignature(reference, whole), CurveSignature(shifted, whole)) <
                0.01);
        // A window the lot did not measure, or whose currents are all at cut-off, is refused.
        range.dblVaLow = 420;
        range.dblVaHigh = 500;
        QVERIFY(!LotCurveSamples({&reference, &shifted}, Current::Ia, range, samples, strError));
        QCOMPARE(QString::fromStdString(strError),
                 QStringLiteral("The curves of the lot share no anode voltage within Va 420 to "
                                "500 V"));
    }

    // Both sample builders, over the whole curves and over a window, refuse the same lots: a
    // family not swept and stepped in Va and Vg, one that holds no points, wherever it stands.
    void DistanceRefused_data()
    {
        QTest::addColumn<int>("intLot");
        QTest::addColumn<bool>("blnWindow");
        QTest::addColumn<QString>("strError");
        const QString strEmission = QStringLiteral(
            "e.ovd: the curve distance needs a family swept in Va or Vg and stepped in the other, "
            "not Ia(Vf) per Vg");
        const QString strEmpty = QStringLiteral("n.ovd: holds no measured points");
        for (const bool blnWindow : {false, true}) {
            const char* window = blnWindow ? "window" : "whole";
            QTest::addRow("emission, %s", window) << 0 << blnWindow << strEmission;
            QTest::addRow("emission after a triode, %s", window) << 1 << blnWindow << strEmission;
            QTest::addRow("no points, %s", window) << 2 << blnWindow << strEmpty;
            QTest::addRow("no points after a triode, %s", window) << 3 << blnWindow << strEmpty;
        }
        QTest::newRow("no shared anode voltage, whole")
            << 4 << false
            << QStringLiteral("The curves of the lot share no range of anode voltage");
        QTest::newRow("no shared anode voltage, window")
            << 4 << true
            << QStringLiteral("The curves of the lot share no anode voltage within Va 0 to 600 V");
    }
    void DistanceRefused()
    {
        QFETCH(int, intLot);
        QFETCH(bool, blnWindow);
        QFETCH(QString, strError);
        CurveFamily emission = Family(1);
        emission.swept = Electrode::Vf;
        emission.strSource = "e.ovd";
        CurveFamily empty = Family(1);
        empty.curves.clear();
        empty.strSource = "n.ovd";
        const CurveFamily low = Family(1);
        const CurveFamily high = KorenFamily(true, Steps(-4, 0, 0.5), Steps(420, 600, 20));
        const std::vector<std::vector<const CurveFamily*>> lots = {
            {&emission}, {&low, &emission}, {&empty}, {&low, &empty}, {&low, &high}};
        CurveRange range;
        range.dblVaHigh = 600;
        range.dblIHigh = 60;
        CurveSamples samples;
        std::string strWhy;
        const auto& lot = lots[static_cast<size_t>(intLot)];
        QVERIFY(blnWindow ? !LotCurveSamples(lot, Current::Ia, range, samples, strWhy)
                          : !LotCurveSamples(lot, Current::Ia, samples, strWhy));
        QCOMPARE(QString::fromStdString(strWhy), strError);
    }

    // Alike at the point, two shapes of curve: the curve metric pairs the alike curves.
    void CurveMetric()
    {
        std::vector<LotTube> lot = Lot({{20, 5}, {20, 5}, {20, 5}, {20, 5}});
        const std::vector<double> flat(9, 0.0);
        std::vector<double> slope(9);
        for (int k = 0; k < 9; ++k)
            slope[static_cast<size_t>(k)] = 0.1 * k;
        lot[0].dblCurve = flat;
        lot[1].dblCurve = slope;
        lot[2].dblCurve = flat;
        lot[3].dblCurve = slope;
        for (double& v : lot[3].dblCurve)
            v += 0.5;
        const LotGrouping r = GroupLot(lot, GroupSize::Pairs, 5, GroupMetric::Curve);
        QCOMPARE(r.groups.size(), size_t(2));
        QCOMPARE(r.groups[0].intMembers, (std::vector<int>{0, 2}));
        QCOMPARE(r.groups[1].intMembers, (std::vector<int>{1, 3}));
        QCOMPARE(r.groups[1].dblCurveRms, 0.0);
        // Unknown distances form no group.
        lot[2].dblCurve.assign(9, std::nan(""));
        const LotGrouping unknown = GroupLot(lot, GroupSize::Pairs, 5, GroupMetric::Curve);
        QCOMPARE(unknown.groups.size(), size_t(1));
        QCOMPARE(unknown.intUnmatched, (std::vector<int>{0, 2}));
    }
    // Lots of 2 to 300 tubes against the second method: a valid grouping, the most pairs and
    // the least summed cost, whether each tube's nearest partners held the best or not; lots read
    // at a grid voltage and at a current.
    void SweepAgainstReference()
    {
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> u(0, 1);
        const int intNearest[] = {1, 3, PairsNearest};
        int intPaired = 0, intNone = 0;
        for (int lot = 0; lot < 1000; ++lot) {
            // Mostly small lots, one in fifty of 200 to 300 tubes.
            const int n = lot % 50 == 49 ? 200 + static_cast<int>(rng() % 101)
                                         : 2 + static_cast<int>(98 * u(rng) * u(rng));
            double dblTolerance = 0, dblVgTolerance = 0;
            GroupMetric metric = GroupMetric::Point;
            const std::vector<LotTube> tubes =
                SweepLot(rng, lot % 8, n, dblTolerance, metric, dblVgTolerance);
            const LotGrouping r =
                GroupPairs(tubes, dblTolerance, metric, intNearest[lot % 3], dblVgTolerance);
            VerifyValid(tubes, r, 2, dblTolerance, metric, dblVgTolerance);
            QVERIFY(r.blnExact);
            const Best best = ReferencePairs(tubes, dblTolerance, metric, dblVgTolerance);
            QVERIFY2(static_cast<int>(r.groups.size()) == best.intGroups &&
                         std::fabs(r.dblCost - best.dblCost) <= 1e-6 * (1 + best.dblCost),
                     qPrintable(QStringLiteral("lot %1 of %2 tubes: %3 pairs at %4, best %5 at %6")
                                    .arg(lot)
                                    .arg(n)
                                    .arg(r.groups.size())
                                    .arg(r.dblCost)
                                    .arg(best.intGroups)
                                    .arg(best.dblCost)));
            intPaired += best.intGroups > 0;
            intNone += best.intGroups == 0;
        }
        QVERIFY(intPaired > 700 && intNone > 100);
    }

    // The distances read when asked for give the groups and costs the table of every pair
    // gave, on thousands of lots: pairs, quads exactly and by the heuristic, whole curves and
    // windows. Where distances tie, another grouping may be as good: as many groups, the same
    // cost.
    void CurveMetricAgainstDense_data()
    {
        QTest::addColumn<bool>("blnCoarse");
        QTest::newRow("distinct distances") << false;
        QTest::newRow("tied distances") << true;
    }
    void CurveMetricAgainstDense()
    {
        QFETCH(bool, blnCoarse);
        std::mt19937 rng(blnCoarse ? 43 : 41);
        const double dblTolerances[] = {2, 5, 10};
        int intGroups = 0, intLeft = 0, intSame = 0;
        for (int k = 0; k < 3000; ++k) {
            const bool blnPairs = k % 3 != 0;
            const int n = blnPairs ? 2 + static_cast<int>(rng() % (k % 100 == 99 ? 400 : 60))
                                   : 4 + static_cast<int>(rng() % 40);
            const std::vector<LotTube> lot =
                CurveLot(rng, n, k % 2 == 0 ? 81 : 6, k % 4 < 2, blnCoarse);
            const double dblTolerance = dblTolerances[rng() % 3];
            const GroupSize size = blnPairs ? GroupSize::Pairs : GroupSize::Quads;
            const LotGrouping r = GroupLot(lot, size, dblTolerance, GroupMetric::Curve);
            const LotGrouping d = dense::GroupLot(lot, size, dblTolerance, GroupMetric::Curve);
            const QString strWhat = QStringLiteral("lot %1 of %2: %3 groups at %4, dense %5 at %6")
                                        .arg(k)
                                        .arg(n)
                                        .arg(r.groups.size())
                                        .arg(r.dblCost, 0, 'g', 17)
                                        .arg(d.groups.size())
                                        .arg(d.dblCost, 0, 'g', 17);
            QVERIFY2(r.groups.size() == d.groups.size() && r.blnExact == d.blnExact,
                     qPrintable(strWhat));
            const bool blnSame = MembersOf(r) == MembersOf(d) && r.intUnmatched == d.intUnmatched;
            if (!blnCoarse || !blnPairs)
                QVERIFY2(blnSame && r.dblCost == d.dblCost, qPrintable(strWhat));
            else
                QVERIFY2(std::fabs(r.dblCost - d.dblCost) <= 1e-9 * (1 + d.dblCost),
                         qPrintable(strWhat));
            VerifyValid(lot, r, blnPairs ? 2 : 4, dblTolerance, GroupMetric::Curve);
            intSame += blnSame;
            intGroups += static_cast<int>(r.groups.size());
            intLeft += static_cast<int>(r.intUnmatched.size());
        }
        QVERIFY(intGroups > 10000 && intLeft > 1000);
        qInfo("%d of 3000 lots grouped alike", intSame);
    }

    // Two readings of one tube are alike but never a group; other tubes still are.
    void Identity_data()
    {
        QTest::addColumn<std::vector<int>>("intIds");
        QTest::addColumn<int>("intSize");
        QTest::addColumn<int>("intGroups");
        QTest::addColumn<std::vector<std::vector<int>>>("groups"); // where only one is best
        // Pairs: tubes 0 and 1 read 20 mA, 2 and 3 read 20.5 mA.
        QTest::newRow("pairs, no identities") << std::vector<int>{-1, -1, -1, -1} << 2 << 2
                                              << std::vector<std::vector<int>>{{0, 1}, {2, 3}};
        QTest::newRow("pairs, each tube read twice")
            << std::vector<int>{7, 7, 8, 8} << 2 << 2
            << std::vector<std::vector<int>>{{0, 2}, {1, 3}};
        QTest::newRow("pairs, one tube read four times")
            << std::vector<int>{7, 7, 7, 7} << 2 << 0 << std::vector<std::vector<int>>{};
        QTest::newRow("pairs, three readings of one")
            << std::vector<int>{7, 7, 7, -1} << 2 << 1 << std::vector<std::vector<int>>{{2, 3}};
        // Quads: four levels 0.625 % apart, two tubes at each.
        QTest::newRow("quads, no identities")
            << std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1} << 4 << 2
            << std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}};
        QTest::newRow("quads, two readings of each") << std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}
                                                     << 4 << 2 << std::vector<std::vector<int>>{};
        QTest::newRow("quads, one tube read twice")
            << std::vector<int>{-1, -1, -1, -1, -1, -1, 9, 9} << 4 << 2
            << std::vector<std::vector<int>>{};
        QTest::newRow("quads, one tube read four times")
            << std::vector<int>{5, 5, 5, 5, -1, -1, -1, -1} << 4 << 1
            << std::vector<std::vector<int>>{};
    }
    void Identity()
    {
        QFETCH(std::vector<int>, intIds);
        QFETCH(int, intSize);
        QFETCH(int, intGroups);
        QFETCH(std::vector<std::vector<int>>, groups);
        std::vector<LotTube> lot;
        for (size_t k = 0; k < intIds.size(); ++k) {
            const double dblLevel =
                1 + (intSize == 2 ? 0.025 : 0.00625) * static_cast<double>(k / 2);
            lot.push_back({20 * dblLevel, 5 * dblLevel, {}});
            if (intIds[k] >= 0)
                lot.back().intIdentity = static_cast<uint64_t>(intIds[k]);
        }
        const LotGrouping r = GroupLot(lot, intSize == 2 ? GroupSize::Pairs : GroupSize::Quads, 5,
                                       GroupMetric::Point);
        VerifyValid(lot, r, intSize, 5, GroupMetric::Point);
        QCOMPARE(static_cast<int>(r.groups.size()), intGroups);
        if (groups.empty())
            return;
        std::vector<std::vector<int>> found;
        for (const TubeGroup& g : r.groups)
            found.push_back(g.intMembers);
        std::sort(found.begin(), found.end());
        QCOMPARE(found, groups);
    }

    // Above the exact size the quads' search keeps readings of one tube apart as well.
    void IdentityHeuristic()
    {
        std::vector<LotTube> lot;
        std::mt19937 rng(5);
        for (int k = 0; k < 40; ++k) {
            lot.push_back({20 * (1 + 0.001 * k), 5, {}});
            lot.back().intIdentity = static_cast<uint64_t>(k % 10);
        }
        std::shuffle(lot.begin(), lot.end(), rng);
        const LotGrouping r = GroupLot(lot, GroupSize::Quads, 5, GroupMetric::Point);
        QVERIFY(!r.blnExact);
        VerifyValid(lot, r, 4, 5, GroupMetric::Point);
        QVERIFY(r.groups.size() >= 9);
    }
};

QTEST_APPLESS_MAIN(TstGrouping)
#include "tst_grouping.moc"
