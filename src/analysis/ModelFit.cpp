#include "ModelFit.h"

#include "FitUncertainty.h"
#include "Readings.h"

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <set>

namespace
{

constexpr int MinFitPoints = 8;

// Below this share of the largest current a point weighs as if it carried that share.
constexpr double RelativeFloor = 0.05;

bool TiedAnodeAndScreen(const CurveFamily& family)
{
    return family.swept == Electrode::VaVs || family.stepped == Electrode::VaVs;
}

bool HasScreenCurrentAnywhere(const CurveFamily& family)
{
    for (const Curve& curve : family.curves)
        for (const CurvePoint& point : curve.points)
            if (point.dblIs > 0.0)
                return true;
    return false;
}

// The model's Ia for a fit point, mA.
double ModelIa(TubeModelKind kind, const KorenParams& p, const FitPoint& point)
{
    return KorenCurrents(kind, p, point.dblVa, point.dblVs, point.dblVg).dblIa;
}

// Which parameters the solver moves, as logarithms.
constexpr int SolvedParams = 5;

// KVB matters only at the lowest anode voltages; where the curves do not tell it, the solver
// would drive it toward 0 without end. It stops here, where it has no effect left. KP
// likewise grows without end for curves with an abrupt cut-off; beyond MaxKp the soft
// cut-off is a corner for any measured voltage.
constexpr double MinKvb = 1.0;
constexpr double MaxKp = 1e5;

// The bounds the solver holds KVB and KP in; widened, they tell whether a bound changed the
// model (KVB toward 0 is still a Koren triode, KP toward infinity a hard cut-off).
struct SolverBounds {
    double dblMinKvb = MinKvb;
    double dblMaxKp = MaxKp;
};
constexpr SolverBounds WidenedBounds{1e-4, 1e9};

std::array<double, SolvedParams> ToLogs(const KorenParams& p)
{
    return {std::log(p.dblMu), std::log(p.dblEx), std::log(p.dblKg1), std::log(p.dblKp),
            std::log(p.dblKvb)};
}

template <class Vector>
KorenParams FromLogs(const Vector& x, double dblKg2, const SolverBounds& bounds = {})
{
    KorenParams p;
    p.dblMu = std::exp(x[0]);
    p.dblEx = std::exp(x[1]);
    p.dblKg1 = std::exp(x[2]);
    p.dblKp = std::min(std::exp(x[3]), bounds.dblMaxKp);
    p.dblKvb = std::max(std::exp(x[4]), bounds.dblMinKvb);
    p.dblKg2 = dblKg2;
    return p;
}

// Residuals model - measured of Ia, mA, over the logarithms of MU, EX, KG1, KP, KVB, with
// their derivatives: the functor form Eigen's Levenberg-Marquardt solver expects.
struct IaResiduals {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    TubeModelKind kind;
    const std::vector<FitPoint>* points;
    const std::vector<double>* weights; // per point
    SolverBounds bounds;

    int inputs() const { return SolvedParams; }
    int values() const { return static_cast<int>(points->size()); }
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& fvec) const
    {
        const KorenParams p = FromLogs(x, 0.0, bounds);
        for (int i = 0; i < values(); ++i) {
            const FitPoint& point = (*points)[static_cast<size_t>(i)];
            fvec[i] = (ModelIa(kind, p, point) - point.dblIa) * (*weights)[static_cast<size_t>(i)];
        }
        return 0;
    }
    // d Ia / d ln(parameter), from d ln Ia = EX d ln E1 + EX ln E1 d ln EX - d ln KG1
    // (+ d ln atan(Va/KVB) for the pentode), with E1 = (Vc/KP) softplus(s).
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& fjac) const
    {
        const KorenParams p = FromLogs(x, 0.0, bounds);
        const bool blnKvbFree = std::exp(x[4]) > bounds.dblMinKvb;
        const bool blnKpFree = std::exp(x[3]) < bounds.dblMaxKp;
        for (int i = 0; i < values(); ++i) {
            const FitPoint& point = (*points)[static_cast<size_t>(i)];
            const double dblIa = ModelIa(kind, p, point) * (*weights)[static_cast<size_t>(i)];
            fjac.row(i).setZero();
            if (!(dblIa > 0.0))
                continue;
            const bool blnTriode = kind == TubeModelKind::Triode;
            const double dblVc = blnTriode ? point.dblVa : point.dblVs;
            const double dblR =
                blnTriode ? std::sqrt(p.dblKvb + point.dblVa * point.dblVa) : point.dblVs;
            const double dblS = p.dblKp * (1.0 / p.dblMu + point.dblVg / dblR);
            const double dblSoft = SoftPlus(dblS);
            const double dblLogistic = 1.0 / (1.0 + std::exp(-dblS)); // softplus'
            const double dblE1 = dblVc / p.dblKp * dblSoft;
            if (!(dblE1 > 0.0))
                continue;
            const double dblLnE1PerS = dblLogistic / dblSoft; // d ln E1 / d s
            double dblLnKvb = 0;                              // d ln Ia / d ln KVB
            if (blnTriode) {
                const double dblDsDKvb =
                    -0.5 * p.dblKp * point.dblVg / (dblR * dblR * dblR); // d s / d KVB
                dblLnKvb = p.dblEx * dblLnE1PerS * dblDsDKvb * p.dblKvb;
            } else {
                const double dblU = std::max(point.dblVa, 0.0) / p.dblKvb;
                dblLnKvb = -dblU / (1.0 + dblU * dblU) / std::atan(dblU);
            }
            fjac(i, 0) = dblIa * p.dblEx * dblLnE1PerS * (-p.dblKp / p.dblMu);
            fjac(i, 1) = dblIa * p.dblEx * std::log(dblE1);
            fjac(i, 2) = -dblIa;
            fjac(i, 3) = blnKpFree ? dblIa * p.dblEx * (dblLnE1PerS * dblS - 1.0) : 0.0;
            fjac(i, 4) = blnKvbFree ? dblIa * dblLnKvb : 0.0;
        }
        return 0;
    }
};

// The solver from one start: false when it stopped without converging (out of evaluations,
// or no progress it can vouch for). Adds its evaluations to intEvaluations.
bool SolveFrom(IaResiduals functor, const KorenParams& start, int intMaxEvaluations,
               KorenParams& end, double& dblNorm, int& intEvaluations)
{
    Eigen::LevenbergMarquardt<IaResiduals, double> solver(functor);
    solver.parameters.maxfev = std::max(1, intMaxEvaluations);
    const std::array<double, SolvedParams> logs = ToLogs(start);
    Eigen::VectorXd x(SolvedParams);
    for (int i = 0; i < SolvedParams; ++i)
        x[i] = logs[static_cast<size_t>(i)];
    const Eigen::LevenbergMarquardtSpace::Status status = solver.minimize(x);
    intEvaluations += static_cast<int>(solver.nfev + solver.njev);
    using namespace Eigen::LevenbergMarquardtSpace;
    end = FromLogs(x, 0.0, functor.bounds);
    dblNorm = solver.fnorm;
    return status == RelativeReductionTooSmall || status == RelativeErrorTooSmall ||
           status == RelativeErrorAndReductionTooSmall || status == CosinusTooSmall ||
           status == FtolTooSmall || status == XtolTooSmall || status == GtolTooSmall;
}

