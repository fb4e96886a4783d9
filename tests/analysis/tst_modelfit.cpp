// Fitting Koren's models: round trips from the simulator's tubes, measured with its converter
// noise, back to their parameters; a family no Koren parameters fit exactly; the families
// that cannot be fitted; the dissipation limit; a solver cut short.
#include "FitAtPoint.h"
#include "KorenFamily.h"
#include "ModelFit.h"
#include "ModelFixtures.h"
#include "Readings.h"
#include "SimScale.h"
#include "TubeModel.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <random>

namespace
{

// What the instrument reads for a current: the sense code with the simulator's Gaussian noise
// of sigma codes, rounded, read back through the same resistance. mA.
double Measured(double dblMa, double dblOhms, double dblSigma, std::mt19937& random)
{
    // The offset keeps small negative noise readable: a zero current sits at code 20, so readings
    // can fall as far as 20 codes below zero before the clamp at code 0 stops them.
    const double dblRef = 0.5 * 40; // half the fixed reference code, as the instrument adds
    // Units run mA to A, times ohms to volts, divided by volts per code to codes. The return line
    // undoes the same steps in reverse, so without noise and rounding a current within range comes
    // back unchanged.
    double dblCode = dblMa / 1000.0 * dblOhms / SimScale::VoltsPerSenseCode + dblRef;
    // A new distribution object for each reading keeps no state between calls, so the noise
    // depends on the generator and the order of the calls alone.
    dblCode += std::normal_distribution<double>(0.0, dblSigma)(random);
    // Adding 0.5 before floor rounds to the nearest code: 20.4 becomes 20 and 20.6 becomes 21. The
    // clamp makes a current beyond the range read as full scale, as an overdriven converter would.
    dblCode = std::clamp(std::floor(dblCode + 0.5), 0.0, double(SimScale::CodeMax));
    return (dblCode - dblRef) * SimScale::VoltsPerSenseCode / dblOhms * 1000.0;
}

// One family to measure: the swept electrode runs from dblStart to dblStop in intIntervals equal
// intervals, which gives intIntervals + 1 points, once for each value in steps.
struct FamilySetUp {
    Electrode swept, stepped;
    double dblStart, dblStop;
    int intIntervals;
    QList<double> steps;
    double dblVs; // held screen voltage (Va=Vs families: ignored)
};

// A family measured on a simulated tube: the current ranges chosen as a user would (high
// when the low range would overflow), one code of noise.
CurveFamily MeasureFamily(const TubeParams& tube, const FamilySetUp& setUp, uint32_t intSeed)
{
    // The work goes in two passes: exact model currents first, noise second. The resistances
    // depend on the largest current of the whole family, which is not known until the first pass
    // ends.
    CurveFamily family;
    family.swept = setUp.swept;
    family.stepped = setUp.stepped;
    double dblMaxIa = 0, dblMaxIs = 0;
    for (double dblStep : setUp.steps) {
        Curve curve;
        curve.dblStep = dblStep;
        // The <= takes in both ends of the sweep. From 20 to 300 V in 14 intervals the points lie
        // 20 V apart, so i = 1 gives 40 V and i = 14 gives 300 V.
        for (int i = 0; i <= setUp.intIntervals; ++i) {
            const double dblSwept =
                setUp.dblStart + (setUp.dblStop - setUp.dblStart) * i / setUp.intIntervals;
            CurvePoint p;
            p.dblVf = 6.3;
            // The held screen voltage has to be set before the loop below, which overwrites it
            // when an electrode is VaVs.
            p.dblVs = setUp.dblVs;
            // The swept and the stepped electrode pass through the same assignments, so either may
            // be the grid. Vg set-ups write the grid and the others write the anode; VaVs writes
            // the screen as well.
            for (auto [electrode, dblV] :
                 {std::pair{setUp.swept, dblSwept}, std::pair{setUp.stepped, dblStep}}) {
                if (electrode == Electrode::Vg)
                    p.dblVg = dblV;
                else
                    p.dblVa = dblV;
                if (electrode == Electrode::VaVs)
                    p.dblVs = dblV;
            }
            const TubeCurrents c = TubeModelCurrents(tube, p.dblVa, p.dblVs, p.dblVg, p.dblVf);
            p.dblIa = c.dblIa;
            p.dblIs = c.dblIs;
            // The maxima are taken from the exact currents, so the choice of range does not depend
            // on the seed.
            dblMaxIa = std::max(dblMaxIa, c.dblIa);
            dblMaxIs = std::max(dblMaxIs, c.dblIs);
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    // The 20 codes taken off are the reference Measured adds to each reading, which uses up that
    // much of the converter's range.
    const double dblLowFull =
        (SimScale::CodeMax - 20) * SimScale::VoltsPerSenseCode * 1000.0; // mA * ohm
    // One resistance serves all the curves, so one code stands for the same current throughout the
    // family.
    const double dblRa =
        dblMaxIa * SimScale::RaLow < dblLowFull ? SimScale::RaLow : SimScale::RaHigh;
    const double dblRs =
        dblMaxIs * SimScale::RsLow < dblLowFull ? SimScale::RsLow : SimScale::RsHigh;
    // A fixed seed repeats the same noise on each run. The readings draw from one generator in
    // turn, Ia and then a pentode's Is, so adding a draw or changing the order alters the readings
    // that follow.
    std::mt19937 random(intSeed);
    for (Curve& curve : family.curves)
        for (CurvePoint& p : curve.points) {
            p.dblIa = Measured(p.dblIa, dblRa, 1.0, random);
            // A triode's Is stays as the model gave it, so converter noise cannot pass for a
            // screen current.
            if (tube.blnPentode)
                p.dblIs = Measured(p.dblIs, dblRs, 1.0, random);
        }
    // Marking has to follow the noise, since it judges the readings and not the exact currents.
    MarkClippedReadings(family); // as a file of these readings is read
    return family;
}

// Eleven curves of 15 points each, 165 in all, with the anode 20 V apart from 20 to 300 V.
const FamilySetUp TriodePlate{
    Electrode::Va, Electrode::Vg, 20, 300, 14, {0, -1, -2, -3, -4, -5, -6, -7, -8, -10, -12}, 0};

// Child's 3/2-power law with an abrupt cut-off, Ia = 2 (Va/20 + Vg)^1.5 mA, over Va 0 to 300 V
// in 15 V steps, one curve per grid voltage.
CurveFamily PowerLawFamily(std::initializer_list<double> dblGrids)
{
    // No dblIaStep is set here: the currents are not rounded, and the family keeps the default of
    // its type.
    CurveFamily family;
    for (double dblVg : dblGrids) {
        Curve curve;
        curve.dblStep = dblVg;
        // Multiples of 15 are exact in a double, so the loop does reach 300 V and gives 21 points.
        for (double dblVa = 0; dblVa <= 300; dblVa += 15) {
            CurvePoint p;
            p.dblVa = dblVa;
            p.dblVg = dblVg;
            // At 300 V and a grid of 0 V this gives 0.02 * 15^1.5 = 1.16 mA. The max holds the
            // base at zero below cut-off, where pow of a negative number to 1.5 would give NaN; at
            // -10 V, current starts above 200 V.
            p.dblIa = 0.02 * std::pow(std::max(dblVa / 20 + dblVg, 0.0), 1.5);
            curve.points.push_back(p);
        }
        family.curves.push_back(curve);
    }
    return family;
}

// The Koren triode's Ia(Va) curves at the grid voltages, from Va 20 to 150 V in 5 V steps,
// read to a step of dblStep mA as a converter reads them.
CurveFamily KorenTriodeFamily(const KorenParams& p, std::initializer_list<double> dblGrids,
                              double dblStep)
{
    CurveFamily family;
    // The family carries the step its currents are rounded to, and the two must agree, because
    // tests of the bounds weigh the fit's error against this step.
    family.dblIaStep = dblStep;
    for (double dblVg : dblGrids) {
        Curve curve;
        curve.dblStep = dblVg;
        for (double dblVa = 20; dblVa <= 150; dblVa += 5) {
            CurvePoint point;
            point.dblVa = dblVa;
            point.dblVg = dblVg;
            // The zero between the two voltages is the screen's, which a triode does not have.
            const double dblIa = KorenCurrents(TubeModelKind::Triode, p, dblVa, 0, dblVg).dblIa;
            // With a step of 0.05 mA, 0.137 mA is 2.74 steps and reads as 0.15 mA. Currents below
            // half a step read as zero, which moves the apparent cut-off a little.
            point.dblIa = std::round(dblIa / dblStep) * dblStep;
            curve.points.push_back(point);
        }
        family.curves.push_back(curve);
    }
    return family;
}

// A QStringList lets the tests search the notes, join them for a failure message and compare them
// whole with QCOMPARE.
QStringList NotesOf(const FitResult& fit)
{
    QStringList notes;
    for (const std::string& strNote : fit.strNotes)
        notes << QString::fromStdString(strNote);
    return notes;
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row. Each test builds its own families and the class holds
// no data, so no test depends on another.
class TestModelFit : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void powerLawFamily();
    void refusesFamilies_data();
    void refusesFamilies();
    void dissipationLimitLeavesPointsOut();
    void solverCutShortIsNotAFit();
    void implausibleFits_data();
    void implausibleFits();
    void boundNamedWhereItShapesTheModel_data();
    void boundNamedWhereItShapesTheModel();
    void standardErrorsMatchTheSpreadOfFits();
    void judgedWhereItIsUsed_data();
    void judgedWhereItIsUsed();
    void relativeFitHoldsGmAtBias_data();
    void relativeFitHoldsGmAtBias();
    void modelSlopes_data();
    void modelSlopes();
    void dempwolfEquations_data();
    void dempwolfEquations();
    void dempwolfRoundTrip();
};

void TestModelFit::roundTrip_data()
{
    QTest::addColumn<QString>("strTube");
    // An index into the setUps array of roundTrip; the two have to be changed together.
    QTest::addColumn<int>("intSetUp");
    // The kinds travel as int, so the enum needs no registration with Qt's meta-type system.
    QTest::addColumn<int>("intAsked"); // TubeModelKind
    QTest::addColumn<int>("intFitted");
    QTest::addColumn<double>("dblRmsPercent"); // at most
    const int T = int(TubeModelKind::Triode), P = int(TubeModelKind::Pentode);
    QTest::newRow("12AU7, Ia(Va) per Vg") << "12AU7" << 0 << T << T << 1.0;
    QTest::newRow("12AX7, Ia(Va) per Vg") << "12AX7" << 1 << T << T << 1.0;
    QTest::newRow("12AU7, Ia(Vg) per Va") << "12AU7" << 2 << T << T << 1.0;
    // The simulated pentode's anode keeps rising above the knee (its ra), which the model's
    // atan does not follow exactly.
    QTest::newRow("EL34, Ia(Va) per Vg at Vs 250 V") << "EL34" << 3 << P << P << 2.5;
    // With the screen tied to the anode the family holds no separate screen voltage to fit, so a
    // triode fit is expected although a pentode is asked for.
    QTest::newRow("EL34 triode-connected, pentode asked") << "EL34" << 4 << P << T << 1.0;
}

void TestModelFit::roundTrip()
{
    QFETCH(QString, strTube);
    QFETCH(int, intSetUp);
    QFETCH(int, intAsked);
    QFETCH(int, intFitted);
    QFETCH(double, dblRmsPercent);
    // Rows refer to these by position, so new set-ups belong at the end. The third sweeps the grid
    // and steps the anode, which gives the same kind of data turned round.
    const FamilySetUp setUps[] = {
        TriodePlate,
        {Electrode::Va, Electrode::Vg, 20, 400, 19, {0, -0.5, -1, -1.5, -2, -2.5, -3, -3.5}, 0},
        {Electrode::Vg, Electrode::Va, -16, 0, 16, {50, 100, 150, 200, 250, 300}, 0},
        {Electrode::Va, Electrode::Vg, 20, 400, 19, {-4, -6, -8, -10, -12, -14, -16, -20}, 250},
        {Electrode::VaVs, Electrode::Vg, 20, 300, 14, {-5, -10, -15, -20, -25, -30, -35}, 0},
    };
    // The pointer is dereferenced at once, so each row must name a tube that FindTube knows.
    const TubeParams& tube = *FindTube(strTube.toStdString());
    const CurveFamily family = MeasureFamily(tube, setUps[intSetUp], 7);

    const FitResult fit = FitTubeModel(family, TubeModelKind(intAsked));
    QVERIFY2(fit.blnOk && fit.blnConverged, fit.strMessage.c_str());
    QCOMPARE(int(fit.kind), intFitted);
    // Relative error: 0.05 stands for 5 % of the tube's own MU, whatever its size.
    const double dblMuError = std::fabs(fit.params.dblMu / tube.dblMu - 1.0);
    qInfo("MU %.3f (tube %.3f, %.2f %%), EX %.3f, KG1 %.1f, KG2 %.1f, KP %.1f, KVB %.1f; "
          "KS %.2f, KVS %.1f; Ia RMS %.4f mA = %.3f %% of %.1f mA; Is RMS %.4f mA = %.2f %%; "
          "%d evaluations",
          fit.params.dblMu, tube.dblMu, 100 * dblMuError, fit.params.dblEx, fit.params.dblKg1,
          fit.params.dblKg2, fit.params.dblKp, fit.params.dblKvb, fit.params.dblKs,
          fit.params.dblKvs, fit.error.dblRmsMa, fit.error.dblRmsPercent, fit.error.dblMaxCurrentMa,
          fit.error.dblScreenRmsMa, fit.error.dblScreenRmsPercent, fit.intEvaluations);
    // MU trades a little against KVB where the curves run far from cut-off.
    QVERIFY(dblMuError < 0.05);
    QVERIFY(fit.error.dblRmsPercent < dblRmsPercent);
    // The test for empty comes first because front() on an empty vector is undefined.
    QVERIFY2(fit.blnPlausible, fit.strNotes.empty() ? "" : fit.strNotes.front().c_str());
    if (fit.kind == TubeModelKind::Pentode) {
        // The screen law follows Va: Is within 5 % where the readings were not clipped.
        QVERIFY(fit.error.dblScreenRmsPercent < 5.0);
        // A count of zero would mean that the set-up no longer reaches the case of points left
        // out, and the test would have lost that part of its purpose.
        QVERIFY(fit.intExcludedPoints > 0);
    }
    // Each measured curve must have its own error entry, even where some of its points were left
    // out.
    QCOMPARE(fit.error.curves.size(), family.curves.size());
    // The stated errors are those of the fitted model against the measured points.
    double dblSum = 0, dblWorst = 0;
    // The lambda is called on the spot, and the vector it returns lives until the loop ends.
    // CollectFitPoints gets default options, as the fit did, so both work from the same choice of
    // points.
    for (const FitPoint& p : [&] {
             std::vector<FitPoint> points;
             int intLeftOut = 0;
             std::string strMessage;
             CollectFitPoints(family, fit.kind, {}, points, intLeftOut, strMessage);
             return points;
         }()) {
        const double dblDiff =
            KorenCurrents(fit.kind, fit.params, p.dblVa, p.dblVs, p.dblVg).dblIa - p.dblIa;
        dblSum += dblDiff * dblDiff;
        dblWorst = std::max(dblWorst, std::fabs(dblDiff));
    }
    // Dividing by the fit's own intPoints tests the count too: had the fit used another number of
    // points, the two RMS values would differ.
    QVERIFY(std::fabs(std::sqrt(dblSum / fit.error.intPoints) - fit.error.dblRmsMa) < 1e-9);
    // The size of the worst deviation is compared, not its sign or its point, so it does not
    // matter whether the model lies above or below the reading.
    QVERIFY(std::fabs(std::fabs(fit.error.dblWorstModelMa - fit.error.worst.dblIa) - dblWorst) <
            1e-9);
}

void TestModelFit::powerLawFamily()
{
    // The Koren triode only reaches the 3/2-power law in the limit of KP and 1/KVB without
    // bound, so the fit converges near it.
    const CurveFamily family = PowerLawFamily({0.0, -2.0, -4.0, -6.0, -8.0, -10.0});
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
    QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
    qInfo("MU %.3f EX %.4f KG1 %.2f KP %.1f KVB %.3g: RMS %.5f mA = %.4f %% of %.2f mA",
          fit.params.dblMu, fit.params.dblEx, fit.params.dblKg1, fit.params.dblKp,
          fit.params.dblKvb, fit.error.dblRmsMa, fit.error.dblRmsPercent,
          fit.error.dblMaxCurrentMa);
    // The 20 and the 1.5 are the divisor and the exponent in PowerLawFamily. Two percent allows MU
    // from 19.6 to 20.4 and EX from 1.47 to 1.53.
    QVERIFY(std::fabs(fit.params.dblMu / 20 - 1) < 0.02);
    QVERIFY(std::fabs(fit.params.dblEx / 1.5 - 1) < 0.02);
    // The lower limit matters as well: no Koren parameters follow this law exactly, so an error of
    // zero would mean that it was not measured.
    QVERIFY(fit.error.dblRmsPercent > 0 && fit.error.dblRmsPercent < 0.5);
    // Computing the errors again from the parameters alone shows that the stated error belongs to
    // the parameters returned, not to an earlier step of the solver.
    const ModelError again = ModelErrors(family, TubeModelKind::Triode, fit.params, {});
    QCOMPARE(again.dblRmsMa, fit.error.dblRmsMa);
}

void TestModelFit::refusesFamilies_data()
{
    // Selects the change that refusesFamilies makes to a good family. The messages are compared
    // whole, so new wording in the fit needs the same wording here.
    QTest::addColumn<int>("intCase");
    QTest::addColumn<int>("intKind");
    QTest::addColumn<QString>("strMessage");
    const int T = int(TubeModelKind::Triode), P = int(TubeModelKind::Pentode);
    QTest::newRow("one curve") << 0 << T << "The fit needs at least two curves; this family has 1.";
    QTest::newRow("all currents zero")
        << 1 << T << "No point of the family has a current above zero.";
    QTest::newRow("current on one curve only")
        << 2 << T << "The fit needs current on at least two curves; only one curve has any.";
    QTest::newRow("filament swept") << 3 << T
                                    << "A tube model is fitted to curves over Va, Vg or Vs; this "
                                       "family sweeps the filament.";
    QTest::newRow("pentode without screen current")
        << 4 << P
        << "No screen current was measured, so KG2 cannot be fitted; fit the triode model instead.";
}

void TestModelFit::refusesFamilies()
{
    QFETCH(int, intCase);
    QFETCH(int, intKind);
    QFETCH(QString, strMessage);
    // The start is a family that can be fitted, and each case spoils it in one way, so the refusal
    // can be traced to that change.
    CurveFamily family = MeasureFamily(*FindTube("12AU7"), TriodePlate, 1);
    switch (intCase) {
    case 0:
        family.curves.resize(1);
        break;
    case 1:
    case 2:
        // Case 1 starts at curve 0 and clears them all; case 2 starts at curve 1 and leaves the
        // first curve as the only one with current.
        for (size_t c = intCase == 1 ? 0 : 1; c < family.curves.size(); ++c)
            for (CurvePoint& p : family.curves[c].points)
                p.dblIa = 0;
        break;
    case 3:
        // Only the label changes. The points keep their voltages, so the refusal must come from
        // the swept electrode named in the family.
        family.swept = Electrode::Vf;
        break;
    case 4: // a pentode's anode current measured without its screen current
        // The screen now has a voltage that does not follow the anode, while the family comes from
        // a triode, whose Is MeasureFamily does not read.
        for (Curve& curve : family.curves)
            for (CurvePoint& p : curve.points)
                p.dblVs = 150;
        break;
    }
    const FitResult fit = FitTubeModel(family, TubeModelKind(intKind));
    // Both flags are false for a refused family. A solver that gives up leaves blnOk true, as
    // solverCutShortIsNotAFit checks.
    QVERIFY(!fit.blnOk && !fit.blnConverged);
    QCOMPARE(QString::fromStdString(fit.strMessage), strMessage);
}

void TestModelFit::dissipationLimitLeavesPointsOut()
{
    const CurveFamily family = MeasureFamily(*FindTube("12AU7"), TriodePlate, 3);
    const double dblLimitW = 2.75; // the 12AU7's rated anode dissipation
    // Volts times mA over 1000 gives watts: at 300 V the limit of 2.75 W is passed above 9.17 mA.
    // The count uses the noisy readings, because those are what the fit is given.
    int intBeyond = 0;
    for (const Curve& curve : family.curves)
        for (const CurvePoint& p : curve.points)
            intBeyond += p.dblIa > 0 && p.dblVa * p.dblIa / 1000 > dblLimitW;
    // Makes sure that the limit cuts into this family; with nothing beyond it the checks below
    // would show little.
    QVERIFY(intBeyond > 10);
    FitOptions options;
    options.dblMaxDissipationW = dblLimitW;
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode, options);
    QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
    QCOMPARE(fit.error.intLeftOut, intBeyond);
    const FitResult all = FitTubeModel(family, TubeModelKind::Triode);
    // The limit must account for the whole difference between the two fits: points used plus
    // points beyond it equal the points used without it.
    QCOMPARE(fit.error.intPoints + intBeyond, all.error.intPoints);
    // Points near the top of the 0 V curve carry both high voltage and high current, so the limit
    // removes the family's largest currents.
    QVERIFY(fit.error.dblMaxCurrentMa < all.error.dblMaxCurrentMa);
}

void TestModelFit::solverCutShortIsNotAFit()
{
    const CurveFamily family =
        MeasureFamily(*FindTube("EL34"),
                      {Electrode::Va, Electrode::Vg, 20, 400, 19, {-4, -8, -12, -16, -20}, 250}, 5);
    FitOptions options;
    // Three evaluations are too few to settle the parameters of a pentode, so the solver stops on
    // its budget and not on a result.
    options.intMaxEvaluations = 3;
    const FitResult fit = FitTubeModel(family, TubeModelKind::Pentode, options);
    // The family itself can be fitted, so blnOk holds; blnConverged alone tells that the solver
    // did not finish.
    QVERIFY(fit.blnOk);
    QVERIFY(!fit.blnConverged);
    QVERIFY2(QString::fromStdString(fit.strMessage).startsWith("The fit did not converge"),
             fit.strMessage.c_str());
    QCOMPARE(fit.params.dblMu, 0.0); // nothing shown as fitted
}

void TestModelFit::implausibleFits_data()
{
    QTest::addColumn<int>("intCase");
    QTest::addColumn<QString>("strNote");
    QTest::newRow("triode fit of a pentode family")
        << 0 << "the family looks like a pentode's: fit it as a pentode";
    QTest::newRow("pentode curves without their screen readings")
        << 1 << "the family looks like a pentode's: fit it as a pentode";
    // The figure 3.033 is the EX fitted to a law of power 3. It is matched as text, so a change to
    // the voltages, the rounding or the fit's weights can alter it.
    QTest::newRow("cubic law: EX beyond tubes'")
        << 2 << "EX 3.033 lies outside the 1.0 to 2.5 of tubes";
}

void TestModelFit::implausibleFits()
{
    QFETCH(int, intCase);
    QFETCH(QString, strNote);
    CurveFamily family;
    // Cases 0 and 1 share one EL34 family with its screen held at 250 V, and both are fitted as a
    // triode below.
    if (intCase <= 1) {
        family = MeasureFamily(
            *FindTube("EL34"),
            {Electrode::Va, Electrode::Vg, 20, 400, 19, {-4, -8, -12, -16, -20, -24}, 250}, 3);
        if (intCase == 1)
            for (Curve& curve : family.curves)
                for (CurvePoint& p : curve.points) {
                    // With the current and its clip mark both cleared, nothing of the screen
                    // readings is left, so the hint has to come from elsewhere in the family.
                    p.dblIs = 0;
                    p.blnIsClipped = false;
                }
    } else {
        // Ia = 0.1 uA (Va/20 + Vg)^3, read to 0.01 mA.
        family.dblIaStep = 0.01;
        // At 300 V and a grid of 0 V the law gives 1e-4 * 15^3 = 0.3375 mA, which reads as 0.34
        // mA.
        for (double dblVg : {0.0, -2.0, -4.0, -6.0}) {
            Curve curve;
            curve.dblStep = dblVg;
            for (double dblVa = 0; dblVa <= 300; dblVa += 15) {
                const double dblIa = 1e-4 * std::pow(std::max(dblVa / 20 + dblVg, 0.0), 3.0);
                // The values go by position: Va, Vg, Vs, Vf, Ia. A change to the order of
                // CurvePoint's fields would still compile and put them in the wrong places.
                curve.points.push_back({dblVa, dblVg, 0, 0, std::round(dblIa / 0.01) * 0.01});
            }
            family.curves.push_back(curve);
        }
    }
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
    QVERIFY(fit.blnOk);
    // Either outcome passes so long as the user gets the hint. The comparison ignores case because
    // the hint may open a sentence in the refusal.
    if (!fit.blnConverged) {
        // A fit that ran away gives the same hint in its refusal.
        QVERIFY2(QString::fromStdString(fit.strMessage).contains(strNote, Qt::CaseInsensitive),
                 fit.strMessage.c_str());
        return;
    }
    QVERIFY(!fit.blnPlausible);
    const QStringList notes = NotesOf(fit);
    // The list must hold the note as a whole entry; other notes may stand beside it.
    QVERIFY2(notes.contains(strNote), qPrintable(notes.join(" | ")));
}

void TestModelFit::boundNamedWhereItShapesTheModel_data()
{
    QTest::addColumn<int>("intCase");
    // An empty string is the mark for a row that expects no note.
    QTest::addColumn<QString>("strNote"); // empty: the fit is plausible
    QTest::newRow("Child's law: KVB at its bound changes nothing") << 0 << QString();
    QTest::newRow("hard cut-off: KP at its bound changes nothing") << 1 << QString();
    QTest::newRow("a tube's KVB of 0.01, read coarser than the bound shapes it") << 2 << QString();
    QTest::newRow("a tube's KVB of 0.01 below the bound")
        << 3 << QString("KVB stopped at the fit's bound 1");
}

void TestModelFit::boundNamedWhereItShapesTheModel()
{
    // A parameter held at a bound of the solver is named only where a fit without that bound
    // follows the family differently by more than its readings resolve.
    QFETCH(int, intCase);
    QFETCH(QString, strNote);
    // An ordinary triode, from which the cases push one parameter beyond a bound of the solver.
    // Case 0 does not use it.
    KorenParams tube{.dblMu = 5, .dblEx = 1.4, .dblKg1 = 300, .dblKp = 30, .dblKvb = 30};
    const std::initializer_list<double> grids{0, -2, -4, -6, -8, -10};
    CurveFamily family;
    switch (intCase) {
    case 0:
        family = PowerLawFamily({0.0, -2.0, -4.0, -6.0});
        break;
    case 1:
        // Ten times the solver's upper bound of 1e5 for KP. At such values the curve's soft foot
        // has become a sharp corner, so the readings cannot tell the two apart.
        tube.dblKp = 1e6;
        family = KorenTriodeFamily(tube, grids, 0.001);
        break;
    case 2:
    case 3:
        // KVB enters Koren's equation as sqrt(KVB + Va^2). At 20 V that is 20.0002 for 0.01 and
        // 20.025 for the bound of 1, a small difference that shrinks further as Va rises.
        tube.dblKvb = 0.01;
        // Same tube, two converters: steps of 0.05 mA hide the effect of the bound and steps of
        // 0.01 mA show it.
        family = KorenTriodeFamily(tube, grids, intCase == 2 ? 0.05 : 0.01);
        break;
    }
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
    QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
    const QStringList notes = NotesOf(fit);
    qInfo("KP %.4g KVB %.4g, RMS %.5f mA: %s", fit.params.dblKp, fit.params.dblKvb,
          fit.error.dblRmsMa, qPrintable(notes.join(" | ")));
    // A parameter held at a bound has no standard error.
    if (intCase == 1) {
        // The tube's 1e6 is out of reach, so KP must rest exactly on the bound. KVB is still free
        // and so keeps a finite standard error.
        QCOMPARE(fit.params.dblKp, 1e5);
        QVERIFY(std::isnan(fit.sigma.dblKp) && std::isfinite(fit.sigma.dblKvb));
    } else {
        // Child's law and the tubes with a KVB of 0.01 both pull KVB downwards, to the solver's
        // lower bound.
        QCOMPARE(fit.params.dblKvb, 1.0);
        QVERIFY(std::isnan(fit.sigma.dblKvb));
    }
    if (strNote.isEmpty()) {
        QVERIFY2(fit.blnPlausible, qPrintable(notes.join(" | ")));
        return;
    }
    // The tube itself follows its readings within their step; the fit held at the bound
    // does not.
    QVERIFY(ModelErrors(family, TubeModelKind::Triode, tube, {}).dblRmsMa < family.dblIaStep);
    // Rounding to 0.01 mA alone leaves an RMS of about 0.01 / sqrt(12) = 0.003 mA, so an error
    // above a whole step comes from the bound.
    QVERIFY(fit.error.dblRmsMa > family.dblIaStep);
    QVERIFY(!fit.blnPlausible);
    // The whole list is compared: the bound must be named, and nothing else may be.
    QCOMPARE(notes, QStringList{strNote});
}

void TestModelFit::standardErrorsMatchTheSpreadOfFits()
{
    // The standard errors and the correlation from the Jacobian against a second method: the
    // spread of the parameters fitted to many families of one tube, each with its own noise.
    // The noise follows the fit's weights (0.5 % of each current, and of 5 % of the largest
    // below that), so the weighted residuals are alike everywhere, as the estimate assumes.
    const KorenParams tube{.dblMu = 100, .dblEx = 1.4, .dblKg1 = 1060, .dblKp = 600, .dblKvb = 300};
    // A step of 1e-9 mA is as good as no rounding, so the noise added below is the one cause of
    // spread between the fits.
    const CurveFamily clean = KorenTriodeFamily(tube, {0, -0.5, -1, -1.5, -2, -2.5, -3}, 1e-9);
    double dblMaxIa = 0;
    for (const Curve& curve : clean.curves)
        for (const CurvePoint& p : curve.points)
            dblMaxIa = std::max(dblMaxIa, p.dblIa);
    // Pointers to members let one index k pick the same parameter from the values and from their
    // standard errors. The order must match the names list further down.
    double KorenParams::*const members[] = {&KorenParams::dblMu, &KorenParams::dblEx,
                                            &KorenParams::dblKg1, &KorenParams::dblKp,
                                            &KorenParams::dblKvb};
    // With 60 fits the spread itself is uncertain by about 1 / sqrt(2 * 59) = 9 %, one reason for
    // the wide limits on the ratio below.
    constexpr int Runs = 60;
    std::vector<std::array<double, 5>> fitted;
    std::array<double, 5> sigmaSum{};
    double dblCorrelationSum = 0;
    QString strPair;
    // The generator stays outside the loop so that each run has new noise. Seeding it inside would
    // repeat one fit 60 times and give a spread of zero.
    std::mt19937 random(17);
    for (int intRun = 0; intRun < Runs; ++intRun) {
        // Each run starts from a copy of the clean family, so noise does not build up from run to
        // run.
        CurveFamily family = clean;
        for (Curve& curve : family.curves)
            for (CurvePoint& p : curve.points)
                if (p.dblIa > 0)
                    p.dblIa += std::normal_distribution<double>(0.0, 0.005)(random) *
                               std::max(p.dblIa, 0.05 * dblMaxIa);
        const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
        QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
        std::array<double, 5> values{};
        for (size_t k = 0; k < 5; ++k) {
            values[k] = fit.params.*members[k];
            // A parameter held at a bound has NaN here, which would spoil the sum, so all five
            // must be free in each run.
            QVERIFY2(std::isfinite(fit.sigma.*members[k]), qPrintable(QString::number(k)));
            sigmaSum[k] += fit.sigma.*members[k];
        }
        fitted.push_back(values);
        dblCorrelationSum += fit.dblCorrelationMax;
        const QString strThis =
            QString::fromStdString(fit.strCorrelatedFirst + " and " + fit.strCorrelatedSecond);
        // The named pair must stay the same, names in the same order, or the average would mix
        // correlations of different parameters.
        QVERIFY(strPair.isEmpty() || strPair == strThis);
        strPair = strThis;
    }
    std::array<double, 5> mean{};
    for (const auto& values : fitted)
        for (size_t k = 0; k < 5; ++k)
            mean[k] += values[k] / Runs;
    // Holds variances, with Runs - 1 as the divisor since the mean comes from the same fits; the
    // square root is taken where they are used.
    std::array<double, 5> spread{};
    for (const auto& values : fitted)
        for (size_t k = 0; k < 5; ++k)
            spread[k] += std::pow(values[k] - mean[k], 2) / (Runs - 1);
    for (size_t k = 0; k < 5; ++k) {
        // Average standard error over observed standard deviation: 1 means that the estimate is
        // right, and 0.5 would mean that it claims twice the precision the fits show.
        const double dblRatio = sigmaSum[k] / Runs / std::sqrt(spread[k]);
        qInfo("parameter %zu: %.5g, standard error %.4g, spread of the fits %.4g", k, mean[k],
              sigmaSum[k] / Runs, std::sqrt(spread[k]));
        QVERIFY2(dblRatio > 0.7 && dblRatio < 1.4, qPrintable(QString::number(dblRatio)));
    }
    // The correlation of the pair named, over the fits.
    const QStringList names{"MU", "EX", "KG1", "KP", "KVB"};
    // indexOf gives -1 for a name not in the list, which turns into a huge size_t and fails the a
    // < 5 check before it can index an array.
    const auto a = size_t(names.indexOf(strPair.section(" and ", 0, 0)));
    const auto b = size_t(names.indexOf(strPair.section(" and ", 1, 1)));
    QVERIFY(a < 5 && b < 5 && a != b);
    double dblCovariance = 0;
    for (const auto& values : fitted)
        dblCovariance += (values[a] - mean[a]) * (values[b] - mean[b]) / (Runs - 1);
    // The sign is dropped because the figure to compare with is a size. Covariance and variances
    // share the divisor Runs - 1, so it cancels.
    const double dblCorrelation = std::fabs(dblCovariance) / std::sqrt(spread[a] * spread[b]);
    qInfo("largest correlation %s: %.4f, over the fits %.4f", qPrintable(strPair),
          dblCorrelationSum / Runs, dblCorrelation);
    QVERIFY(std::fabs(dblCorrelationSum / Runs - dblCorrelation) < 0.1);
}

void TestModelFit::judgedWhereItIsUsed_data()
{
    // The rows cover both verdicts, so a judgement that always agreed or always objected would
    // fail.
    QTest::addColumn<bool>("blnTwoSections"); // else a Koren triode
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVg");
    QTest::addColumn<bool>("blnAgrees");
    QTest::newRow("two sections near 0 V: gm off") << true << 250.0 << -1.0 << false;
    QTest::newRow("two sections at low Va: gm off") << true << 150.0 << -2.0 << false;
    QTest::newRow("two sections where the slopes cross") << true << 250.0 << -6.0 << true;
    QTest::newRow("a Koren triode") << false << 100.0 << -1.0 << true;
    QTest::newRow("a Koren triode near cut-off") << false << 60.0 << -6.0 << true;
}

void TestModelFit::judgedWhereItIsUsed()
{
    // The tube of two sections is fitted within half a percent overall, yet the model's gm is
    // off by far more than the curves' own reading of it where the high-MU section conducts.
    QFETCH(bool, blnTwoSections);
    QFETCH(double, dblVa);
    QFETCH(double, dblVg);
    QFETCH(bool, blnAgrees);
    const KorenParams low{.dblMu = 8, .dblEx = 1.4, .dblKg1 = 10000, .dblKp = 50, .dblKvb = 300};
    // One function gives the true current of either tube, so the readings and the true gm below
    // come from the same source.
    const auto tube = [&](double dblA, double dblG) {
        return blnTwoSections ? TwoSectionIa(dblA, dblG)
                              : KorenCurrents(TubeModelKind::Triode, low, dblA, 0, dblG).dblIa;
    };
    // The family supplies the voltages; its currents are replaced for both kinds of tube, so the
    // two are judged over the same points and the same 0.01 mA step.
    CurveFamily family = TwoSectionFamily();
    for (Curve& curve : family.curves)
        for (CurvePoint& p : curve.points)
            p.dblIa = std::round(tube(p.dblVa, p.dblVg) / 0.01) * 0.01;
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
    QVERIFY2(fit.blnConverged && fit.blnPlausible, fit.strMessage.c_str());
    // Required in each row, also where gm is off: a small overall error does not prove the slope
    // at one point.
    QVERIFY(fit.error.dblRmsPercent < 0.5);
    const FitAgreement at = FitAgreementAt(family, ModelOf(fit), dblVa, dblVg);
    // Without a reading of the slopes at this point there would be no verdict to compare.
    QVERIFY2(at.blnKnown, at.strNote.c_str());
    // A central difference over 1 mV on either side of the grid voltage: the change in mA over
    // 0.002 V gives mA/V. It uses the exact tube, not the rounded readings.
    const double dblTrueGm = (tube(dblVa, dblVg + 1e-3) - tube(dblVa, dblVg - 1e-3)) / 2e-3;
    qInfo("gm: model %.3f, curves %.3f, tube %.3f mA/V (%.1f %%, allowed %.1f %%); ra %.1f %%",
          at.dblGmModel, at.dblGmCurves, dblTrueGm, at.dblGmPercent, at.dblGmAllowedPercent,
          at.dblRaPercent);
    // The point analysis reads the tube's own gm; the verdict is the model's distance from it.
    QVERIFY(std::fabs(at.dblGmCurves / dblTrueGm - 1) < 0.02);
    QCOMPARE(at.blnAgrees, blnAgrees);
    if (blnAgrees) {
        QVERIFY(at.strNote.empty());
        // The 5 % is measured against the tube's true gm, independently of the limit
        // FitAgreementAt sets for itself.
        QVERIFY(std::fabs(at.dblGmModel / dblTrueGm - 1) < 0.05);
    } else {
        QVERIFY(std::fabs(at.dblGmModel / dblTrueGm - 1) > 0.05);
        QVERIFY2(QString::fromStdString(at.strNote).contains("the model's gm"), at.strNote.c_str());
    }
}

void TestModelFit::relativeFitHoldsGmAtBias_data()
{
    QTest::addColumn<QString>("strTube");
    QTest::addColumn<int>("intSetUp");
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVg");
    QTest::newRow("12AX7 at 250 V, -2 V") << "12AX7" << 1 << 250.0 << -2.0;
    QTest::newRow("12AX7 at 150 V, -1 V") << "12AX7" << 1 << 150.0 << -1.0;
    QTest::newRow("12AU7 at 250 V, -8 V") << "12AU7" << 0 << 250.0 << -8.0;
    QTest::newRow("12AU7 at 100 V, -2 V") << "12AU7" << 0 << 100.0 << -2.0;
}

void TestModelFit::relativeFitHoldsGmAtBias()
{
    QFETCH(QString, strTube);
    QFETCH(int, intSetUp);
    QFETCH(double, dblVa);
    QFETCH(double, dblVg);
    // Rows pick by index: 0 for the 12AU7's voltages, 1 for the 12AX7's closer grid steps.
    const FamilySetUp setUps[] = {
        TriodePlate,
        {Electrode::Va, Electrode::Vg, 20, 400, 19, {0, -0.5, -1, -1.5, -2, -2.5, -3, -3.5}, 0}};
    const TubeParams& tube = *FindTube(strTube.toStdString());
    const CurveFamily family = MeasureFamily(tube, setUps[intSetUp], 11);
    const FitResult fit = FitTubeModel(family, TubeModelKind::Triode);
    QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
    // The values go by position: MU, EX, KG1, KG2, KP, KVB. A triode has no screen, hence the zero
    // for KG2.
    const KorenParams truth{tube.dblMu, tube.dblEx, tube.dblKg1, 0, tube.dblKp, tube.dblKvb};
    // Both points come from ModelAt, so the comparison shows the effect of the parameters and not
    // of two ways of taking slopes.
    const ModelPoint model = ModelAt(TubeModelKind::Triode, fit.params, dblVa, dblVg, 0);
    const ModelPoint real = ModelAt(TubeModelKind::Triode, truth, dblVa, dblVg, 0);
    qInfo("gm %.4f mA/V (tube %.4f), ra %.2f kOhm (tube %.2f)", model.dblIaByVg, real.dblIaByVg,
          1 / model.dblIaByVa, 1 / real.dblIaByVa);
    // gm is the slope of Ia by Vg, so it is compared directly, to 3 %.
    QVERIFY(std::fabs(model.dblIaByVg / real.dblIaByVg - 1) < 0.03);
    // ra is one over the slope by Va, so the tube's slope over the model's is the model's ra over
    // the tube's.
    QVERIFY(std::fabs(real.dblIaByVa / model.dblIaByVa - 1) < 0.05);
}

void TestModelFit::modelSlopes_data()
{
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVg");
    QTest::newRow("bias") << 250.0 << -2.0;
    QTest::newRow("near cut-off") << 250.0 << -3.0;
    // At 2 V the KVB term is far from negligible beside Va^2, which tests a part of the slope that
    // hardly counts at 250 V.
    QTest::newRow("low anode voltage") << 2.0 << 0.0;
}

void TestModelFit::modelSlopes()
{
    // The one evaluation of a model against the triode's slopes worked out by hand.
    QFETCH(double, dblVa);
    QFETCH(double, dblVg);
    const KorenTriode tube;
    const KorenParams p{tube.MU, tube.EX, tube.KG1, 0, tube.KP, tube.KVB};
    const ModelPoint m = ModelAt(TubeModelKind::Triode, p, dblVa, dblVg, 0);
    const KorenTriode::Value v = tube.At(dblVa, dblVg);
    // Relative errors throughout, so small currents are held as tightly as large ones. The slopes
    // are allowed 1e-4, the current only 1e-9.
    QVERIFY(std::fabs(m.dblIa / v.ia - 1) < 1e-9);
    QVERIFY2(std::fabs(m.dblIaByVa / v.dVa - 1) < 1e-4, qPrintable(QString::number(m.dblIaByVa)));
    QVERIFY2(std::fabs(m.dblIaByVg / v.dVg - 1) < 1e-4, qPrintable(QString::number(m.dblIaByVg)));
    // QCOMPARE against 0.0 has no tolerance to speak of, so the screen current must be exactly
    // zero.
    QCOMPARE(m.dblIs, 0.0);
}

void TestModelFit::dempwolfEquations_data()
{
    QTest::addColumn<double>("dblVa");
    QTest::addColumn<double>("dblVg");
    QTest::newRow("bias") << 250.0 << -2.0;
    // At 0 V the soft function is ln 2 / CG and not zero, so the grid already draws current and Ia
    // is less than Ik.
    QTest::newRow("grid at 0 V: its current") << 100.0 << 0.0;
    QTest::newRow("grid positive") << 60.0 << 0.5;
    QTest::newRow("near cut-off") << 150.0 << -1.6;
}

void TestModelFit::dempwolfEquations()
{
    // The Dempwolf-Zoelzer triode and its slopes against the paper's equations worked out
    // here: Ik = G (sp(C (Va/MU + Vg)) / C)^GAMMA, Ig = GG (sp(CG Vg) / CG)^XI + IG0,
    // Ia = Ik - Ig, with sp' = the logistic function.
    QFETCH(double, dblVa);
    QFETCH(double, dblVg);
    const KorenParams p = Dempwolf12AX7();
    // The scaled arguments of the two soft functions; the anode voltage enters the first alone.
    const double x = p.dblC * (dblVa / p.dblMu + dblVg), xg = p.dblCg * dblVg;
    // log1p keeps its precision when exp(x) is tiny, which is the case near cut-off.
    const double dblSp = std::log1p(std::exp(x)) / p.dblC,
                 dblSpg = std::log1p(std::exp(xg)) / p.dblCg;
    const double dblIk = p.dblG * std::pow(dblSp, p.dblGamma);
    const double dblIg = p.dblGg * std::pow(dblSpg, p.dblXi) + p.dblIg0;
    // Chain rule: the C inside the soft function cancels the 1 / C before it, which leaves the
    // logistic function as the inner derivative.
    const double dblDIk =
        p.dblG * p.dblGamma * std::pow(dblSp, p.dblGamma - 1) / (1 + std::exp(-x));
    // IG0 is a constant and drops out of the slope.
    const double dblDIg = p.dblGg * p.dblXi * std::pow(dblSpg, p.dblXi - 1) / (1 + std::exp(-xg));
    const ModelPoint m = ModelAt(TubeModelKind::Dempwolf, p, dblVa, dblVg, 0);
    // The equations give amperes and the model mA, hence the factor of 1000.
    QVERIFY(std::fabs(m.dblIa / ((dblIk - dblIg) * 1000) - 1) < 1e-12);
    QVERIFY(std::fabs(DempwolfGridMa(p, dblVg) / (dblIg * 1000) - 1) < 1e-12);
    QVERIFY2(std::fabs(m.dblIaByVg / ((dblDIk - dblDIg) * 1000) - 1) < 1e-5,
             qPrintable(QString::number(m.dblIaByVg)));
    // The grid current does not depend on Va, so only Ik counts here, and Va acts through Va / MU,
    // which brings in the 1 / MU.
    QVERIFY2(std::fabs(m.dblIaByVa / (dblDIk / p.dblMu * 1000) - 1) < 1e-5,
             qPrintable(QString::number(m.dblIaByVa)));
    QCOMPARE(m.dblIs, 0.0);
}

void TestModelFit::dempwolfRoundTrip()
{
    // The paper's 12AX7, read to 1 uA, fitted back to its parameters; Koren's triode follows
    // the same curves less closely.
    const KorenParams tube = Dempwolf12AX7();
    CurveFamily family;
    family.dblIaStep = 0.001;
    // Steps of 0.5 are exact in a double, so the loop does reach -3 V and gives seven curves.
    for (double dblVg = 0; dblVg >= -3; dblVg -= 0.5) {
        Curve curve;
        curve.dblStep = dblVg;
        for (double dblVa = 20; dblVa <= 400; dblVa += 20) {
            const double dblIa =
                KorenCurrents(TubeModelKind::Dempwolf, tube, dblVa, 0, dblVg).dblIa;
            // Here the fourth value, the heater voltage, is set to 6.3 V.
            curve.points.push_back({dblVa, dblVg, 0, 6.3, std::round(dblIa / 0.001) * 0.001});
        }
        family.curves.push_back(curve);
    }
    const FitResult fit = FitTubeModel(family, TubeModelKind::Dempwolf);
    QVERIFY2(fit.blnConverged && fit.blnPlausible, fit.strMessage.c_str());
    // The kind asked for must be kept, not exchanged for another triode model.
    QCOMPARE(fit.kind, TubeModelKind::Dempwolf);
    // The four parameters are compared relatively, to 0.5 %, since their sizes differ widely.
    for (auto [dblFitted, dblTrue] :
         {std::pair{fit.params.dblMu, tube.dblMu}, std::pair{fit.params.dblGamma, tube.dblGamma},
          std::pair{fit.params.dblG, tube.dblG}, std::pair{fit.params.dblC, tube.dblC}})
        QVERIFY2(std::fabs(dblFitted / dblTrue - 1) < 0.005,
                 qPrintable(QString("%1 for %2").arg(dblFitted).arg(dblTrue)));
    QCOMPARE(fit.params.dblGg, DempwolfGg); // the grid term is held
    // An error below the converter's step means that the fit follows the readings as closely as
    // they were taken.
    QVERIFY(fit.error.dblRmsMa < family.dblIaStep);
    QVERIFY(std::isfinite(fit.sigma.dblC) && fit.sigma.dblC < 0.01 * fit.params.dblC);
    // Ten times the error on the same readings shows that the two models can be told apart on this
    // family, so the round trip does test the Dempwolf equations.
    QVERIFY(FitTubeModel(family, TubeModelKind::Triode).error.dblRmsMa > 10 * fit.error.dblRmsMa);
}

// The tests need no event loop, so the main function creates no application object. The moc file
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(TestModelFit)
#include "tst_modelfit.moc"
