// SPDX-License-Identifier: GPL-3.0-or-later
// The amateur bands a loop is usually built for, with their edges in each
// of the three IARU regions, and the rows a band plan asks for: the lower
// edge, the centre and the upper edge of every chosen band.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/decimal.h"
#include "cmdline/values.h"

namespace cmdline {

// One band of the plan: its name and its edges in kHz, per region.
struct Band {
  std::string_view name;         // "40m"
  std::string_view edges[3][2];  // kHz, [region - 1][low, high], as decimal texts
};

// Every band, longest wavelength first.
std::span<const Band> AllBands();

// The three rows of a band, in this order.
enum class Edge { kLow, kCentre, kHigh };
inline constexpr std::size_t kRowsPerBand = 3;

// "low", "centre", "high".
std::string_view EdgeName(Edge edge);

// The regions a band plan can follow.
inline constexpr int kFirstRegion = 1, kLastRegion = 3, kDefaultRegion = 2;

// The chosen bands in the chosen region.
class BandPlan {
 public:
  // Reads a comma list of band names (any case), where "hf" stands for
  // 160 m to 10 m and "all" for every band. nullopt with the reason when a
  // name is unknown (the reason lists the known ones) or a band is named
  // twice.
  static std::optional<BandPlan> Parse(std::string_view list, int region, std::string* error);

  int region() const { return region_; }
  std::size_t size() const { return bands_.size(); }
  const Band& band(std::size_t i) const { return *bands_[i]; }

  // A band's edge in MHz, as the decimal text a user would type: "7",
  // "7.15", "7.3"; the centre is the mean of the two edges.
  std::string FrequencyText(std::size_t band, Edge edge) const;

  // Every row's frequency, three per band in band order: the values the
  // frequency input takes.
  ValueList Frequencies() const;

  // The band and edge of the k-th frequency of Frequencies().
  static std::size_t BandOf(std::size_t k) { return k / kRowsPerBand; }
  static Edge EdgeOf(std::size_t k) { return static_cast<Edge>(k % kRowsPerBand); }

 private:
  int region_ = kDefaultRegion;
  std::vector<const Band*> bands_;
};

// The names the band option takes, for messages and help:
// "2200m 630m ... 6m, hf, all".
std::string KnownBandNames();

}  // namespace cmdline
