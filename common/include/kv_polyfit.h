// Least-squares polynomial fit through the normal equations.
//
// Every vector counts from 0: point i is X[i], Y[i]
// for i = 0..NPoints-1, and row/column k of the matrix is unknown k.
#pragma once

#include <array>
#include <span>
#include <stdexcept>

namespace kv {

// At most 20 terms (degree 19) can be fitted.
inline constexpr int MaxPolyTerms = 20;

using TPolyMatrix = std::array<std::array<double, MaxPolyTerms>, MaxPolyTerms>;
using TPolyVector = std::array<double, MaxPolyTerms>;
// Fitted coefficients: element k multiplies x^k; unused terms are 0.
using TPolyCoefs = TPolyVector;

// The fit's failure when the normal equations cannot be solved; its message
// is shown to the user as it stands.
class FitError : public std::runtime_error {
  public:
    FitError() : std::runtime_error("Can Not Process Fitting") {}
};

// Solves A x = b for the first N unknowns by Gauss elimination with partial
// pivoting (the first strictly larger pivot wins). A and b are overwritten.
// Returns 1.0 when solved, 0.0 when a pivot is below Eps in magnitude or is
// not a number. N outside 1..20 throws std::invalid_argument.
double GaussSolve(int N, TPolyMatrix &A, TPolyVector &b, double Eps, TPolyVector &x);

// P[0] := 1 (even when N < 1), then P[i] := P[i-1] * x for i = 1..N-1.
// std::out_of_range when P is too short.
void PowerTable(int N, std::span<double> P, double x);

// Least-squares fit of y = sum Coefs[k] x^k, k = 0..NTerms-1, through the
// first NPoints points. Throws std::invalid_argument for NTerms outside
// 1..20, NPoints < 1 or X, Y shorter than NPoints, and FitError when the
// equations cannot be solved: fewer distinct x than terms, a pivot below
// 1e-15, or a result that is not finite. The normal equations are summed
// and solved in extended precision.
TPolyCoefs FitPolynomial(int NPoints, int NTerms, std::span<const double> X,
                         std::span<const double> Y);

} // namespace kv
