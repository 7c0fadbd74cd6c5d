// SPDX-License-Identifier: GPL-3.0-or-later
// One whole evaluation of the loop model in the real, against the same 32
// formulas in plain double, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>

#include "singleturn/loop_model.h"

namespace singleturn {
namespace {

struct DoubleResults {
  double E, L, Ct, Rc, Rg, Rr, n, Q, B, I, V, eta, Ldb, Dc;
};

// The same steps, operations and grouping, in double.
DoubleResults EvaluateInDouble(double P, double d, double H, double F, double W, int N, double K) {
  const double pi = 3.14159265359, two_pi = 6.28318530718;
  DoubleResults r;
  const double Kr = K / 2.853;
  const double lambda = 300 / F;
  double E = P / lambda;
  if (E == 0.5) E = 0.499;
  if (E == 1) E = 0.999;
  r.E = E;
  const double theta = two_pi * E;
  const double G = std::log((4000 * P) / d) - K;
  r.L = (0.2 * P) * G;
  const double Z0 = 60 * G;
  const double X = ((2 * Z0) * std::sin(theta / 2)) / std::cos(theta / 2);
  r.Ct = (159154.943091895 / F) / X;
  r.Rc = ((std::sqrt(F) * P) / 12) / d;
  const double A = ((((P * P) / 4) / N) / std::sin(pi / N)) * std::cos(pi / N);
  const double delta = (5 / std::sqrt(F)) + 0.5;
  const auto asinh = [](double u) { return std::log(std::sqrt(u * u + 1) + u); };
  const double u1 = (P / 4) / ((2 * H) + delta);
  const double M1 = (P / 20) * asinh(u1);
  const double u2 = (P / 4) / ((((P / 4) + H) * 2) + delta);
  const double M2 = (P / 20) * asinh(u2);
  const double Xm = (two_pi * F) * (M1 - M2);
  const double Rs = ((25 * P) / delta) / (((P / 8) + H) + (2 * delta));
  const double Rgc = (((Rs * Xm) * Xm) / ((Rs * Rs) + (Xm * Xm))) * Kr;
  const double h = ((H + delta) * 12) / lambda;
  r.Rg = Rgc / (std::exp(3 * std::log(h)) + 1);
  r.Rr = ((((((3.1171 * A) * A) * F) * F) * F) * F) / 810000;
  const double Rt = (r.Rr + r.Rc) + r.Rg;
  r.n = std::sqrt(50 / Rt);
  r.Q = ((two_pi * F) * r.L) / Rt;
  r.B = (1000 * F) / r.Q;
  r.I = std::sqrt(W / Rt);
  r.V = ((2.8284 * r.I) * Z0) * std::sin(theta / 2);
  r.eta = r.Rr / Rt;
  r.Ldb = std::log(1 / r.eta) * 4.343;
  const double Lc = ((std::sqrt(50 * Rt) / 2) / pi) / F;
  r.Dc = (P / pi) * std::exp(std::log(Lc / r.L) * 0.4);
  return r;
}

void BM_EvaluateReal(benchmark::State& state) {
  const LoopInputs inputs{3_r, 22_r, 1_r, 7.1_r, 100_r};
  const Shape& shape = *FindShape('S');
  LoopModel model;
  for (auto _ : state) {
    model.Evaluate(inputs, shape);
    benchmark::DoNotOptimize(model.Dc);
  }
}

void BM_EvaluateDouble(benchmark::State& state) {
  double P = 3, d = 22, H = 1, F = 7.1, W = 100, K = 2.853;
  int N = 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(P);  // keep the inputs opaque to the optimiser
    benchmark::DoNotOptimize(F);
    DoubleResults r = EvaluateInDouble(P, d, H, F, W, N, K);
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_EvaluateReal);
BENCHMARK(BM_EvaluateDouble);

}  // namespace
}  // namespace singleturn
