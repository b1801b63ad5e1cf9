#include "kv_polyfit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kv {

namespace {

constexpr double FitEps = 1e-15;

// True when X holds at least `needed` different values (needed <= 20).
bool HasDistinctValues(std::span<const double> X, std::size_t needed) {
    TPolyVector seen{};
    std::size_t count = 0;
    for (double x : X) {
        if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(count), x) ==
            seen.begin() + static_cast<std::ptrdiff_t>(count)) {
            seen[count++] = x;
            if (count == needed) return true;
        }
    }
    return false;
}

// Gauss elimination for any real type: the public routine works on doubles,
// the fit on extended reals.
template <class Real>
double Solve(int N, std::array<std::array<Real, MaxPolyTerms>, MaxPolyTerms> &A,
             std::array<Real, MaxPolyTerms> &b, double Eps, std::array<Real, MaxPolyTerms> &x) {
    if (N < 1 || N > MaxPolyTerms)
        throw std::invalid_argument("GaussSolve: " + std::to_string(N) +
                                    " unknowns, expected 1..20");
    const auto n = static_cast<std::size_t>(N);
    // Fails for a small pivot and for NaN alike.
    const auto tooSmall = [Eps](Real pivot) { return !(std::fabs(pivot) >= Eps); };
    for (std::size_t k = 0; k + 1 < n; ++k) {
        std::size_t p = k;
        Real m = std::fabs(A[k][k]);
        for (std::size_t i = k + 1; i < n; ++i) {
            if (std::fabs(A[i][k]) > m) {
                p = i;
                m = std::fabs(A[i][k]);
            }
        }
        if (p != k) {
            // Columns left of k are not needed any more.
            for (std::size_t j = k; j < n; ++j) std::swap(A[k][j], A[p][j]);
            std::swap(b[k], b[p]);
        }
        if (tooSmall(A[k][k])) return 0.0;
        for (std::size_t i = k + 1; i < n; ++i) {
            const Real f = A[i][k] / A[k][k];
            for (std::size_t j = k + 1; j < n; ++j) A[i][j] -= f * A[k][j];
            b[i] -= f * b[k];
        }
    }
    if (tooSmall(A[n - 1][n - 1])) return 0.0;
    for (std::size_t i = n; i-- > 0;) {
        Real s = b[i];
        for (std::size_t j = i + 1; j < n; ++j) s -= A[i][j] * x[j];
        x[i] = s / A[i][i];
    }
    return 1.0;
}

} // namespace

double GaussSolve(int N, TPolyMatrix &A, TPolyVector &b, double Eps, TPolyVector &x) {
    return Solve(N, A, b, Eps, x);
}

void PowerTable(int N, std::span<double> P, double x) {
    const std::size_t n = N < 1 ? 1 : static_cast<std::size_t>(N);
    if (P.size() < n)
        throw std::out_of_range("PowerTable: " + std::to_string(N) + " powers, room for " +
                                std::to_string(P.size()));
    P[0] = 1;
    for (std::size_t i = 1; i < n; ++i) P[i] = P[i - 1] * x;
}

TPolyCoefs FitPolynomial(int NPoints, int NTerms, std::span<const double> X,
                         std::span<const double> Y) {
    if (NTerms < 1 || NTerms > MaxPolyTerms)
        throw std::invalid_argument("FitPolynomial: " + std::to_string(NTerms) +
                                    " terms, expected 1..20");
    if (NPoints < 1)
        throw std::invalid_argument("FitPolynomial: " + std::to_string(NPoints) +
                                    " points, expected at least 1");
    const auto points = static_cast<std::size_t>(NPoints);
    if (X.size() < points || Y.size() < points)
        throw std::invalid_argument("FitPolynomial: " + std::to_string(NPoints) +
                                    " points but only " +
                                    std::to_string(std::min(X.size(), Y.size())) + " given");
    const auto terms = static_cast<std::size_t>(NTerms);
    // Such equations are singular, but rounding can leave every pivot just
    // above the tolerance and turn out huge coefficients instead of failing.
    if (!HasDistinctValues(X.first(points), terms)) throw FitError();

    // Power vectors: w[t * points + i] = X[i]^t.
    std::vector<double> w(terms * points);
    TPolyVector s{};
    for (std::size_t i = 0; i < points; ++i) {
        PowerTable(NTerms, s, X[i]);
        for (std::size_t t = 0; t < terms; ++t) w[t * points + i] = s[t];
    }

    // Normal equations, each sum in ascending point order. The matrix is
    // symmetric and both halves sum the same products, so one half is copied.
    std::array<std::array<long double, MaxPolyTerms>, MaxPolyTerms> M{};
    std::array<long double, MaxPolyTerms> v{};
    for (std::size_t r = 0; r < terms; ++r) {
        const double *wr = &w[r * points];
        for (std::size_t c = 0; c <= r; ++c) {
            const double *wc = &w[c * points];
            long double sum = 0;
            for (std::size_t i = 0; i < points; ++i) sum += static_cast<long double>(wc[i]) * wr[i];
            M[r][c] = M[c][r] = sum;
        }
        long double sum = 0;
        for (std::size_t i = 0; i < points; ++i) sum += static_cast<long double>(wr[i]) * Y[i];
        v[r] = sum;
    }

    std::array<long double, MaxPolyTerms> solution{};
    if (Solve(NTerms, M, v, FitEps, solution) == 0.0) throw FitError();
    TPolyCoefs coefs{};
    for (std::size_t k = 0; k < terms; ++k) {
        coefs[k] = static_cast<double>(solution[k]);
        if (!std::isfinite(coefs[k])) throw FitError();
    }
    return coefs;
}

} // namespace kv