// The Dempwolf-Zoelzer triode's fitted parameters as logarithms: MU, GAMMA, G, C; the grid
// current is held at the paper's.
constexpr int DempwolfParams = 4;

template <class Vector> KorenParams DempwolfFromLogs(const Vector& x)
{
    KorenParams p;
    p.dblMu = std::exp(x[0]);
    p.dblGamma = std::exp(x[1]);
    p.dblG = std::exp(x[2]);
    p.dblC = std::exp(x[3]);
    p.dblGg = DempwolfGg;
    p.dblCg = DempwolfCg;
    p.dblXi = DempwolfXi;
    p.dblIg0 = DempwolfIg0;
    return p;
}

// Residuals model - measured of Ia, weighted, over those logarithms; the Jacobian by
// Eigen's forward differences.
struct DempwolfResiduals {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    const std::vector<FitPoint>* points;
    const std::vector<double>* weights;

    int inputs() const { return DempwolfParams; }
    int values() const { return static_cast<int>(points->size()); }
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& fvec) const
    {
        const KorenParams p = DempwolfFromLogs(x);
        for (int i = 0; i < values(); ++i) {
            const FitPoint& point = (*points)[static_cast<size_t>(i)];
            fvec[i] = (ModelIa(TubeModelKind::Dempwolf, p, point) - point.dblIa) *
                      (*weights)[static_cast<size_t>(i)];
        }
        return 0;
    }
};

bool SolveDempwolfFrom(const DempwolfResiduals& functor, const KorenParams& start,
                       int intMaxEvaluations, KorenParams& end, double& dblNorm,
                       int& intEvaluations)
{
    Eigen::NumericalDiff<DempwolfResiduals> numeric(functor);
    Eigen::LevenbergMarquardt<Eigen::NumericalDiff<DempwolfResiduals>, double> solver(numeric);
    solver.parameters.maxfev = std::max(1, intMaxEvaluations);
    Eigen::VectorXd x(DempwolfParams);
    x << std::log(start.dblMu), std::log(start.dblGamma), std::log(start.dblG),
        std::log(start.dblC);
    const Eigen::LevenbergMarquardtSpace::Status status = solver.minimize(x);
    intEvaluations += static_cast<int>(solver.nfev + solver.njev * DempwolfParams);
    using namespace Eigen::LevenbergMarquardtSpace;
    end = DempwolfFromLogs(x);
    dblNorm = solver.fnorm;
    return status == RelativeReductionTooSmall || status == RelativeErrorTooSmall ||
           status == RelativeErrorAndReductionTooSmall || status == CosinusTooSmall ||
           status == FtolTooSmall || status == XtolTooSmall || status == GtolTooSmall;
}

// The least-squares scale s of y ~ s * f; 0 when f is all zero.
double LeastSquaresScale(const std::vector<double>& f, const std::vector<double>& y)
{
    double dblFy = 0, dblFf = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        dblFy += f[i] * y[i];
        dblFf += f[i] * f[i];
    }
    return dblFf > 0.0 ? dblFy / dblFf : 0.0;
}

// The minimum of cost over [dblLo, dblHi] by golden-section search.
template <class Cost> double GoldenSection(Cost cost, double dblLo, double dblHi)
{
    const double dblPhi = (std::sqrt(5.0) - 1.0) / 2.0;
    double dblX1 = dblHi - dblPhi * (dblHi - dblLo), dblX2 = dblLo + dblPhi * (dblHi - dblLo);
    double dblF1 = cost(dblX1), dblF2 = cost(dblX2);
    for (int i = 0; i < 60 && dblHi - dblLo > 1e-4; ++i) {
        if (dblF1 < dblF2) {
            dblHi = dblX2;
            dblX2 = dblX1;
            dblF2 = dblF1;
            dblX1 = dblHi - dblPhi * (dblHi - dblLo);
            dblF1 = cost(dblX1);
        } else {
            dblLo = dblX1;
            dblX1 = dblX2;
            dblF1 = dblF2;
            dblX2 = dblLo + dblPhi * (dblHi - dblLo);
            dblF2 = cost(dblX2);
        }
    }
    return 0.5 * (dblLo + dblHi);
}

// 1 / max(I, 5 % of the largest I) for each current of the list: the relative error where
// the current is well resolved, without giving points near cut-off a weight no reading earns.
std::vector<double> RelativeWeights(const std::vector<double>& currents)
{
    double dblMax = 0;
    for (double dbl : currents)
        dblMax = std::max(dblMax, dbl);
    std::vector<double> weights;
    weights.reserve(currents.size());
    for (double dbl : currents)
        weights.push_back(dblMax > 0.0 ? 1.0 / std::max(dbl, RelativeFloor * dblMax) : 1.0);
    return weights;
}

std::vector<double> IaWeights(const std::vector<FitPoint>& points, bool blnRelative)
{
    if (!blnRelative)
        return std::vector<double>(points.size(), 1.0);
    std::vector<double> currents;
    for (const FitPoint& point : points)
        currents.push_back(point.dblIa);
    return RelativeWeights(currents);
}

// The screen law's knee voltage KVS is searched between these; at either end it is at a
// bound of the fit.
constexpr double MinKvs = 1.0;
constexpr double MaxKvs = 2000.0;

// KG2 and KS by weighted least squares on Is for a given KVS, MU, EX and KP: Is is linear in
// 1/KG2 and KS/KG2. KS is held at 0 where the least squares would make it negative. Returns
// the weighted sum of squares, or a huge number when no point has a screen term.
double FitScreenAt(const std::vector<FitPoint>& points, const std::vector<double>& weights,
                   KorenParams& p, double dblKvs)
{
    double dblAa = 0, dblAb = 0, dblBb = 0, dblAy = 0, dblBy = 0;
    KorenParams unit = p;
    unit.dblKvs = dblKvs;
    unit.dblKs = 1.0;
    std::vector<std::array<double, 3>> rows; // base, base * share, weighted Is
    for (size_t i = 0; i < points.size(); ++i) {
        const FitPoint& point = points[i];
        if (!(point.dblIs > 0.0))
            continue;
        const double dblE1 = PentodeE1(p, point.dblVs, point.dblVg);
        if (!(dblE1 > 0.0))
            continue;
        const double w = weights[i];
        const double dblA = std::pow(dblE1, p.dblEx) * 1000.0 * w;
        const double dblB = dblA * ScreenKneeShare(unit, point.dblVa);
        const double dblY = point.dblIs * w;
        dblAa += dblA * dblA;
        dblAb += dblA * dblB;
        dblBb += dblB * dblB;
        dblAy += dblA * dblY;
        dblBy += dblB * dblY;
        rows.push_back({dblA, dblB, dblY});
    }
    if (rows.empty() || !(dblAa > 0.0))
        return 1e300;
    const double dblDet = dblAa * dblBb - dblAb * dblAb;
    double a = dblAy / dblAa, b = 0.0;
    if (dblDet > 1e-12 * dblAa * dblBb) {
        const double dblA2 = (dblAy * dblBb - dblBy * dblAb) / dblDet;
        const double dblB2 = (dblBy * dblAa - dblAy * dblAb) / dblDet;
        if (dblA2 > 0.0 && dblB2 >= 0.0) {
            a = dblA2;
            b = dblB2;
        }
    }
    if (!(a > 0.0))
        return 1e300;
    p.dblKg2 = 1.0 / a;
    p.dblKs = b / a;
    p.dblKvs = dblKvs;
    double dblSum = 0;
    for (const auto& [dblA, dblB, dblY] : rows)
        dblSum += (a * dblA + b * dblB - dblY) * (a * dblA + b * dblB - dblY);
    return dblSum;
}

