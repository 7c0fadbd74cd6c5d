// SPDX-License-Identifier: GPL-3.0-or-later
// The band plan: every band's three frequencies in each region as the texts
// a user would type, the names the option takes, and the relations the
// summary states.
#include "cmdline/bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cmdline/summary.h"

namespace cmdline {
namespace {

std::vector<std::string> Texts(const ValueList& list) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < list.size(); ++i) texts.push_back(list.Text(i));
  return texts;
}

std::vector<std::string> Names(const BandPlan& plan) {
  std::vector<std::string> names;
  for (std::size_t b = 0; b < plan.size(); ++b) names.emplace_back(plan.band(b).name);
  return names;
}

TEST(BandPlanTest, EveryBandGivesItsLowerEdgeCentreAndUpperEdgeInMegahertzPerRegion) {
  // Edges from the IARU band plans in kHz, turned into MHz by hand; the
  // centre is the mean of the edges.
  using Rows = std::vector<std::string>;
  struct Case {
    const char* band;
    Rows region[3];
  } cases[] = {
      {"2200m", {{"0.1357", "0.13675", "0.1378"}, {"0.1357", "0.13675", "0.1378"}, {"0.1357", "0.13675", "0.1378"}}},
      {"630m", {{"0.472", "0.4755", "0.479"}, {"0.472", "0.4755", "0.479"}, {"0.472", "0.4755", "0.479"}}},
      {"160m", {{"1.81", "1.905", "2"}, {"1.8", "1.9", "2"}, {"1.8", "1.9", "2"}}},
      {"80m", {{"3.5", "3.65", "3.8"}, {"3.5", "3.75", "4"}, {"3.5", "3.7", "3.9"}}},
      {"60m", {{"5.3515", "5.359", "5.3665"}, {"5.3515", "5.359", "5.3665"}, {"5.3515", "5.359", "5.3665"}}},
      {"40m", {{"7", "7.1", "7.2"}, {"7", "7.15", "7.3"}, {"7", "7.1", "7.2"}}},
      {"30m", {{"10.1", "10.125", "10.15"}, {"10.1", "10.125", "10.15"}, {"10.1", "10.125", "10.15"}}},
      {"20m", {{"14", "14.175", "14.35"}, {"14", "14.175", "14.35"}, {"14", "14.175", "14.35"}}},
      {"17m", {{"18.068", "18.118", "18.168"}, {"18.068", "18.118", "18.168"}, {"18.068", "18.118", "18.168"}}},
      {"15m", {{"21", "21.225", "21.45"}, {"21", "21.225", "21.45"}, {"21", "21.225", "21.45"}}},
      {"12m", {{"24.89", "24.94", "24.99"}, {"24.89", "24.94", "24.99"}, {"24.89", "24.94", "24.99"}}},
      {"10m", {{"28", "28.85", "29.7"}, {"28", "28.85", "29.7"}, {"28", "28.85", "29.7"}}},
      {"6m", {{"50", "51", "52"}, {"50", "52", "54"}, {"50", "52", "54"}}},
  };
  ASSERT_EQ(std::size(cases), AllBands().size());
  for (const Case& c : cases) {
    for (int region = 1; region <= 3; ++region) {
      SCOPED_TRACE(std::string(c.band) + " region " + std::to_string(region));
      std::string error;
      const std::optional<BandPlan> plan = BandPlan::Parse(c.band, region, &error);
      ASSERT_TRUE(plan) << error;
      EXPECT_EQ(Texts(plan->Frequencies()), c.region[region - 1]);
      EXPECT_EQ(plan->FrequencyText(0, Edge::kCentre), c.region[region - 1][1]);
    }
  }
}

