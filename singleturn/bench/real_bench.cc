// SPDX-License-Identifier: GPL-3.0-or-later
// The real's operations and its fixed-decimal writing against the same work
// on double and snprintf, in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "singleturn/real.h"
#include "singleturn/real_text.h"

namespace singleturn {
namespace {

constexpr int kOperands = 256;

// Positive operands between 0.001 and 1000, the same values for both types.
struct Operands {
  std::array<double, kOperands> a, b;
  std::array<Real, kOperands> ra, rb;
  Operands() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> exponent(-3, 3);
    for (int i = 0; i < kOperands; ++i) {
      ra[i] = Real::FromDouble(std::pow(10.0, exponent(random)));
      rb[i] = Real::FromDouble(std::pow(10.0, exponent(random)));
      a[i] = ra[i].ToDouble();
      b[i] = rb[i].ToDouble();
    }
  }
};
const Operands& Data() {
  static const Operands data;
  return data;
}

template <typename Op>
void RunReal(benchmark::State& state, Op op) {
  const Operands& d = Data();
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(d.ra[i], d.rb[i]));
    i = (i + 1) % kOperands;
  }
}

template <typename Op>
void RunDouble(benchmark::State& state, Op op) {
  const Operands& d = Data();
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(d.a[i], d.b[i]));
    i = (i + 1) % kOperands;
  }
}

void BM_RealAdd(benchmark::State& s) { RunReal(s, [](Real x, Real y) { return x + y; }); }
void BM_DoubleAdd(benchmark::State& s) { RunDouble(s, [](double x, double y) { return x + y; }); }
void BM_RealSubtract(benchmark::State& s) { RunReal(s, [](Real x, Real y) { return x - y; }); }
void BM_DoubleSubtract(benchmark::State& s) { RunDouble(s, [](double x, double y) { return x - y; }); }
void BM_RealMultiply(benchmark::State& s) { RunReal(s, [](Real x, Real y) { return x * y; }); }
void BM_DoubleMultiply(benchmark::State& s) { RunDouble(s, [](double x, double y) { return x * y; }); }
void BM_RealDivide(benchmark::State& s) { RunReal(s, [](Real x, Real y) { return x / y; }); }
void BM_DoubleDivide(benchmark::State& s) { RunDouble(s, [](double x, double y) { return x / y; }); }
void BM_RealSqrt(benchmark::State& s) { RunReal(s, [](Real x, Real) { return Sqrt(x); }); }
void BM_DoubleSqrt(benchmark::State& s) { RunDouble(s, [](double x, double) { return std::sqrt(x); }); }

BENCHMARK(BM_RealAdd);
BENCHMARK(BM_DoubleAdd);
BENCHMARK(BM_RealSubtract);
BENCHMARK(BM_DoubleSubtract);
BENCHMARK(BM_RealMultiply);
BENCHMARK(BM_DoubleMultiply);
BENCHMARK(BM_RealDivide);
BENCHMARK(BM_DoubleDivide);
BENCHMARK(BM_RealSqrt);
BENCHMARK(BM_DoubleSqrt);

// A typical result in a field of 11 with 1 decimal, as the results panel
// writes "Tuning capacitor setting".
void BM_RealToTextPadded(benchmark::State& state) {
  const Real value = 238.803012336_r;
  for (auto _ : state) {
    std::string text = PadToWidth(RealToText(value, 1), 11);
    benchmark::DoNotOptimize(text.data());
  }
}
void BM_SnprintfFixed(benchmark::State& state) {
  const double value = (238.803012336_r).ToDouble();
  for (auto _ : state) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", 11, 1, value);
    std::string text(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(text.data());
  }
}
// A small value with 4 decimals ("Ground proximity losses"): more digits to
// form from a longer exact expansion.
void BM_RealToTextPaddedSmall(benchmark::State& state) {
  const Real value = 0.00861936737958_r;
  for (auto _ : state) {
    std::string text = PadToWidth(RealToText(value, 4), 11);
    benchmark::DoNotOptimize(text.data());
  }
}
void BM_SnprintfFixedSmall(benchmark::State& state) {
  const double value = (0.00861936737958_r).ToDouble();
  for (auto _ : state) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", 11, 4, value);
    std::string text(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_RealToTextPadded);
BENCHMARK(BM_SnprintfFixed);
BENCHMARK(BM_RealToTextPaddedSmall);
BENCHMARK(BM_SnprintfFixedSmall);

}  // namespace
}  // namespace singleturn