// The screen law for the fitted MU, EX and KP: KVS by a golden-section search over its
// logarithm, KG2 and KS by least squares for each. KG2 is 0 when no point has a screen term.
void FitScreen(const std::vector<FitPoint>& points, bool blnRelative, KorenParams& p,
               double dblKvsLow = MinKvs, double dblKvsHigh = MaxKvs)
{
    std::vector<double> currents;
    for (const FitPoint& point : points)
        currents.push_back(point.dblIs);
    const std::vector<double> weights =
        blnRelative ? RelativeWeights(currents) : std::vector<double>(points.size(), 1.0);
    auto cost = [&](double dblLogKvs) {
        KorenParams trial = p;
        return FitScreenAt(points, weights, trial, std::exp(dblLogKvs));
    };
    const double dblKvs = std::exp(GoldenSection(cost, std::log(dblKvsLow), std::log(dblKvsHigh)));
    KorenParams fitted = p;
    if (FitScreenAt(points, weights, fitted, dblKvs) >= 1e300) {
        p.dblKg2 = 0.0;
        return;
    }
    if (!(fitted.dblKs > 0.0))
        fitted.dblKvs = 0.0;
    p = fitted;
}

// The voltage MU divides: the anode's for a triode, the screen's for a pentode.
double ControlVoltage(TubeModelKind kind, const FitPoint& point)
{
    return kind == TubeModelKind::Triode ? point.dblVa : point.dblVs;
}

// Where a curve passes the current dblI: its Va and Vg, interpolated between the two points
// around it. False when it does not.
bool CrossingAt(const std::vector<FitPoint>& points, int intCurve, double dblI, double& dblVa,
                double& dblVg)
{
    const FitPoint* prev = nullptr;
    for (const FitPoint& point : points) {
        if (point.intCurve != intCurve)
            continue;
        if (prev && (prev->dblIa - dblI) * (point.dblIa - dblI) <= 0.0 &&
            prev->dblIa != point.dblIa) {
            const double dblT = (dblI - prev->dblIa) / (point.dblIa - prev->dblIa);
            dblVa = prev->dblVa + dblT * (point.dblVa - prev->dblVa);
            dblVg = prev->dblVg + dblT * (point.dblVg - prev->dblVg);
            return true;
        }
        prev = &point;
    }
    return false;
}

// MU from the anode-voltage difference at equal current between the two curves of most
// current (for Ia(Va) curves the two least negative grid voltages): MU = -dVa/dVg there.
// 0 when the curves give none.
double MuFromTwoCurves(const std::vector<FitPoint>& points, int intCurves)
{
    std::vector<double> maxima(static_cast<size_t>(intCurves), 0.0);
    for (const FitPoint& point : points)
        maxima[static_cast<size_t>(point.intCurve)] =
            std::max(maxima[static_cast<size_t>(point.intCurve)], point.dblIa);
    std::vector<int> order(static_cast<size_t>(intCurves));
    for (int i = 0; i < intCurves; ++i)
        order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return maxima[static_cast<size_t>(a)] > maxima[static_cast<size_t>(b)];
    });
    const double dblI = 0.5 * std::min(maxima[static_cast<size_t>(order[0])],
                                       maxima[static_cast<size_t>(order[1])]);
    double dblVa1 = 0, dblVg1 = 0, dblVa2 = 0, dblVg2 = 0;
    if (!(dblI > 0.0) || !CrossingAt(points, order[0], dblI, dblVa1, dblVg1) ||
        !CrossingAt(points, order[1], dblI, dblVa2, dblVg2) || dblVg1 == dblVg2)
        return 0.0;
    const double dblMu = -(dblVa2 - dblVa1) / (dblVg2 - dblVg1);
    return dblMu > 0.0 && std::isfinite(dblMu) ? dblMu : 0.0;
}

// The points of the power-law region that the log-linear regression reads: well above
// cut-off and, for a pentode, above the knee.
std::vector<const FitPoint*> RegressionPoints(TubeModelKind kind,
                                              const std::vector<FitPoint>& points)
{
    double dblMaxI = 0, dblMaxVa = 0;
    for (const FitPoint& point : points) {
        dblMaxI = std::max(dblMaxI, point.dblIa);
        dblMaxVa = std::max(dblMaxVa, point.dblVa);
    }
    std::vector<const FitPoint*> chosen;
    for (const FitPoint& point : points)
        if (point.dblIa >= 0.1 * dblMaxI &&
            (kind == TubeModelKind::Triode || point.dblVa >= 0.6 * dblMaxVa))
            chosen.push_back(&point);
    return chosen;
}

// ln Ia = a + EX * ln(Vc/MU + Vg) by least squares (EX held when dblFixedEx > 0); the sum of
// squared residuals, or a huge number when fewer than three points have Vc/MU + Vg > 0.
double LogLinearRegression(TubeModelKind kind, const std::vector<const FitPoint*>& points,
                           double dblMu, double& dblA, double& dblEx, double dblFixedEx)
{
    double dblN = 0, dblSx = 0, dblSy = 0, dblSxx = 0, dblSxy = 0, dblSyy = 0;
    for (const FitPoint* point : points) {
        const double dblBase = ControlVoltage(kind, *point) / dblMu + point->dblVg;
        if (!(dblBase > 0.0))
            continue;
        const double dblX = std::log(dblBase), dblY = std::log(point->dblIa / 1000.0);
        dblN += 1;
        dblSx += dblX;
        dblSy += dblY;
        dblSxx += dblX * dblX;
        dblSxy += dblX * dblY;
        dblSyy += dblY * dblY;
    }
    const double dblDet = dblN * dblSxx - dblSx * dblSx;
    if (dblN < 3 || !(dblDet > 0.0))
        return 1e300;
    dblEx = dblFixedEx > 0.0 ? dblFixedEx : (dblN * dblSxy - dblSx * dblSy) / dblDet;
    dblA = (dblSy - dblEx * dblSx) / dblN;
    // Residual sum of squares, plus a cost for every point left without a power-law base,
    // so that a MU that cuts points off does not look better for it.
    const double dblMissing = static_cast<double>(points.size()) - dblN;
    double dblSum = 0;
    for (const FitPoint* point : points) {
        const double dblBase = ControlVoltage(kind, *point) / dblMu + point->dblVg;
        if (dblBase > 0.0) {
            const double dblR = std::log(point->dblIa / 1000.0) - dblA - dblEx * std::log(dblBase);
            dblSum += dblR * dblR;
        }
    }
    return dblSum + dblMissing * 10.0;
}

