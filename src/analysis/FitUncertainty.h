#pragma once

#include <functional>
#include <string>
#include <vector>

// How well a least-squares fit determines its parameters, from the Jacobian of its weighted
// residuals at the optimum: covariance s^2 (J^T J)^-1 with s^2 the residual sum of squares
// over (points - parameters), the standard error of each parameter and the largest
// correlation between two of them.
//
// The solver moves the parameters' logarithms, so the Jacobian is taken over ln p; the
// standard error of p is then p times that of ln p (to first order).

struct ParamUncertainty {
    // Per parameter, in the parameters' own units; NaN for a parameter held (at a bound of
    // the solver, or not fitted) or not determined by the points (a singular J^T J).
    std::vector<double> sigma;
    // The largest |correlation| between two free parameters, and which two (indices into the
    // parameters); NaN and -1 with fewer than two free parameters or a singular J^T J.
    double dblCorrelationMax = 0;
    int intFirst = -1, intSecond = -1;
    // The covariance of the parameters' logarithms, row after row (size squared entries); 0
    // in the rows and columns of parameters held, all NaN where J^T J is singular.
    std::vector<double> covarianceLog;
};

// residuals(lnp) gives the weighted residuals for the parameters' logarithms. params are the
// fitted values (all above zero), free which of them the fit moved. The Jacobian is a
// central difference over each logarithm.
ParamUncertainty
UncertaintyAt(const std::function<std::vector<double>(const std::vector<double>&)>& residuals,
              const std::vector<double>& params, const std::vector<bool>& free);