TEST(BandPlanTest, BandsComeInTheOrderNamedAndTheRowsOfABandTogether) {
  std::string error;
  const std::optional<BandPlan> plan = BandPlan::Parse("20m,40M,160m", 1, &error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(Names(*plan), (std::vector<std::string>{"20m", "40m", "160m"}));
  EXPECT_EQ(Texts(plan->Frequencies()),
            (std::vector<std::string>{"14", "14.175", "14.35", "7", "7.1", "7.2", "1.81", "1.905", "2"}));
  const std::size_t k = 5;  // 7.2 MHz
  EXPECT_EQ(BandPlan::BandOf(k), 1u);
  EXPECT_EQ(BandPlan::EdgeOf(k), Edge::kHigh);
  EXPECT_EQ(EdgeName(BandPlan::EdgeOf(3)), "low");
  EXPECT_EQ(EdgeName(BandPlan::EdgeOf(4)), "centre");
}

TEST(BandPlanTest, HfAndAllStandForTheirBands) {
  std::string error;
  const std::optional<BandPlan> hf = BandPlan::Parse("hf", 2, &error);
  const std::optional<BandPlan> all = BandPlan::Parse("ALL", 2, &error);
  const std::optional<BandPlan> mixed = BandPlan::Parse("6m,hf", 2, &error);
  ASSERT_TRUE(hf && all && mixed) << error;
  EXPECT_EQ(Names(*hf), (std::vector<std::string>{"160m", "80m", "60m", "40m", "30m", "20m", "17m", "15m",
                                                 "12m", "10m"}));
  EXPECT_EQ(Names(*all), (std::vector<std::string>{"2200m", "630m", "160m", "80m", "60m", "40m", "30m", "20m",
                                                  "17m", "15m", "12m", "10m", "6m"}));
  EXPECT_EQ(mixed->size(), 11u);
  EXPECT_EQ(mixed->band(0).name, "6m");
  EXPECT_EQ(all->Frequencies().size(), 39u);
}

TEST(BandPlanTest, UnknownAndRepeatedNamesAreRefused) {
  const std::string known = "known: 2200m 630m 160m 80m 60m 40m 30m 20m 17m 15m 12m 10m 6m, hf, all";
  struct Case {
    const char* list;
    std::string error;
  } cases[] = {
      {"40", "unknown band '40'; " + known},
      {"40m,,20m", "unknown band ''; " + known},
      {"", "unknown band ''; " + known},
      {"4m", "unknown band '4m'; " + known},
      {"40m,40m", "40m is named twice"},
      {"hf,20m", "20m is named twice"},
      {"all,hf", "160m is named twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(BandPlan::Parse(c.list, 2, &error)) << c.list;
    EXPECT_EQ(error, c.error) << c.list;
  }
}

TEST(SwrBandwidthTest, TheMatchedLoopsBandwidthAtAnSwrInUnitsOfFOverQ0) {
  // Where the net reactance equals the resistance (SWR (3 + sqrt 5) / 2) the
  // bandwidth is f / Q0; at half power (SWR 3 + 2 sqrt 2) it is 2 f / Q0.
  EXPECT_DOUBLE_EQ(SwrBandwidthFactor((3 + std::sqrt(5.0)) / 2), 1.0);
  EXPECT_DOUBLE_EQ(SwrBandwidthFactor(3 + 2 * std::sqrt(2.0)), 2.0);
  EXPECT_DOUBLE_EQ(SwrBandwidthFactor(2), 1 / std::sqrt(2.0));
  EXPECT_EQ(SwrBandwidthFactor(1), 0.0);
  // Checked against the reflection itself: a load R + jxR on a line of R
  // has |gamma| = x / sqrt(4 + x^2).
  for (const double s : {1.5, 2.0, 3.0, 10.0}) {
    const double x = SwrBandwidthFactor(s);
    const double gamma = x / std::sqrt(4 + x * x);
    EXPECT_NEAR((1 + gamma) / (1 - gamma), s, 1e-12) << s;
  }
}

TEST(PlainNumberTest, ShortestPlainDecimalsAndFixedDecimals) {
  struct Case {
    double value;
    const char* plain;
    const char* two_decimals;
  } cases[] = {
      {7052, "7052", "7052.00"},
      {0.1, "0.1", "0.10"},
      {2.2980970388562794, "2.2980970388562794", "2.30"},
      {1e-5, "0.00001", "0.00"},
      {-0.0, "0", "0.00"},
      {-0.001, "-0.001", "0.00"},
      {-2.345, "-2.345", "-2.35"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainText(c.value), c.plain);
    EXPECT_EQ(FixedText(c.value, 2), c.two_decimals);
  }
}

}  // namespace
}  // namespace cmdline