// MU by a golden-section search over ln MU of the regression's residual.
double RefineMu(TubeModelKind kind, const std::vector<const FitPoint*>& points, double dblLow,
                double dblHigh, double dblFixedEx)
{
    double dblA = 0, dblEx = 0;
    auto cost = [&](double dblLogMu) {
        return LogLinearRegression(kind, points, std::exp(dblLogMu), dblA, dblEx, dblFixedEx);
    };
    return std::exp(GoldenSection(cost, std::log(dblLow), std::log(dblHigh)));
}

// Squared error of Ia with KG1 set by least squares for the other parameters of p.
double ErrorWithBestKg1(TubeModelKind kind, KorenParams& p, const std::vector<FitPoint>& points,
                        const std::vector<double>& weights)
{
    p.dblKg1 = 1.0;
    std::vector<double> f, y;
    f.reserve(points.size());
    y.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        f.push_back(ModelIa(kind, p, points[i]) * weights[i]);
        y.push_back(points[i].dblIa * weights[i]);
    }
    const double dblScale = LeastSquaresScale(f, y);
    if (!(dblScale > 0.0))
        return 1e300;
    p.dblKg1 = 1.0 / dblScale;
    double dblSum = 0;
    for (size_t i = 0; i < f.size(); ++i)
        dblSum += (dblScale * f[i] - y[i]) * (dblScale * f[i] - y[i]);
    return dblSum;
}

// KP and KVB: the best pair of a coarse grid for the MU and EX of p, KG1 set by least squares
// for each.
KorenParams ScanKpAndKvb(TubeModelKind kind, const KorenParams& p,
                         const std::vector<FitPoint>& points, const std::vector<double>& weights)
{
    double dblBest = 1e300;
    KorenParams best = p;
    for (double dblKp = 1.0; dblKp <= 1000.0; dblKp *= 1.6) {
        for (double dblKvb = MinKvb; dblKvb <= 10000.0; dblKvb *= 3.0) {
            KorenParams trial = p;
            trial.dblKp = dblKp;
            trial.dblKvb = dblKvb;
            const double dblError = ErrorWithBestKg1(kind, trial, points, weights);
            if (dblError < dblBest) {
                dblBest = dblError;
                best = trial;
            }
        }
    }
    if (kind == TubeModelKind::Pentode)
        FitScreen(points, false, best);
    return best;
}

// Start values, the usual sequence first: MU from the two curves of most current (a pentode
// at one screen voltage has only the grid's cut-off to tell it, so there MU comes from the
// regression alone), refined with the exponent of ln Ia = ln(2/KG1) + EX ln(Vc/MU + Vg) on
// the power-law points, then KP and KVB. The regression ignores the soft cut-off that KP
// sets, and MU and EX trade against each other along it, so further starts hold EX at
// typical values and take MU from the regression for each.
std::vector<KorenParams> StartValues(TubeModelKind kind, const std::vector<FitPoint>& points,
                                     int intCurves, const std::vector<double>& weights)
{
    const std::vector<const FitPoint*> regression = RegressionPoints(kind, points);
    const double dblMuTwoCurves =
        kind == TubeModelKind::Triode ? MuFromTwoCurves(points, intCurves) : 0.0;
    const double dblMuLow = dblMuTwoCurves > 0.0 ? dblMuTwoCurves / 3.0 : 1.0;
    const double dblMuHigh = dblMuTwoCurves > 0.0 ? dblMuTwoCurves * 3.0 : 1000.0;
    std::vector<KorenParams> starts;
    for (double dblFixedEx : {0.0, 1.2, 1.4, 1.6}) {
        KorenParams p;
        p.dblMu = RefineMu(kind, regression, dblMuLow, dblMuHigh, dblFixedEx);
        double dblA = 0, dblEx = dblFixedEx;
        LogLinearRegression(kind, regression, p.dblMu, dblA, dblEx, dblFixedEx);
        p.dblEx = std::clamp(dblEx, 1.0, 2.5);
        p.dblKg1 = (kind == TubeModelKind::Triode ? 2.0 : std::numbers::pi) / std::exp(dblA);
        starts.push_back(ScanKpAndKvb(kind, p, points, weights));
    }
    return starts;
}

// Start values of the Dempwolf-Zoelzer triode from Koren's: its MU, GAMMA from EX, then C by
// a coarse search and G by least squares for each (Ia + Ig is linear in G).
std::vector<KorenParams> DempwolfStarts(const std::vector<FitPoint>& points, int intCurves,
                                        const std::vector<double>& weights)
{
    std::vector<KorenParams> starts;
    for (const KorenParams& koren :
         StartValues(TubeModelKind::Triode, points, intCurves, weights)) {
        double dblBest = 1e300;
        KorenParams best;
        for (double dblC = 0.05; dblC <= 60.0; dblC *= 1.4) {
            KorenParams trial = DempwolfFromLogs(
                std::array{std::log(koren.dblMu), std::log(koren.dblEx), 0.0, std::log(dblC)});
            std::vector<double> f, y;
            for (size_t i = 0; i < points.size(); ++i) {
                f.push_back(DempwolfCathodeMa(trial, points[i].dblVa, points[i].dblVg) *
                            weights[i]);
                y.push_back((points[i].dblIa + DempwolfGridMa(trial, points[i].dblVg)) *
                            weights[i]);
            }
            const double dblScale = LeastSquaresScale(f, y);
            if (!(dblScale > 0.0))
                continue;
            double dblSum = 0;
            for (size_t i = 0; i < f.size(); ++i)
                dblSum += (dblScale * f[i] - y[i]) * (dblScale * f[i] - y[i]);
            if (dblSum < dblBest) {
                dblBest = dblSum;
                best = trial;
                best.dblG = dblScale;
            }
        }
        if (dblBest < 1e300)
            starts.push_back(best);
    }
    return starts;
}

// The solver's end is a tube's parameters, not a run-off toward 0 or infinity.
bool ParamsSane(const KorenParams& p, TubeModelKind kind = TubeModelKind::Triode)
{
    if (kind == TubeModelKind::Dempwolf) {
        for (double dbl : {p.dblMu, p.dblGamma, p.dblC})
            if (!std::isfinite(dbl) || dbl < 1e-6 || dbl > 1e12)
                return false;
        return std::isfinite(p.dblG) && p.dblG > 1e-15 && p.dblG < 1e6;
    }
    for (double dbl : {p.dblMu, p.dblEx, p.dblKg1, p.dblKp, p.dblKvb})
        if (!std::isfinite(dbl) || dbl < 1e-6 || dbl > 1e12)
            return false;
    return true;
}

