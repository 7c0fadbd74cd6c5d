// SPDX-License-Identifier: GPL-3.0-or-later
// Every program's sweep on one thread and on four: the same bytes on
// standard output and error and the same exit code, in each output form,
// with a band plan (whose lines rate the loop without its added losses),
// with fault rows, and for magloop over a ground, where a row costs
// milliseconds and the threads finish out of order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline/run.h"
#include "cmdline/tests/run_capture.h"
#include "magloop/loop_row.h"
#include "multiturn/loop_row.h"
#include "singleturn/loop_row.h"

namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;

std::unique_ptr<cmdline::Program> Make(const std::string& name) {
  if (name == "coilcalc") return std::make_unique<multiturn::CoilcalcProgram>();
  if (name == "hoopeff") return std::make_unique<singleturn::HoopeffProgram>();
  return std::make_unique<magloop::MagloopProgram>();
}

TEST(SweepJobsTest, TheSameBytesWhateverTheThreads) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::size_t min_lines;  // so that the rows are many more than the threads
  } cases[] = {
      {"coilcalc", {"-f", "1:30:0.05", "-d", "20", "-n", "1:4:1", "-D", "1m,2m", "--format", "csv"}, 4000},
      // 1 kHz is a fault row: exit 1 either way.
      {"coilcalc", {"-f", "0.001,3.5:7.5:0.01", "-d", "12,20", "-n", "2", "-D", "1m", "--capacitor-q", "1500"}, 400},
      {"hoopeff", {"-s", "circle,square", "-P", "2:4:0.5", "-d", "20,30", "-H", "1,2", "-f", "3.5:30:0.5"}, 2000},
      {"hoopeff", {"--bands", "hf", "-s", "c", "-P", "3", "-d", "22", "-H", "2", "--capacitor-q", "1000"}, 40},
      {"magloop", {"--shape", "circle,square", "-P", "2,3", "-d", "22", "-n", "1,2", "-f", "3.5:30:0.5",
                   "--capacitor-rating", "5kV", "--format", "json"}, 400},
      {"magloop", {"-P", "3", "-d", "22mm", "--height", "0.5:10:0.5", "--ground", "average,wet", "-f", "7.1,14.2",
                   "--format", "csv"}, 80},
  };
  for (const Case& c : cases) {
    std::string name = c.program;
    for (const std::string& a : c.args) name += " " + a;
    std::unique_ptr<cmdline::Program> once = Make(c.program);
    const Captured plain = Capture(*once, c.args);
    ASSERT_NE(plain.code, cmdline::kExitUsage) << name << "\n" << plain.err;
    EXPECT_GE(static_cast<std::size_t>(std::count(plain.out.begin(), plain.out.end(), '\n')), c.min_lines) << name;
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--jobs", jobs});
      std::unique_ptr<cmdline::Program> program = Make(c.program);
      const Captured got = Capture(*program, args);
      EXPECT_EQ(got.code, plain.code) << name << " --jobs " << jobs;
      EXPECT_EQ(got.err, plain.err) << name << " --jobs " << jobs;
      EXPECT_TRUE(got.out == plain.out) << name << " --jobs " << jobs << ": the output differs";
    }
  }
}

}  // namespace
