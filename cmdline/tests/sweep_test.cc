// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep on several threads, on a program of the tests' own that counts
// its evaluations: rows written in order, a bounded number of them in
// flight, a worker's failure and a closed output ending the run cleanly,
// and a program without workers kept on the caller's thread.
#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline/run.h"
#include "cmdline/sweep.h"
#include "cmdline/writer.h"

namespace cmdline {
namespace {

constexpr InputOption kInputs[] = {
    {{"a", "A", "a", "", 6}, {"a", 0, "N", "outer"}, ""},
    {{"b", "B", "b", "", 6}, {"b", 0, "N", "inner"}, ""},
};
constexpr Column kResults[] = {{"n", "Row", "n", "", 8, true}};
constexpr std::size_t kOrder[] = {0, 1};

// What the workers of one run share: how many rows were evaluated, on
// which threads, and the row whose evaluation throws (-1: none).
struct Counters {
  std::atomic<long long> evaluated{0};
  std::atomic<bool> off_caller{false};
  std::thread::id caller = std::this_thread::get_id();
  long long throw_at = -1;
};

// Row n of inputs a, b (each 1 up) is (a - 1) * `width` + (b - 1).
class CountingProgram : public Program {
 public:
  CountingProgram(Counters& counters, long long width, bool workers)
      : counters_(counters), width_(width), workers_(workers) {}
  std::string_view Name() const override { return "counting"; }
  std::string_view Summary() const override { return "A program of the tests.\n"; }
  std::string_view Examples() const override { return ""; }
  std::span<const InputOption> Inputs() const override { return kInputs; }
  std::span<const Column> Results() const override { return kResults; }
  std::span<const std::size_t> Order() const override { return kOrder; }
  StandardColumns Standard() const override { return {}; }
  std::optional<std::string> Check(std::size_t, std::string&) const override { return std::nullopt; }
  void Evaluate(std::span<const std::string* const> texts, Row& row) override {
    row.Reset(2, 1);
    const long long n = (std::stoll(*texts[0]) - 1) * width_ + std::stoll(*texts[1]) - 1;
    if (n == counters_.throw_at) throw std::runtime_error("row " + std::to_string(n));
    if (std::this_thread::get_id() != counters_.caller) counters_.off_caller = true;
    row.results[0] = {true, std::to_string(n), std::to_string(n), static_cast<double>(n)};
    ++counters_.evaluated;
  }
  std::unique_ptr<Program> Worker() const override {
    return workers_ ? std::make_unique<CountingProgram>(*this) : nullptr;
  }

 private:
  Counters& counters_;
  long long width_;
  bool workers_;
};

// Keeps what the rows say, and the most rows evaluated ahead of the one it
// is given; throws OutputFailed at row `fail_at` (-1: never).
class CheckingWriter : public Writer {
 public:
  CheckingWriter(const Counters& counters, long long fail_at, int error)
      : counters_(counters), fail_at_(fail_at), error_(error) {}
  void Begin(const Layout&) override {}
  void WriteRow(const Row& row) override {
    if (written_ == fail_at_) throw OutputFailed{error_};
    if (row.results[0].value != std::to_string(written_)) out_of_order_ = true;
    ahead_ = std::max(ahead_, counters_.evaluated.load() - written_);
    ++written_;
  }
  void End() override { ended_ = true; }

  long long written_ = 0, ahead_ = 0;
  bool out_of_order_ = false, ended_ = false;

 private:
  const Counters& counters_;
  long long fail_at_;
  int error_;
};

std::vector<ValueList> Lists(long long a, long long b) {
  std::string why;
  return {*ExpandValues("1:" + std::to_string(a) + ":1", Unit::kNone, a, &why),
          *ExpandValues("1:" + std::to_string(b) + ":1", Unit::kNone, b, &why)};
}

TEST(SweepJobsTest, RowsComeInOrderWithFewInFlight) {
  // 200,000 rows, each evaluated about as fast as it is written: a sweep
  // that held its rows would let the threads run far ahead of the writer;
  // a bounded window keeps within a few thousand rows.
  constexpr long long kA = 400, kB = 500;
  for (int jobs : {1, 2, 4, 16}) {
    Counters counters;
    CountingProgram program(counters, kB, true);
    CheckingWriter writer(counters, -1, 0);
    long long rows = 0;
    EXPECT_EQ(Sweep(program, Lists(kA, kB), &writer, {}, nullptr, nullptr, &rows, jobs), kExitOk);
    EXPECT_EQ(rows, kA * kB) << jobs;
    EXPECT_EQ(writer.written_, kA * kB) << jobs;
    EXPECT_FALSE(writer.out_of_order_) << jobs;
    EXPECT_TRUE(writer.ended_) << jobs;
    EXPECT_LT(writer.ahead_, kA * kB / 50) << jobs;
    EXPECT_EQ(counters.off_caller.load(), jobs > 1) << jobs;
  }
}

TEST(SweepJobsTest, AProgramWithoutWorkersStaysOnOneThread) {
  Counters counters;
  CountingProgram program(counters, 50, false);
  CheckingWriter writer(counters, -1, 0);
  EXPECT_EQ(Sweep(program, Lists(40, 50), &writer, {}, nullptr, nullptr, nullptr, 8), kExitOk);
  EXPECT_EQ(writer.written_, 2000);
  EXPECT_FALSE(writer.out_of_order_);
  EXPECT_FALSE(counters.off_caller.load());
}

TEST(SweepJobsTest, AFailureEndsTheRunAfterTheRowsBeforeIt) {
  for (int jobs : {1, 4}) {
    // An evaluation that throws: every row before it written, then the
    // exception on the caller's thread, the workers stopped.
    {
      Counters counters;
      counters.throw_at = 12345;
      CountingProgram program(counters, 500, true);
      CheckingWriter writer(counters, -1, 0);
      EXPECT_THROW(Sweep(program, Lists(400, 500), &writer, {}, nullptr, nullptr, nullptr, jobs),
                   std::runtime_error);
      EXPECT_EQ(writer.written_, 12345) << jobs;
      EXPECT_FALSE(writer.out_of_order_) << jobs;
    }
    // A reader that closed the output ends the sweep quietly; any other
    // failed write goes up.
    for (int error : {EPIPE, ENOSPC}) {
      Counters counters;
      CountingProgram program(counters, 500, true);
      CheckingWriter writer(counters, 777, error);
      if (error == EPIPE) {
        EXPECT_EQ(Sweep(program, Lists(400, 500), &writer, {}, nullptr, nullptr, nullptr, jobs), kExitOk);
      } else {
        EXPECT_THROW(Sweep(program, Lists(400, 500), &writer, {}, nullptr, nullptr, nullptr, jobs), OutputFailed);
      }
      EXPECT_EQ(writer.written_, 777) << jobs;
      EXPECT_LT(counters.evaluated.load(), 400 * 500 / 100) << jobs;
    }
  }
}

}  // namespace
}  // namespace cmdline