// The curves' log slope d ln Ia / d ln Va over the upper half of the anode voltages at each
// grid voltage, the median over the grid voltages: a triode's current keeps rising as a power
// of Va (a slope of 1 or more), a pentode's flattens above its knee (a slope near 0). NaN
// where no grid voltage has two such points.
double MedianAnodeLogSlope(const std::vector<FitPoint>& points)
{
    double dblMaxIa = 0;
    for (const FitPoint& point : points)
        dblMaxIa = std::max(dblMaxIa, point.dblIa);
    std::vector<std::pair<double, const FitPoint*>> byGrid;
    for (const FitPoint& point : points)
        if (point.dblIa >= 0.1 * dblMaxIa && point.dblVa > 0.0)
            byGrid.emplace_back(point.dblVg, &point);
    std::sort(byGrid.begin(), byGrid.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> slopes;
    for (size_t i = 0; i < byGrid.size();) {
        size_t j = i;
        double dblVaMin = byGrid[i].second->dblVa, dblVaMax = dblVaMin;
        while (j < byGrid.size() && std::fabs(byGrid[j].first - byGrid[i].first) < 1e-6) {
            dblVaMin = std::min(dblVaMin, byGrid[j].second->dblVa);
            dblVaMax = std::max(dblVaMax, byGrid[j].second->dblVa);
            ++j;
        }
        double dblN = 0, dblSx = 0, dblSy = 0, dblSxx = 0, dblSxy = 0;
        for (size_t k = i; k < j; ++k) {
            const FitPoint& point = *byGrid[k].second;
            if (point.dblVa < 0.5 * (dblVaMin + dblVaMax))
                continue;
            const double x = std::log(point.dblVa), y = std::log(point.dblIa);
            dblN += 1;
            dblSx += x;
            dblSy += y;
            dblSxx += x * x;
            dblSxy += x * y;
        }
        const double dblDet = dblN * dblSxx - dblSx * dblSx;
        if (dblN >= 2 && dblDet > 0.0)
            slopes.push_back((dblN * dblSxy - dblSx * dblSy) / dblDet);
        i = j;
    }
    if (slopes.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(slopes.begin(), slopes.end());
    return slopes[slopes.size() / 2];
}

// A family not tied as a triode whose screen drew current, or whose curves flatten.
bool LooksLikePentode(const CurveFamily& family, const std::vector<FitPoint>& points)
{
    if (TiedAnodeAndScreen(family))
        return false;
    const double dblSlope = MedianAnodeLogSlope(points);
    return HasScreenCurrentAnywhere(family) || (std::isfinite(dblSlope) && dblSlope < 0.5);
}

const char* const PentodeNote = "the family looks like a pentode's: fit it as a pentode";

std::string Significant(double dbl)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", dbl);
    return buf;
}

// The measurement's step of each voltage, V: the median step of the swept voltage along the
// curves and of the stepped one between them; 0 for a voltage held.
struct VoltageSteps {
    double dblVa = 0, dblVg = 0, dblVs = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

VoltageSteps MeasurementSteps(const CurveFamily& family)
{
    std::vector<double> swept, stepped;
    for (size_t c = 0; c < family.curves.size(); ++c) {
        const std::vector<CurvePoint>& pts = family.curves[c].points;
        for (size_t i = 1; i < pts.size(); ++i) {
            const double dbl =
                std::fabs(Voltage(pts[i], family.swept) - Voltage(pts[i - 1], family.swept));
            if (dbl > 0.0)
                swept.push_back(dbl);
        }
        if (c > 0) {
            const double dbl = std::fabs(family.curves[c].dblStep - family.curves[c - 1].dblStep);
            if (dbl > 0.0)
                stepped.push_back(dbl);
        }
    }
    VoltageSteps steps;
    for (const auto& [electrode, dblStep] :
         {std::pair{family.swept, Median(swept)}, std::pair{family.stepped, Median(stepped)}}) {
        if (electrode == Electrode::Va || electrode == Electrode::VaVs)
            steps.dblVa = dblStep;
        else if (electrode == Electrode::Vg)
            steps.dblVg = dblStep;
        else if (electrode == Electrode::Vs)
            steps.dblVs = dblStep;
    }
    return steps;
}

// Whether two models of the family differ where it was measured by more than its readings
// resolve: their RMS errors against the readings, or the RMS over the fitted points of a
// slope's difference times the measurement's step of that voltage (the change of current
// from one measured voltage to the next). blnScreen: Is (over the points with a screen
// reading), else Ia.
bool ModelsDiffer(const CurveFamily& family, TubeModelKind kind,
                  const std::vector<FitPoint>& points, const KorenParams& a, const KorenParams& b,
                  bool blnScreen)
{
    const Current current = blnScreen                    ? Current::Is
                            : TiedAnodeAndScreen(family) ? Current::Ik
                                                         : Current::Ia;
    const double dblResolution = std::max(CurrentResolution(family, current), 1e-9);
    const VoltageSteps steps = MeasurementSteps(family);
    const std::array<double, 3> h{steps.dblVa, steps.dblVg, steps.dblVs};
    double dblSumA = 0, dblSumB = 0;
    std::array<double, 3> slopeSums{0, 0, 0};
    int intN = 0;
    for (const FitPoint& point : points) {
        if (blnScreen && !(point.dblIs > 0.0))
            continue;
        const ModelPoint ma = ModelAt(kind, a, point.dblVa, point.dblVg, point.dblVs);
        const ModelPoint mb = ModelAt(kind, b, point.dblVa, point.dblVg, point.dblVs);
        const double dblMeasured = blnScreen ? point.dblIs : point.dblIa;
        dblSumA += std::pow((blnScreen ? ma.dblIs : ma.dblIa) - dblMeasured, 2);
        dblSumB += std::pow((blnScreen ? mb.dblIs : mb.dblIa) - dblMeasured, 2);
        ++intN;
        const std::array<double, 3> byA =
            blnScreen ? std::array{ma.dblIsByVa, ma.dblIsByVg, ma.dblIsByVs}
                      : std::array{ma.dblIaByVa, ma.dblIaByVg, ma.dblIaByVs};
        const std::array<double, 3> byB =
            blnScreen ? std::array{mb.dblIsByVa, mb.dblIsByVg, mb.dblIsByVs}
                      : std::array{mb.dblIaByVa, mb.dblIaByVg, mb.dblIaByVs};
        for (size_t k = 0; k < 3; ++k)
            slopeSums[k] += std::pow((byA[k] - byB[k]) * h[k], 2);
    }
    if (intN == 0)
        return false;
    for (double dblSum : slopeSums)
        if (std::sqrt(dblSum / intN) > dblResolution)
            return true;
    return std::fabs(std::sqrt(dblSumA / intN) - std::sqrt(dblSumB / intN)) > dblResolution;
}

// What JudgeFit needs of the fit besides its result.
struct FitContext {
    const CurveFamily& family;
    const std::vector<FitPoint>& points;
    const std::vector<double>& weights;
    const FitOptions& options;
};

// The fit once more from its end with one bound of the solver widened; false when that
// solver run does not converge to a tube's parameters.
bool RefitWidened(const FitContext& context, TubeModelKind kind, const KorenParams& fitted,
                  const SolverBounds& bounds, KorenParams& widened)
{
    IaResiduals functor{kind, &context.points, &context.weights, bounds};
    double dblNorm = 0;
    int intEvaluations = 0;
    if (!SolveFrom(functor, fitted, context.options.intMaxEvaluations, widened, dblNorm,
                   intEvaluations) ||
        !ParamsSane(widened))
        return false;
    widened.dblKg2 = fitted.dblKg2;
    widened.dblKs = fitted.dblKs;
    widened.dblKvs = fitted.dblKvs;
    if (kind == TubeModelKind::Pentode)
        FitScreen(context.points, context.options.blnRelative, widened);
    return true;
}

// Whether a parameter that stopped at a bound of the solver shapes the model where the
// family was measured: the fit with that bound widened differs from it by more than the
// readings resolve (or that fit does not converge).
bool BoundMatters(const FitContext& context, TubeModelKind kind, const KorenParams& fitted,
                  const SolverBounds& bounds)
{
    KorenParams widened;
    return !RefitWidened(context, kind, fitted, bounds, widened) ||
           ModelsDiffer(context.family, kind, context.points, fitted, widened, false);
}

// The same for the screen law's knee KVS, searched over a wider range.
bool ScreenBoundMatters(const FitContext& context, const KorenParams& fitted)
{
    KorenParams widened = fitted;
    FitScreen(context.points, context.options.blnRelative, widened, MinKvs / 100.0, MaxKvs * 500.0);
    return !(widened.dblKg2 > 0.0) || ModelsDiffer(context.family, TubeModelKind::Pentode,
                                                   context.points, fitted, widened, true);
}

// Whether the fitted parameters are a tube's: EX and MU within what tubes have, no parameter
// stopped at a bound of the solver where that bound shapes the model, and a triode fit not
// forced onto a pentode's curves.
void JudgeFit(const FitContext& context, FitResult& result)
{
    const KorenParams& p = result.params;
    std::vector<std::string>& notes = result.strNotes;
    if (result.kind == TubeModelKind::Dempwolf) {
        // GAMMA is the law's exponent, as Koren's EX; the model has no bounds of the solver.
        if (p.dblGamma < PlausibleExLow || p.dblGamma > PlausibleExHigh)
            notes.push_back("GAMMA " + Significant(p.dblGamma) +
                            " lies outside the 1.0 to 2.5 of tubes");
        if (p.dblMu < PlausibleMuLow || p.dblMu > PlausibleMuHigh)
            notes.push_back("MU " + Significant(p.dblMu) +
                            " lies outside the 0.5 to 1000 of tubes");
        if (LooksLikePentode(context.family, context.points))
            notes.push_back(PentodeNote);
        result.blnPlausible = notes.empty();
        return;
    }
    if (p.dblEx < PlausibleExLow || p.dblEx > PlausibleExHigh)
        notes.push_back("EX " + Significant(p.dblEx) + " lies outside the 1.0 to 2.5 of tubes");
    if (p.dblMu < PlausibleMuLow || p.dblMu > PlausibleMuHigh)
        notes.push_back("MU " + Significant(p.dblMu) + " lies outside the 0.5 to 1000 of tubes");
    if (p.dblKp >= MaxKp * (1 - 1e-9) &&
        BoundMatters(context, result.kind, p, {MinKvb, WidenedBounds.dblMaxKp}))
        notes.push_back("KP stopped at the fit's bound " + Significant(MaxKp));
    if (p.dblKvb <= MinKvb * (1 + 1e-9) &&
        BoundMatters(context, result.kind, p, {WidenedBounds.dblMinKvb, MaxKp}))
        notes.push_back("KVB stopped at the fit's bound " + Significant(MinKvb));
    if (result.kind == TubeModelKind::Pentode && p.dblKs > 0.0 &&
        (p.dblKvs <= MinKvs * 1.001 || p.dblKvs >= MaxKvs * 0.999) &&
        ScreenBoundMatters(context, p))
        notes.push_back("KVS stopped at the fit's bound " + Significant(p.dblKvs));
    if (IsTriodeModel(result.kind) && LooksLikePentode(context.family, context.points))
        notes.push_back(PentodeNote);
    result.blnPlausible = notes.empty();
}

// The standard errors and the largest correlation of a converged fit: the Ia law's
// parameters from the weighted Ia residuals, the screen law's from the weighted Is ones.
void PutUncertainty(const FitContext& context, FitResult& result)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const KorenParams& p = result.params;
    const TubeModelKind kind = result.kind;
    result.sigma = {NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN};
    result.dblCorrelationMax = NaN;
    const auto keep = [&](const ParamUncertainty& u, const std::vector<const char*>& names) {
        if (std::isfinite(u.dblCorrelationMax) && u.intFirst >= 0 &&
            !(u.dblCorrelationMax <= result.dblCorrelationMax)) {
            result.dblCorrelationMax = u.dblCorrelationMax;
            result.strCorrelatedFirst = names[static_cast<size_t>(u.intFirst)];
            result.strCorrelatedSecond = names[static_cast<size_t>(u.intSecond)];
        }
    };
    const std::vector<FitPoint>& points = context.points;
    if (kind == TubeModelKind::Dempwolf) {
        const ParamUncertainty u = UncertaintyAt(
            [&](const std::vector<double>& x) {
                const KorenParams q = DempwolfFromLogs(x);
                std::vector<double> r;
                for (size_t i = 0; i < points.size(); ++i)
                    r.push_back((ModelIa(kind, q, points[i]) - points[i].dblIa) *
                                context.weights[i]);
                return r;
            },
            {p.dblMu, p.dblGamma, p.dblG, p.dblC}, {true, true, true, true});
        result.sigma.dblMu = u.sigma[0];
        result.sigma.dblGamma = u.sigma[1];
        result.sigma.dblG = u.sigma[2];
        result.sigma.dblC = u.sigma[3];
        result.covarianceLog = u.covarianceLog;
        keep(u, {"MU", "GAMMA", "G", "C"});
        return;
    }
    const ParamUncertainty ia = UncertaintyAt(
        [&](const std::vector<double>& x) {
            KorenParams q = p;
            q.dblMu = std::exp(x[0]);
            q.dblEx = std::exp(x[1]);
            q.dblKg1 = std::exp(x[2]);
            q.dblKp = std::exp(x[3]);
            q.dblKvb = std::exp(x[4]);
            std::vector<double> r;
            for (size_t i = 0; i < points.size(); ++i)
                r.push_back((ModelIa(kind, q, points[i]) - points[i].dblIa) * context.weights[i]);
            return r;
        },
        {p.dblMu, p.dblEx, p.dblKg1, p.dblKp, p.dblKvb},
        {true, true, true, p.dblKp<MaxKp*(1 - 1e-9), p.dblKvb> MinKvb * (1 + 1e-9)});
    result.sigma.dblMu = ia.sigma[0];
    result.sigma.dblEx = ia.sigma[1];
    result.sigma.dblKg1 = ia.sigma[2];
    result.sigma.dblKp = ia.sigma[3];
    result.sigma.dblKvb = ia.sigma[4];
    result.covarianceLog = ia.covarianceLog;
    keep(ia, {"MU", "EX", "KG1", "KP", "KVB"});
    if (kind != TubeModelKind::Pentode)
        return;
    std::vector<const FitPoint*> screened;
    std::vector<double> currents;
    for (const FitPoint& point : points)
        if (point.dblIs > 0.0) {
            screened.push_back(&point);
            currents.push_back(point.dblIs);
        }
    const std::vector<double> weights = context.options.blnRelative
                                            ? RelativeWeights(currents)
                                            : std::vector<double>(currents.size(), 1.0);
    const bool blnKnee = p.dblKs > 0.0;
    const ParamUncertainty is = UncertaintyAt(
        [&](const std::vector<double>& x) {
            KorenParams q = p;
            q.dblKg2 = std::exp(x[0]);
            q.dblKs = blnKnee ? std::exp(x[1]) : 0.0;
            q.dblKvs = blnKnee ? std::exp(x[2]) : 0.0;
            std::vector<double> r;
            for (size_t i = 0; i < screened.size(); ++i) {
                const FitPoint& point = *screened[i];
                const double dblIs =
                    KorenCurrents(kind, q, point.dblVa, point.dblVs, point.dblVg).dblIs;
                r.push_back((dblIs - point.dblIs) * weights[i]);
            }
            return r;
        },
        {p.dblKg2, blnKnee ? p.dblKs : 1.0, blnKnee ? p.dblKvs : 1.0},
        {true, blnKnee, blnKnee && p.dblKvs > MinKvs * 1.001 && p.dblKvs < MaxKvs * 0.999});
    result.sigma.dblKg2 = is.sigma[0];
    result.sigma.dblKs = is.sigma[1];
    result.sigma.dblKvs = is.sigma[2];
    keep(is, {"KG2", "KS", "KVS"});
}

} // namespace

