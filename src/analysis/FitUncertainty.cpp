/*
 * Estimates how well a fit's points pin down its parameters, working in their logarithms
 * throughout. It differentiates the residuals numerically, inverts the normal matrix of the
 * parameters that were moved, and spreads the result back over the full parameter list. Everything
 * starts as NaN, so each early return reports "not determined" without further work.
 */
#include "FitUncertainty.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

ParamUncertainty
UncertaintyAt(const std::function<std::vector<double>(const std::vector<double>&)>& residuals,
              const std::vector<double>& params, const std::vector<bool>& free)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    ParamUncertainty u;
    u.sigma.assign(params.size(), NaN);
    u.dblCorrelationMax = NaN;
    u.covarianceLog.assign(params.size() * params.size(), NaN);
    std::vector<double> logs;
    for (double dbl : params)
        logs.push_back(std::log(dbl));
    std::vector<int> moved;
    // Held parameters get no column, yet their logarithms still go to residuals unchanged. free
    // must be at least as long as params.
    for (size_t i = 0; i < params.size(); ++i)
        if (free[i] && params[i] > 0.0 && std::isfinite(logs[i]))
            moved.push_back(static_cast<int>(i));
    const std::vector<double> at = residuals(logs);
    const int n = static_cast<int>(at.size()), m = static_cast<int>(moved.size());
    // Without more residuals than moved parameters, the division by n - m below has no meaning.
    if (m == 0 || n <= m)
        return u;
    constexpr double H = 1e-6; // of a logarithm: a relative step of the parameter
    Eigen::MatrixXd jacobian(n, m);
    for (int k = 0; k < m; ++k) {
        std::vector<double> up = logs, down = logs;
        up[static_cast<size_t>(moved[static_cast<size_t>(k)])] += H;
        down[static_cast<size_t>(moved[static_cast<size_t>(k)])] -= H;
        // Both calls must return as many residuals as the one at the optimum, since n indexes them
        // all.
        const std::vector<double> ru = residuals(up), rd = residuals(down);
        for (int i = 0; i < n; ++i)
            jacobian(i, k) = (ru[static_cast<size_t>(i)] - rd[static_cast<size_t>(i)]) / (2 * H);
    }
    double dblSum = 0;
    for (double dbl : at)
        dblSum += dbl * dbl;
    // 40 residuals and 4 moved parameters leave 36 degrees of freedom.
    const double dblS2 = dblSum / (n - m);
    const Eigen::MatrixXd normal = jacobian.transpose() * jacobian;
    Eigen::FullPivLU<Eigen::MatrixXd> lu(normal);
    // A parameter the points do not tell apart from the others leaves J^T J singular.
    lu.setThreshold(1e-12);
    if (!jacobian.allFinite() || !lu.isInvertible())
        return u;
    const Eigen::MatrixXd covariance = dblS2 * lu.inverse();
    // Replaces the NaN so that held parameters add nothing when the matrix is used in a sum.
    std::fill(u.covarianceLog.begin(), u.covarianceLog.end(), 0.0);
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b)
            u.covarianceLog[static_cast<size_t>(moved[static_cast<size_t>(a)]) * params.size() +
                            static_cast<size_t>(moved[static_cast<size_t>(b)])] = covariance(a, b);
    for (int k = 0; k < m; ++k) {
        const size_t i = static_cast<size_t>(moved[static_cast<size_t>(k)]);
        const double dblVar = covariance(k, k);
        // A log variance of 0.0004 is a relative error of 0.02, so a parameter of 1.5 gets 0.03.
        u.sigma[i] = dblVar >= 0.0 ? params[i] * std::sqrt(dblVar) : NaN;
    }
    if (m < 2)
        return u;
    u.dblCorrelationMax = 0;
    for (int a = 0; a < m; ++a)
        for (int b = a + 1; b < m; ++b) {
            const double dblDen = std::sqrt(covariance(a, a) * covariance(b, b));
            const double dblR = dblDen > 0.0 ? std::fabs(covariance(a, b)) / dblDen : NaN;
            if (!std::isfinite(dblR))
                continue;
            // Starting from 0, the >= lets even an uncorrelated first pair set the indices; on a
            // tie the later pair wins.
            if (dblR >= u.dblCorrelationMax) {
                // Rounding can lift the ratio slightly above 1.
                u.dblCorrelationMax = std::min(dblR, 1.0);
                u.intFirst = moved[static_cast<size_t>(a)];
                u.intSecond = moved[static_cast<size_t>(b)];
            }
        }
    return u;
}
