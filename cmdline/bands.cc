// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/bands.h"

#include <array>

namespace cmdline {
namespace {

// The allocations' edges of the IARU band plans, in kHz.
constexpr std::array<Band, 13> kBands = {{
    {"2200m", {{"135.7", "137.8"}, {"135.7", "137.8"}, {"135.7", "137.8"}}},
    {"630m", {{"472", "479"}, {"472", "479"}, {"472", "479"}}},
    {"160m", {{"1810", "2000"}, {"1800", "2000"}, {"1800", "2000"}}},
    {"80m", {{"3500", "3800"}, {"3500", "4000"}, {"3500", "3900"}}},
    {"60m", {{"5351.5", "5366.5"}, {"5351.5", "5366.5"}, {"5351.5", "5366.5"}}},
    {"40m", {{"7000", "7200"}, {"7000", "7300"}, {"7000", "7200"}}},
    {"30m", {{"10100", "10150"}, {"10100", "10150"}, {"10100", "10150"}}},
    {"20m", {{"14000", "14350"}, {"14000", "14350"}, {"14000", "14350"}}},
    {"17m", {{"18068", "18168"}, {"18068", "18168"}, {"18068", "18168"}}},
    {"15m", {{"21000", "21450"}, {"21000", "21450"}, {"21000", "21450"}}},
    {"12m", {{"24890", "24990"}, {"24890", "24990"}, {"24890", "24990"}}},
    {"10m", {{"28000", "29700"}, {"28000", "29700"}, {"28000", "29700"}}},
    {"6m", {{"50000", "52000"}, {"50000", "54000"}, {"50000", "54000"}}},
}};

// "hf": 160 m to 10 m.
constexpr std::size_t kFirstHf = 2, kLastHf = 11;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

Decimal EdgeKilohertz(const Band& band, int region, int side) {
  // The table's texts are plain decimals, so they always parse.
  return *ParseDecimal(band.edges[region - 1][side]);
}

}  // namespace

std::span<const Band> AllBands() { return kBands; }

std::string_view EdgeName(Edge edge) {
  switch (edge) {
    case Edge::kLow: return "low";
    case Edge::kCentre: return "centre";
    case Edge::kHigh: return "high";
  }
  return "low";
}

std::string KnownBandNames() {
  std::string names;
  for (const Band& b : kBands) {
    if (!names.empty()) names += ' ';
    names += b.name;
  }
  return names + ", hf, all";
}

std::optional<BandPlan> BandPlan::Parse(std::string_view list, int region, std::string* error) {
  BandPlan plan;
  plan.region_ = region;
  auto add = [&](const Band& band) {
    for (const Band* b : plan.bands_) {
      if (b == &band) {
        *error = std::string(band.name) + " is named twice";
        return false;
      }
    }
    plan.bands_.push_back(&band);
    return true;
  };
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = list.find(',', pos);
    const std::string_view name = list.substr(pos, comma == std::string_view::npos ? list.npos : comma - pos);
    if (SameName(name, "all") || SameName(name, "hf")) {
      const bool all = SameName(name, "all");
      for (std::size_t i = all ? 0 : kFirstHf; i <= (all ? kBands.size() - 1 : kLastHf); ++i) {
        if (!add(kBands[i])) return std::nullopt;
      }
    } else {
      const Band* found = nullptr;
      for (const Band& b : kBands) {
        if (SameName(name, b.name)) found = &b;
      }
      if (!found) {
        *error = "unknown band '" + std::string(name) + "'; known: " + KnownBandNames();
        return std::nullopt;
      }
      if (!add(*found)) return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return plan;
}

std::string BandPlan::FrequencyText(std::size_t band, Edge edge) const {
  const Decimal low = EdgeKilohertz(*bands_[band], region_, 0);
  const Decimal high = EdgeKilohertz(*bands_[band], region_, 1);
  Decimal khz = edge == Edge::kLow ? low : high;
  if (edge == Edge::kCentre) khz = *Multiply(*Add(low, high), Decimal{5, -1});
  khz.exponent -= 3;  // to MHz
  return DecimalText(khz);
}

ValueList BandPlan::Frequencies() const {
  ValueList list;
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    for (std::size_t e = 0; e < kRowsPerBand; ++e) list.AddText(FrequencyText(b, static_cast<Edge>(e)));
  }
  return list;
}

}  // namespace cmdline