std::vector<double KorenParams::*> FittedMembers(TubeModelKind kind)
{
    if (kind == TubeModelKind::Dempwolf)
        return {&KorenParams::dblMu, &KorenParams::dblGamma, &KorenParams::dblG,
                &KorenParams::dblC};
    return {&KorenParams::dblMu, &KorenParams::dblEx, &KorenParams::dblKg1, &KorenParams::dblKp,
            &KorenParams::dblKvb};
}

TubeModelKind EffectiveModelKind(const CurveFamily& family, TubeModelKind kind)
{
    return TiedAnodeAndScreen(family) && kind == TubeModelKind::Pentode ? TubeModelKind::Triode
                                                                        : kind;
}

bool CollectFitPoints(const CurveFamily& family, TubeModelKind kind, const FitOptions& options,
                      std::vector<FitPoint>& points, int& intLeftOut, std::string& strMessage)
{
    points.clear();
    intLeftOut = 0;
    if (family.swept == Electrode::Vf || family.stepped == Electrode::Vf) {
        strMessage =
            std::string("A tube model is fitted to curves over Va, Vg or Vs; this family ") +
            (family.swept == Electrode::Vf ? "sweeps" : "steps") + " the filament.";
        return false;
    }
    if (family.curves.size() < 2) {
        strMessage = "The fit needs at least two curves; this family has " +
                     std::to_string(family.curves.size()) + ".";
        return false;
    }
    kind = EffectiveModelKind(family, kind);
    const bool blnTied = TiedAnodeAndScreen(family);
    int intScreenPoints = 0, intWithoutScreen = 0, intClipped = 0;
    std::set<int> curvesWithCurrent;
    for (size_t c = 0; c < family.curves.size(); ++c) {
        const Curve& curve = family.curves[c];
        for (size_t i = 0; i < curve.points.size(); ++i) {
            const CurvePoint& cp = curve.points[i];
            FitPoint point;
            point.intCurve = static_cast<int>(c);
            point.intPoint = static_cast<int>(i);
            point.dblVa = cp.dblVa;
            point.dblVg = cp.dblVg;
            point.dblVs = blnTied ? cp.dblVa : cp.dblVs;
            point.dblIa = blnTied ? cp.dblIa + cp.dblIs : cp.dblIa;
            point.dblIs = kind == TubeModelKind::Pentode && !cp.blnIsClipped ? cp.dblIs : 0.0;
            // A clipped reading is a bound, not a value: the point is left out (its screen
            // reading alone when only that was clipped).
            if (cp.blnIaClipped || (blnTied && cp.blnIsClipped)) {
                ++intClipped;
                continue;
            }
            if (!(point.dblIa > 0.0))
                continue;
            if (kind == TubeModelKind::Pentode && !(point.dblVs > 0.0)) {
                ++intWithoutScreen;
                continue;
            }
            if (options.dblMaxDissipationW > 0.0 &&
                point.dblVa * point.dblIa / 1000.0 > options.dblMaxDissipationW) {
                ++intLeftOut;
                continue;
            }
            if (point.dblIs > 0.0)
                ++intScreenPoints;
            curvesWithCurrent.insert(point.intCurve);
            points.push_back(point);
        }
    }
    if (points.empty()) {
        strMessage = intClipped > 0 ? "Every point with current was clipped at the top of its "
                                      "range."
                     : intWithoutScreen > 0
                         ? "The pentode model needs a screen voltage above zero, and no point "
                           "with current has one; fit the triode model instead."
                     : intLeftOut > 0
                         ? "Every point with current lies beyond the dissipation limit."
                         : "No point of the family has a current above zero.";
        return false;
    }
    if (curvesWithCurrent.size() < 2) {
        strMessage = "The fit needs current on at least two curves; only one curve has any.";
        return false;
    }
    if (points.size() < static_cast<size_t>(MinFitPoints)) {
        strMessage =
            "Too few points with a current above zero to fit: " + std::to_string(points.size()) +
            " (at least " + std::to_string(MinFitPoints) + ").";
        return false;
    }
    if (kind == TubeModelKind::Pentode && intScreenPoints == 0) {
        strMessage = "No screen current was measured, so KG2 cannot be fitted; fit the triode "
                     "model instead.";
        return false;
    }
    strMessage.clear();
    return true;
}

ModelError ModelErrors(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                       const FitOptions& options)
{
    ModelError error;
    for (const Curve& curve : family.curves)
        error.curves.push_back({curve.dblStep, 0, 0.0});
    std::vector<FitPoint> points;
    std::string strMessage;
    if (!CollectFitPoints(family, kind, options, points, error.intLeftOut, strMessage))
        return error;
    kind = EffectiveModelKind(family, kind);
    double dblSum = 0, dblWorst = -1, dblScreenSum = 0, dblMaxIs = 0;
    for (const FitPoint& point : points) {
        const ModelCurrents model =
            KorenCurrents(kind, params, point.dblVa, point.dblVs, point.dblVg);
        const double dblDiff = model.dblIa - point.dblIa;
        dblSum += dblDiff * dblDiff;
        CurveError& curve = error.curves[static_cast<size_t>(point.intCurve)];
        ++curve.intPoints;
        curve.dblRmsMa += dblDiff * dblDiff; // a sum until the end
        error.dblMaxCurrentMa = std::max(error.dblMaxCurrentMa, point.dblIa);
        if (std::fabs(dblDiff) > dblWorst) {
            dblWorst = std::fabs(dblDiff);
            error.worst = point;
            error.dblWorstModelMa = model.dblIa;
        }
        if (kind == TubeModelKind::Pentode && point.dblIs > 0.0) {
            const double dblScreenDiff = model.dblIs - point.dblIs;
            dblScreenSum += dblScreenDiff * dblScreenDiff;
            dblMaxIs = std::max(dblMaxIs, point.dblIs);
            ++error.intScreenPoints;
        }
    }
    error.intPoints = static_cast<int>(points.size());
    error.dblRmsMa = std::sqrt(dblSum / error.intPoints);
    error.dblRmsPercent = 100.0 * error.dblRmsMa / error.dblMaxCurrentMa;
    for (CurveError& curve : error.curves)
        curve.dblRmsMa = curve.intPoints > 0 ? std::sqrt(curve.dblRmsMa / curve.intPoints) : 0.0;
    if (error.intScreenPoints > 0) {
        error.dblScreenRmsMa = std::sqrt(dblScreenSum / error.intScreenPoints);
        error.dblScreenRmsPercent = 100.0 * error.dblScreenRmsMa / dblMaxIs;
    }
    return error;
}

FitResult FitTubeModel(const CurveFamily& family, TubeModelKind kind, const FitOptions& options)
{
    FitResult result;
    std::vector<FitPoint> points;
    int intLeftOut = 0;
    if (!CollectFitPoints(family, kind, options, points, intLeftOut, result.strMessage))
        return result;
    result.blnOk = true;
    result.kind = EffectiveModelKind(family, kind);
    result.blnTriodeConnected = TiedAnodeAndScreen(family);
    const std::vector<double> weights = IaWeights(points, options.blnRelative);
    const bool blnDempwolf = result.kind == TubeModelKind::Dempwolf;
    const int intCurves = static_cast<int>(family.curves.size());
    const std::vector<KorenParams> starts =
        blnDempwolf ? DempwolfStarts(points, intCurves, weights)
                    : StartValues(result.kind, points, intCurves, weights);

    // The solver from each start; the best converged end is the fit.
    IaResiduals functor{result.kind, &points, &weights, {}};
    const DempwolfResiduals dempwolf{&points, &weights};
    bool blnAnyDone = false, blnRanAway = false;
    double dblBestNorm = 0;
    KorenParams fitted;
    for (const KorenParams& start : starts) {
        KorenParams end;
        double dblNorm = 0;
        if (!(blnDempwolf ? SolveDempwolfFrom(dempwolf, start, options.intMaxEvaluations, end,
                                              dblNorm, result.intEvaluations)
                          : SolveFrom(functor, start, options.intMaxEvaluations, end, dblNorm,
                                      result.intEvaluations)))
            continue;
        if (!ParamsSane(end, result.kind)) {
            blnRanAway = true;
            continue;
        }
        if (!blnAnyDone || dblNorm < dblBestNorm) {
            blnAnyDone = true;
            dblBestNorm = dblNorm;
            fitted = end;
            result.start = start;
        }
    }
    if (!blnAnyDone) {
        result.strMessage = blnRanAway ? "The fit did not converge: the parameters ran off to "
                                         "values no tube has."
                                       : "The fit did not converge within " +
                                             std::to_string(options.intMaxEvaluations) +
                                             " model evaluations.";
        if (IsTriodeModel(result.kind) && LooksLikePentode(family, points))
            result.strMessage += " The family looks like a pentode's: fit it as a pentode.";
        return result;
    }
    if (result.kind == TubeModelKind::Pentode) {
        FitScreen(points, options.blnRelative, fitted);
        if (!(fitted.dblKg2 > 0.0 && std::isfinite(fitted.dblKg2))) {
            result.strMessage = "The fit did not converge: the screen current gives no KG2.";
            return result;
        }
    }
    result.blnConverged = true;
    result.params = fitted;
    result.error = ModelErrors(family, result.kind, fitted, options);
    JudgeFit({family, points, weights, options}, result);
    PutUncertainty({family, points, weights, options}, result);
    result.range = {points.front().dblVa, points.front().dblVa, points.front().dblVg,
                    points.front().dblVg, points.front().dblVs, points.front().dblVs};
    for (const FitPoint& point : points) {
        FitRange& r = result.range;
        r.dblVaLow = std::min(r.dblVaLow, point.dblVa);
        r.dblVaHigh = std::max(r.dblVaHigh, point.dblVa);
        r.dblVgLow = std::min(r.dblVgLow, point.dblVg);
        r.dblVgHigh = std::max(r.dblVgHigh, point.dblVg);
        r.dblVsLow = std::min(r.dblVsLow, point.dblVs);
        r.dblVsHigh = std::max(r.dblVsHigh, point.dblVs);
    }
    result.intExcludedPoints = ClippedPointCount(family);
    if (result.intExcludedPoints > 0)
        result.strNotes.push_back(std::to_string(result.intExcludedPoints) +
                                  (result.intExcludedPoints == 1 ? " point" : " points") +
                                  " clipped at the top of the range left out");
    return result;
}

CurveFamily ModelFamily(const CurveFamily& family, TubeModelKind kind, const KorenParams& params,
                        int intSamples)
{
    kind = EffectiveModelKind(family, kind);
    const bool blnTied = TiedAnodeAndScreen(family);
    CurveFamily model;
    model.swept = family.swept;
    model.stepped = family.stepped;
    model.strSource = "model";
    for (const Curve& curve : family.curves) {
        Curve out;
        out.dblStep = curve.dblStep;
        std::vector<CurvePoint> voltages = curve.points;
        if (intSamples >= 2 && curve.points.size() >= 2) {
            const CurvePoint first = curve.points.front(), last = curve.points.back();
            voltages.clear();
            for (int i = 0; i < intSamples; ++i) {
                const double dblT = static_cast<double>(i) / (intSamples - 1);
                CurvePoint p = first;
                p.dblVa = first.dblVa + dblT * (last.dblVa - first.dblVa);
                p.dblVg = first.dblVg + dblT * (last.dblVg - first.dblVg);
                p.dblVs = first.dblVs + dblT * (last.dblVs - first.dblVs);
                p.dblVf = first.dblVf + dblT * (last.dblVf - first.dblVf);
                voltages.push_back(p);
            }
        }
        for (CurvePoint p : voltages) {
            const ModelCurrents currents =
                KorenCurrents(kind, params, p.dblVa, blnTied ? p.dblVa : p.dblVs, p.dblVg);
            p.dblIa = currents.dblIa;
            p.dblIs = currents.dblIs;
            out.points.push_back(p);
        }
        model.curves.push_back(out);
    }
    return model;
}
