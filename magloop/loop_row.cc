// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/loop_row.h"

#include <array>
#include <charconv>
#include <cmath>

#include "cmdline/man.h"
#include "cmdline/summary.h"
#include "cmdline/tuning.h"
#include "magloop/constants.h"
#include "magloop/materials.h"
#include "magloop/nec.h"
#include "magloop/pattern.h"

namespace magloop {
namespace {

using cmdline::Column;
using cmdline::InputOption;
using cmdline::OptionRule;
using cmdline::Unit;
using Kind = cmdline::OptionRule::Kind;

constexpr OptionRule kShapeRules[] = {
    {Kind::kExcludes, "polygon", "--shape and --polygon: give one of them"},
};
constexpr OptionRule kDiameterRules[] = {
    {Kind::kExcludes, "side-length perimeter", "give the loop's size once: --diameter, --side-length or --perimeter"},
};
constexpr OptionRule kSideRules[] = {
    {Kind::kExcludes, "perimeter", "give the loop's size once: --diameter, --side-length or --perimeter"},
};
constexpr OptionRule kStripRules[] = {
    {Kind::kExcludes, "conductor", "--strip is the conductor: give it or --conductor, not both"},
};
constexpr cmdline::ValueBound kTurnsBound = {cmdline::ValueBound::Kind::kAbove, 0,
                                             "the number of turns must be above 0"};
constexpr OptionRule kMaterialRules[] = {
    {Kind::kExcludes, "conductor-conductivity", "--material and --conductor-conductivity: give one of them"},
};

constexpr OptionRule kPermittivityRules[] = {
    {Kind::kNeeds, "soil-conductivity", "--permittivity needs --soil-conductivity"},
    {Kind::kExcludes, "ground", "--ground and --permittivity: give one of them"},
};
constexpr OptionRule kSoilConductivityRules[] = {
    {Kind::kNeeds, "permittivity", "--soil-conductivity needs --permittivity"},
};

constexpr std::array<InputOption, kInputCount> kInputs = {{
    {{"shape", "Shape of loop", "shape", "", 8},
     {"shape", 0, "WORD", "circle|triangle|square|hexagon|octagon", {},
      R"roff(\fIshape\fR)roff",
      R"roff(.BR circle " (the default), " triangle ,
.BR square ,
.B hexagon
or
.BR octagon .)roff",
      Unit::kNone, {}, kShapeRules},
     "circle", true},
    {{"sides", "Sides of polygon", "sides", "", 5},
     {"polygon", 0, "N", "a regular polygon of N sides, 3 or more, instead of --shape", {},
      R"roff(\fIN\fR)roff", R"roff(A regular polygon of \fIN\fR sides (3 or more) instead of a named shape.)roff",
      Unit::kNone},
     kNotGiven},
    {{"diameter_m", "Diameter of loop", "diam", "m", 6},
     {"diameter", 0, "VALUE", "diameter of a circular loop, m", {}, R"roff(\fIm\fR)roff",
      R"roff(Diameter of a circular loop (to the conductor's axis) in metres.)roff", Unit::kMetre, cmdline::kSizeBound, kDiameterRules},
     kNotGiven},
    {{"side_length_m", "Side of polygon", "side", "m", 6},
     {"side-length", 0, "VALUE", "side of a polygon, m", {}, R"roff(\fIm\fR)roff",
      R"roff(Side of a polygon (along the conductor's axis) in metres.)roff", Unit::kMetre, cmdline::kSizeBound, kSideRules},
     kNotGiven},
    {{"perimeter_m", "Perimeter of loop", "perim", "m", 6},
     {"perimeter", 'P', "VALUE", "perimeter of the loop (any shape), m", {}, R"roff(\fIm\fR)roff",
      R"roff(Perimeter of the loop along the conductor's axis in metres, for any shape.
One of \fB\-\-diameter\fR, \fB\-\-side\-length\fR and \fB\-\-perimeter\fR gives the size.)roff",
      Unit::kMetre, cmdline::kSizeBound},
     kNotGiven},
    {{"conductor_mm", "Diameter of conductor", "cond", "mm", 6},
     {"conductor", 'd', "VALUE", "diameter of the round conductor, mm, or a gauge: 10awg, 14swg", {},
      R"roff(\fImm\fR)roff",
      R"roff(Outer diameter of the round conductor in mm, or a wire gauge from 0000 to
40: \fB10awg\fR (American Wire Gauge, ASTM B258) or \fB14swg\fR (British
Standard Wire Gauge, BS 3737).
With \fB\-\-wall\fR it is a tube's outer diameter; \fB\-\-strip\fR takes its place.)roff",
      Unit::kConductorMillimetre, cmdline::kSizeBound},
     kNotGiven},
    {{"material", "Material", "matl", "", 9},
     {"material", 'm', "WORD", "copper|aluminium|aluminum|brass|silver", {},
      R"roff(\fIname\fR)roff",
      R"roff(The conductor's metal, its conductivity at 20 C:
.B copper
5.80e7 S/m (IEC 60028, annealed),
.BR aluminium " or " aluminum
3.77e7 S/m (CRC Handbook, pure),
.B brass
1.59e7 S/m (C26000, Copper Development Association),
.B silver
6.30e7 S/m (CRC Handbook).
Iron, steel and other magnetic metals are refused: their loss needs a
permeability model this program does not have.)roff",
      Unit::kNone, {}, kMaterialRules},
     "copper", true},
    {{"conductivity_s_per_m", "Conductivity", "sigma", "S/m", 9},
     {"conductor-conductivity", 0, "S/M", "the conductor's conductivity, S/m, instead of --material", {},
      R"roff(\fIS/m\fR)roff", R"roff(The conductor's conductivity in S/m, above 0, instead of a material.)roff",
      Unit::kNone},
     kNotGiven},
    {{"gap_mm", "Capacitor's gap", "gap", "mm", 6},
     {"gap", 0, "VALUE", "the capacitor's gap, mm (default 8 conductor radii)",
      {}, R"roff(\fImm\fR)roff",
      R"roff(The length of the gap the capacitor bridges, along the conductor, in mm.
The default is 4 conductor diameters (8 radii), the shortest segment
NEC\-2's thin\-wire kernel takes.)roff",
      Unit::kMillimetre, cmdline::kSizeBound},
     kNotGiven},
    {{"capacitor_at", "Capacitor at", "cap", "", 6},
     {"capacitor-at", 0, "WORD", "top|bottom|side", {}, R"roff(\fIplace\fR)roff",
      R"roff(Where the capacitor sits:
.BR top " (the default), " bottom " or " side .
In free space the three are the same loop turned; the NEC\-2 deck puts the
source there.)roff",
      Unit::kNone},
     "top", true},
    {{"turns", "Number of turns", "turns", "", 5},
     {"turns", 'n', "N", "number of turns, 1 to 8, wound side by side (default 1)", {},
      R"roff(\fIN\fR)roff",
      R"roff(Turns wound side by side along the loop's axis, 1 to 8; the default is 1.
They are joined by a short lead, as the NEC\-2 deck draws it.)roff",
      Unit::kNone, kTurnsBound},
     "1"},
    {{"pitch_mm", "Pitch of the turns", "pitch", "mm", 6},
     {"pitch", 0, "VALUE", "centre-to-centre spacing of the turns, mm\n"
                           "                          (default 2 conductor diameters)",
      {}, R"roff(\fImm\fR)roff",
      R"roff(The turns' spacing centre to centre, in mm; the default is 2 conductor
diameters (2 widths of a strip), which the rows then give as the pitch.
Below 1.05 diameters it is refused: the proximity effect climbs steeply
toward contact.)roff",
      Unit::kMillimetre, cmdline::kSizeBound},
     kNotGiven},
    {{"wall_mm", "Wall of the tube", "wall", "mm", 5},
     {"wall", 0, "VALUE", "a tube's wall, mm; --conductor is its outer diameter", {},
      R"roff(\fImm\fR)roff",
      R"roff(The conductor is a tube with this wall, in mm, below its outer radius;
a wall thinner than a few skin depths has more loss than a solid conductor.
A wire gauge is solid wire: a wall with one is refused.)roff",
      Unit::kMillimetre, cmdline::kSizeBound},
     kNotGiven},
    {{"strip_mm", "Flat strip", "strip", "mm", 7},
     {"strip", 0, "WxT", "a flat strip W wide (along the axis) and T thick,\n"
                         "                          mm, instead of --conductor", {},
      R"roff(\fIW\fRx\fIT\fR)roff",
      R"roff(A flat strip in place of the round conductor: \fIW\fR wide along the
loop's axis and \fIT\fR thick, in mm (\fB20x2\fR); no thicker than wide.
A strip under two skin depths thick at a row's frequency is a verdict.)roff",
      Unit::kNone, {}, kStripRules},
     kNotGiven, true},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 8},
     {"frequency", 'f', "VALUE", "operating frequency, MHz", {}, R"roff(\fIMHz\fR)roff",
      R"roff(Frequency of operation in MHz.)roff", Unit::kMegahertz, cmdline::kFrequencyBound},
     ""},
    {{"power_w", "Power", "power", "W", 6},
     {"power", 'p', "VALUE", "power into the matched loop, W", {}, R"roff(\fIW\fR)roff",
      R"roff(Power into the matched loop in W; the default is 100. It changes only
the current and the voltage.)roff",
      Unit::kWatt, cmdline::kPowerBound},
     "100"},
    {{"solver", "Solver", "solver", "", 6},
     {"solver", 0, "WORD", "model|nec2c: this program's model or NEC-2", {},
      R"roff(\fIsolver\fR)roff",
      R"roff(.B model
(the default) evaluates this program's model;
.B nec2c
runs Debian's
.BR nec2c (1)
on the loop's NEC\-2 deck, once with the conductor's loss and once perfectly
conducting, and reports the same keys from it (at most 1,000 rows).
The search of
.B \-\-capacitor
always uses the model.)roff",
      Unit::kNone},
     "model", true},
    {{"height_m", "Height above ground", "height", "m", 6},
     {"height", 0, "VALUE", "the conductor's axis at the loop's lowest point above the ground, m", {},
      R"roff(\fIm\fR)roff",
      R"roff(Height of the conductor's axis at the loop's lowest point above the
ground, in metres; needed over a ground (several turns: a vertical loop's
turns each, a horizontal loop's lowest turn). A height below 5 conductor
radii (a strip's: those of its equivalent round wire) is refused as a
usage error (closer, the conductor is no longer a thin wire beside its
image): nothing is taken as 0.)roff",
      Unit::kMetre},
     kNotGiven},
    {{"orientation", "Plane of loop", "plane", "", 10},
     {"orientation", 0, "WORD", "vertical|horizontal: the loop's plane over the ground", {},
      R"roff(\fIplane\fR)roff",
      R"roff(.BR vertical " (the default) or " horizontal :
the loop's plane over the ground. A vertical polygon stands on a side.)roff",
      Unit::kNone},
     "vertical", true},
    {{"ground", "Ground", "ground", "", 9},
     {"ground", 0, "NAME",
      "none|perfect|sea-water|fresh-water|wet|average|dry|very-dry|city: the soil under the loop", {},
      R"roff(\fIname\fR)roff",
      R"roff(The ground under the loop:
.BR none " (the default, free space), " perfect
(a perfectly conducting plane) or a named soil, each a relative permittivity
and a conductivity in S/m taken as constant up to 30 MHz:
.B sea-water
70 and 5,
.B fresh-water
80 and 0.003,
.B wet
30 and 0.01,
.B dry
15 and 0.001 (medium dry),
.B very-dry
3 and 0.0001 (ITU\-R P.527\-3, Fig. 1, all five);
.B average
13 and 0.005 and
.B city
5 and 0.001 (the usual NEC\-2 grounds, ARRL Antenna Book).)roff",
      Unit::kNone},
     "none", true},
    {{"permittivity", "Soil permittivity", "eps", "", 6},
     {"permittivity", 0, "E", "the soil's relative permittivity, 1 or more, instead of --ground", {},
      R"roff(\fIE\fR)roff",
      R"roff(The soil's relative permittivity (1 or more), with
\fB\-\-soil\-conductivity\fR, instead of a named \fB\-\-ground\fR.)roff",
      Unit::kNone, {}, kPermittivityRules},
     kNotGiven},
    {{"soil_conductivity_s_per_m", "Soil conductivity", "soil", "S/m", 8},
     {"soil-conductivity", 0, "S/M", "the soil's conductivity, S/m, 0 or more, with --permittivity", {},
      R"roff(\fIS/m\fR)roff",
      R"roff(The soil's conductivity in S/m (0 or more), with \fB\-\-permittivity\fR.)roff",
      Unit::kNone, {}, kSoilConductivityRules},
     kNotGiven},
    {{"elevation_deg", "Elevation", "elev", "deg", 5},
     {"elevation", 0, "DEG", "the elevation of gain_dbi above the horizon, 0 to 90\n"
                             "                          degrees, at --azimuth (default 0)", {},
      R"roff(\fIdeg\fR)roff",
      R"roff(The elevation above the horizon, 0 to 90 degrees, at which
.B gain_dbi
gives the loop's gain, at
.B \-\-azimuth
(0, the loop's plane, unless given).)roff",
      Unit::kNone},
     kNotGiven},
    {{"azimuth_deg", "Azimuth", "azim", "deg", 5},
     {"azimuth", 0, "DEG", "the azimuth of gain_dbi or of --pattern, 0 to 360\n"
                           "                          degrees from the loop's plane", {},
      R"roff(\fIdeg\fR)roff",
      R"roff(The azimuth, 0 to 360 degrees, of
.B gain_dbi
(with
.BR \-\-elevation )
or of
.BR \-\-pattern :
0 is the loop's plane for a vertical loop, the line from the centre
through the gap for a horizontal one; 90 is across it.)roff",
      Unit::kNone},
     kNotGiven},
    {{"units", "Units of the sizes worked out", "units", "", 8},
     {"units", 0, "WORD", "metric|imperial: the sizes the rows work out\n"
                          "                          (skin depth, coupling loop; default metric)", {},
      R"roff(\fIunits\fR)roff",
      R"roff(.B metric
(the default) or
.BR imperial :
the sizes the rows work out, the skin depth and the coupling loop's
diameter, in mm and m or, with
.BR imperial ,
in inches under their own keys
.RB ( skin_depth_in ,
.BR coupling_loop_in ;
the metric keys are then empty).
One value; the inputs take inches and feet as units either way
.RB ( 3.3ft ", " 0.875in ).)roff",
      Unit::kNone},
     "metric", true},
}};

// The sizes in inches that --units imperial writes in place of the metric.
constexpr Column kImperialResults[] = {
    {"skin_depth_in", "Skin depth", "skin", "in", 8},
    {"coupling_loop_in", "Coupling loop diameter", "Dc", "in", 6},
};
constexpr double kMetresPerInch = 0.0254;  // exact, by the international inch of 1959

constexpr std::array<Column, 26> kResults = {{
    {"inductance_uh", "Inductance as presented", "L", "uH", 7, true},
    {"capacitance_pf", "Tuning capacitance", "C", "pF", 8, true},
    {"radiation_resistance_ohm", "Radiation resistance", "Rrad", "ohm", 9, true},
    {"conductor_loss_ohm", "Conductor loss resistance", "Rloss", "ohm", 8, true},
    {"total_resistance_ohm", "Total resistance", "Rtot", "ohm", 8},
    {"q0", "Unloaded Q", "Q0", "", 6, true},
    {"q_loaded", "Loaded Q, matched", "QL", "", 6},
    {"efficiency_percent", "Efficiency", "eff", "%", 6, true},
    {"efficiency_db", "Efficiency", "eff", "dB", 6},
    {"rms_current_a", "Loop current, RMS", "I", "A", 6},
    {"peak_voltage_v", "Capacitor voltage, peak", "V", "V", 7, true},
    {"bandwidth_swr2_khz", "Bandwidth within SWR 2", "BW2", "kHz", 7, true},
    {"bandwidth_half_power_khz", "Half-power bandwidth", "BW3", "kHz", 7},
    {"skin_depth_mm", "Skin depth", "skin", "mm", 7},
    {"self_resonance_mhz", "Self-resonance", "Fsr", "MHz", 7},
    {"self_capacitance_pf", "Self-capacitance", "Cs", "pF", 6},
    {"perimeter_wavelengths", "Perimeter", "P/wl", "wl", 6},
    {"coupling_loop_m", "Coupling loop diameter", "Dc", "m", 6},
    {"proximity_factor", "Proximity factor", "prox", "", 6},
    {"ground_loss_ohm", "Ground loss resistance", "Rgnd", "ohm", 8},
    {"sky_radiation_resistance_ohm", "Radiation resistance to the sky", "Rsky", "ohm", 9},
    {"free_space_efficiency_percent", "Efficiency in free space", "eff0", "%", 6},
    {"max_gain_dbi", "Most gain", "Gmax", "dBi", 6},
    {"max_gain_elevation_deg", "Elevation of most gain", "elmax", "deg", 5},
    {"max_gain_azimuth_deg", "Azimuth of most gain", "azmax", "deg", 5},
    {"gain_dbi", "Gain at the elevation given", "G", "dBi", 6},
}};

enum ResultColumn : std::size_t {
  kInductance, kCapacitance, kRadiation, kConductorLoss, kTotal, kQ0, kQLoaded, kEfficiency, kEfficiencyDb,
  kCurrent, kVoltage, kBandwidthSwr2, kBandwidthHalfPower, kSkinDepth, kSelfResonance, kSelfCapacitance,
  kPerimeterWavelengths, kCouplingLoop, kProximityFactor, kGroundLoss, kSkyRadiation, kFreeSpaceEfficiency,
  kMaxGain, kMaxGainElevation, kMaxGainAzimuth, kGain,
};

// Geometry outermost, then the solver, power, frequency, and the direction
// fastest (the loop's far field is worked out once for all its directions).
constexpr std::array<std::size_t, kInputCount> kOrder = {
    kShapeInput, kSidesInput,      kDiameterInput, kSideLengthInput, kPerimeterInput, kConductorInput, kMaterialInput,
    kConductivityInput, kGapInput, kCapacitorAtInput, kTurnsInput, kPitchInput, kWallInput, kStripInput,
    kOrientationInput, kGroundInput, kPermittivityInput, kSoilConductivityInput, kHeightInput,
    kSolverInput, kUnitsInput, kPowerInput, kFrequencyInput, kAzimuthInput, kElevationInput};

constexpr std::string_view kShapes[] = {"circle", "triangle", "square", "hexagon", "octagon"};
constexpr int kShapeSides[] = {0, 3, 4, 6, 8};
constexpr std::string_view kPlaces[] = {"top", "bottom", "side"};
constexpr std::string_view kPlanes[] = {"vertical", "horizontal"};

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// A plain decimal number, the whole text; nothing otherwise.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool Given(const std::string& text) { return text != kNotGiven; }

// A strip's "WxT" (mm) as its width and thickness; nothing when it is not
// two decimal numbers joined by an x.
std::optional<std::pair<double, double>> StripMm(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<double> w = Number(text.substr(0, x)), t = Number(text.substr(x + 1));
  if (!w || !t) return std::nullopt;
  return std::pair{*w, *t};
}

// The conductor's diameter in metres from its text (mm or a gauge).
double ConductorM(const std::string& text) {
  GaugeSize gauge = ParseGauge(text);
  if (gauge.diameter_m) return *gauge.diameter_m;
  return *Number(text) * 1e-3;
}

// A figure's cell: its shortest text, and the table's with `digits`
// significant digits.
void FillFigure(cmdline::Cell& cell, double value, int digits = 4) {
  int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::abs(value))));
  int decimals = std::clamp(digits - 1 - magnitude, 0, 9);
  cmdline::FillPlain(cell, value, decimals);
}

// An optional input not given stays absent (null in JSON, empty in CSV).
void FillInput(cmdline::Cell& cell, const std::string& text) {
  if (text == kNotGiven) return;
  cell.present = true;
  cell.value = text;
  cell.shown = text;
  std::optional<double> n = Number(text);
  cell.number = n ? *n : 0;
}

// What its manual page says of the shared options beyond their common text.
constexpr std::string_view kCapacitorNotes[] = {
    R"roff(self\-resonance, with what stops each end one grid step beyond it
.RB ( capacitor ", " too_big)roff",
    R"roff(The loop's tuning capacitance is the capacitance across the gap that
resonates with the loop's reactance as the gap presents it.)roff",
};
constexpr std::string_view kStrayNotes[] = {
    R"roff(leads and mounting included)roff",
};
constexpr std::string_view kCapacitorQNotes[] = {
    R"roff(X/Q in series, X the loop's reactance at the gap (the capacitor's at
resonance).
The total resistance, Q0, efficiency, current, voltage and bandwidths
change.)roff",
};
constexpr std::string_view kMeasuredBandwidthNotes[] = {
    R"roff(replaced by (X + \(*w\(mddX/d\(*w)/2, half the slope of the tuned loop's
reactance, which this program's Q0 uses)roff",
};
constexpr std::string_view kMeasuredSwrNotes[] = {
    R"roff(The program's own bandwidth_swr2_khz is f/(Q0\(md\(sr2) with the unloaded Q0.)roff",
};

constexpr std::string_view kCapacitorCurrentNotes[] = {
    R"roff((nothing, here: the model's current is the current at the gap, the loop's
own capacitance already counted in its impedance, so the capacitor carries all of it))roff",
};
constexpr cmdline::ManNote kManNotes[] = {
    {"capacitor", kCapacitorNotes},       {"stray", kStrayNotes},
    {"capacitor-current", kCapacitorCurrentNotes},
    {"capacitor-q", kCapacitorQNotes},    {"measured-bandwidth", kMeasuredBandwidthNotes},
    {"measured-swr", kMeasuredSwrNotes},
};

}  // namespace

Loop LoopOfTexts(std::span<const std::string* const> texts) {
  Loop loop;
  if (Given(*texts[kSidesInput])) {
    loop.sides = static_cast<int>(*Number(*texts[kSidesInput]));
  } else {
    for (std::size_t i = 0; i < std::size(kShapes); ++i) {
      if (*texts[kShapeInput] == kShapes[i]) loop.sides = kShapeSides[i];
    }
  }
  if (Given(*texts[kDiameterInput])) {
    loop.perimeter_m = kPi * *Number(*texts[kDiameterInput]);
  } else if (Given(*texts[kSideLengthInput])) {
    loop.perimeter_m = std::max(loop.sides, 1) * *Number(*texts[kSideLengthInput]);
  } else if (Given(*texts[kPerimeterInput])) {
    loop.perimeter_m = *Number(*texts[kPerimeterInput]);
  }
  if (Given(*texts[kStripInput])) {
    const auto [w, t] = *StripMm(*texts[kStripInput]);
    loop.strip_width_m = w * 1e-3;
    loop.strip_thickness_m = t * 1e-3;
    // Only the size checks read it for a strip: its extent across the loop.
    loop.conductor_diameter_m = w * 1e-3;
  } else if (Given(*texts[kConductorInput])) {
    loop.conductor_diameter_m = ConductorM(*texts[kConductorInput]);
  }
  loop.turns = static_cast<int>(*Number(*texts[kTurnsInput]));
  if (Given(*texts[kPitchInput])) loop.pitch_m = *Number(*texts[kPitchInput]) * 1e-3;
  if (Given(*texts[kWallInput])) loop.wall_m = *Number(*texts[kWallInput]) * 1e-3;
  if (Given(*texts[kConductivityInput])) {
    loop.conductivity_s_per_m = *Number(*texts[kConductivityInput]);
  } else if (const Material* m = FindMaterial(*texts[kMaterialInput])) {
    loop.conductivity_s_per_m = m->conductivity_s_per_m;
  }
  if (Given(*texts[kGapInput])) loop.gap_m = *Number(*texts[kGapInput]) * 1e-3;
  const std::string& place = *texts[kCapacitorAtInput];
  loop.capacitor_at = place == "bottom" ? CapacitorPlace::kBottom
                      : place == "side" ? CapacitorPlace::kSide
                                        : CapacitorPlace::kTop;
  return loop;
}

GroundSetting GroundOfTexts(std::span<const std::string* const> texts) {
  GroundSetting setting;
  if (Given(*texts[kPermittivityInput])) {
    setting.ground = LossyGround(*Number(*texts[kPermittivityInput]), *Number(*texts[kSoilConductivityInput]));
  } else if (auto named = GroundNamed(*texts[kGroundInput])) {
    setting.ground = *named;
  }
  setting.plane = *texts[kOrientationInput] == "horizontal" ? LoopPlane::kHorizontal : LoopPlane::kVertical;
  if (Given(*texts[kHeightInput])) setting.height_m = *Number(*texts[kHeightInput]);
  return setting;
}

std::string CheckLoopOfTexts(std::span<const std::string* const> texts, Loop& loop) {
  loop = LoopOfTexts(texts);
  std::string why = CheckLoop(loop);
  if (why.empty()) why = CheckWallWithGauge(loop, ParseGauge(*texts[kConductorInput]).diameter_m.has_value());
  return why;
}

MagloopProgram::MagloopProgram() = default;
MagloopProgram::~MagloopProgram() = default;

std::string_view MagloopProgram::Name() const { return "magloop"; }

std::string_view MagloopProgram::Summary() const {
  return "The loop calculator with today's physics: one turn of a circle by the\n"
         "Fourier-series solution of the thin loop with its gap, polygons by the\n"
         "small-loop relations with a correction for the current's variation;\n"
         "1 to 8 turns with their mutual inductance, proximity effect and\n"
         "self-resonance; round wire, tube or strip; in free space, checked against\n"
         "NEC-2; or NEC-2 itself (--solver nec2c).\n"
         "\n"
         "Bare numbers: loop sizes in m, conductor sizes and the gap in mm,\n"
         "frequency in MHz, power in W. The loop is tuned by a capacitor across\n"
         "its gap and matched to its feed line: q0 is the unloaded Q, (X + omega\n"
         "dX/domega) / 2R, q_loaded half of it; rms_current_a is the RMS loop\n"
         "current, peak_voltage_v the peak voltage across the capacitor;\n"
         "bandwidth_swr2_khz lies between the SWR-2 points. efficiency_db is\n"
         "negative below 100 %. At or above the loop's self-resonance a row is a\n"
         "verdict (outcome too_big); above 0.3 wavelength of perimeter it carries\n"
         "a note. --format nec writes the loop's NEC-2 deck instead of rows.\n"
         "\n"
         "Over a ground (--ground or --permittivity with --soil-conductivity, and\n"
         "--height): ground_loss_ohm is the power the soil absorbs,\n"
         "sky_radiation_resistance_ohm what reaches the sky; efficiency_percent\n"
         "counts the sky's share alone, free_space_efficiency_percent is the same\n"
         "loop's in free space. A height below 5 conductor radii is refused, not\n"
         "taken as 0. Several turns stand as wound (vertical: side by side;\n"
         "horizontal: stacked up from --height), a strip as the round wire of its\n"
         "equivalent radius.\n"
         "\n"
         "max_gain_dbi is the most power gain over an isotropic radiator, with the\n"
         "matched loop's input power (conductor, ground and added losses counted),\n"
         "at max_gain_elevation_deg above the horizon and max_gain_azimuth_deg from\n"
         "the loop's plane; gain_dbi the gain at --elevation and --azimuth. In\n"
         "free space a small loop's is 1.76 dBi plus efficiency_db. The model's\n"
         "figures alone: empty with --solver nec2c. --pattern writes one loop's\n"
         "gain against elevation, 0 to 90 degrees, at one or two --azimuth values\n"
         "(default 0 and 90): a table, --format csv, json or gnuplot (a polar\n"
         "plot), or --plot gain_dbi, the same polar plot on the terminal.\n";
}

std::string_view MagloopProgram::Examples() const {
  return "  One loop, as labelled lines:\n"
         "    magloop --diameter 1 -d 22 -f 7.1\n"
         "  An octagon of 10 AWG aluminium from 3.5 to 7.5 MHz:\n"
         "    magloop --shape octagon --perimeter 3.5 -d 10awg --material aluminium -f 3.5:7.5:0.5\n"
         "  The same loop from the model and from NEC-2, side by side:\n"
         "    magloop --diameter 1 -d 22 -f 7.1,14.2 --solver model,nec2c\n"
         "  Three turns of 10 mm copper at a 30 mm pitch, below their self-resonance:\n"
         "    magloop --diameter 1 -d 10 --turns 3 --pitch 30 -f 3.5:7.5:0.5\n"
         "  Its NEC-2 deck, run by hand:\n"
         "    magloop --diameter 1 -d 22 -f 7.1,14.2 --format nec > loop.nec\n"
         "    nec2c -i loop.nec -o loop.out\n"
         "  The same loop 1 m over average soil, vertical and horizontal:\n"
         "    magloop --diameter 1 -d 22 -f 7.1 --ground average --height 1 --orientation vertical,horizontal\n"
         "  Two turns stacked 3 m over dry soil:\n"
         "    magloop --diameter 1 -d 10 --turns 2 --pitch 30 -f 3.6 --ground dry --height 3 --orientation horizontal\n"
         "  Where it radiates 3 m up, as a polar chart:\n"
         "    magloop --diameter 1 -d 22 -f 14.2 --ground average --height 3 --pattern --plot gain_dbi\n"
         "  The band lines over the HF bands of Region 1:\n"
         "    magloop --diameter 1 -d 22 --bands hf --region 1 --summary\n"
         "  The loops a 10-250 pF capacitor tunes over 40 to 20 m (--design --help):\n"
         "    magloop --design --bands 40m,30m,20m --capacitor 10:250 -P 2:4.5:0.1 -d 15,22,28\n";
}

std::span<const InputOption> MagloopProgram::Inputs() const { return kInputs; }

std::span<const std::string_view> MagloopProgram::ManNotes(std::string_view long_name) const {
  return cmdline::FindManNote(kManNotes, long_name);
}

std::span<const Column> MagloopProgram::Results() const {
  if (!all_columns_.empty()) return all_columns_;
  if (columns_.empty()) return kResults;
  return columns_;
}

std::span<const std::size_t> MagloopProgram::Order() const { return kOrder; }

cmdline::StandardColumns MagloopProgram::Standard() const {
  cmdline::StandardColumns s;
  s.frequency_input = kFrequencyInput;
  s.power_input = kPowerInput;
  s.capacitance = kCapacitance;
  s.peak_voltage = {kVoltage, 1.0};
  s.rms_current = {kCurrent, 1.0};
  s.efficiency = kEfficiency;
  s.bandwidth_swr2 = kBandwidthSwr2;
  // With the loss options the capacitor's loss resistance follows the results.
  if (losses_.budget) s.capacitor_loss = kResults.size();
  return s;
}

std::optional<std::string> MagloopProgram::Check(std::size_t input, std::string& text) const {
  switch (input) {
    case kShapeInput:
      for (std::string_view shape : kShapes) {
        if (Same(text, shape)) {
          text = shape;
          return std::nullopt;
        }
      }
      return "give circle, triangle, square, hexagon or octagon";
    case kMaterialInput: {
      std::string why = CheckMaterial(text);
      if (!why.empty()) return why;
      text = FindMaterial(text)->name;
      return std::nullopt;
    }
    case kCapacitorAtInput:
      for (std::string_view place : kPlaces) {
        if (Same(text, place)) {
          text = place;
          return std::nullopt;
        }
      }
      return "give top, bottom or side";
    case kUnitsInput:
      if (Same(text, "metric")) {
        text = "metric";
      } else if (Same(text, "imperial")) {
        text = "imperial";
      } else {
        return "give metric or imperial";
      }
      return std::nullopt;
    case kOrientationInput:
      for (std::string_view plane : kPlanes) {
        if (Same(text, plane)) {
          text = plane;
          return std::nullopt;
        }
      }
      return "give vertical or horizontal";
    case kGroundInput: {
      std::string lower = text;
      for (char& ch : lower) ch = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
      if (auto why = CheckSoilName(lower)) return why;
      for (char& ch : lower) ch = ch == ' ' || ch == '_' ? '-' : ch;
      text = lower;
      return std::nullopt;
    }
    case kPermittivityInput:
    case kSoilConductivityInput: {
      if (text == kNotGiven) return std::nullopt;
      std::optional<double> value = Number(text);
      if (!value) return "not a decimal number";
      return input == kPermittivityInput ? CheckRelativePermittivity(*value) : CheckSoilConductivity(*value);
    }
    case kElevationInput:
    case kAzimuthInput: {
      if (text == kNotGiven) return std::nullopt;
      std::optional<double> value = Number(text);
      if (!value) return "not a decimal number";
      if (input == kElevationInput && !(*value >= 0 && *value <= 90)) return "give an elevation of 0 to 90 degrees";
      if (input == kAzimuthInput && !(*value >= 0 && *value <= 360)) return "give an azimuth of 0 to 360 degrees";
      return std::nullopt;
    }
    case kSolverInput:
      if (Same(text, "model")) {
        text = "model";
      } else if (Same(text, "nec2c")) {
        text = "nec2c";
      } else {
        return "give model or nec2c";
      }
      return std::nullopt;
    case kTurnsInput: {
      std::optional<double> n = Number(text);
      if (!n || *n != std::floor(*n) || *n < 1 || *n > 8) return "give a whole number of turns, 1 to 8";
      return std::nullopt;
    }
    case kStripInput: {
      if (text == kNotGiven) return std::nullopt;
      std::optional<std::pair<double, double>> strip = StripMm(text);
      if (!strip) return "give the strip as WxT in mm, such as 20x2";
      if (!(strip->first > 0 && strip->second > 0)) return "the strip's width and thickness must be above 0";
      return std::nullopt;
    }
    case kConductorInput: {
      if (text == kNotGiven) return std::nullopt;
      if (ParseGauge(text).diameter_m) return std::nullopt;
      std::string gauge = CheckGauge(text);
      if (!gauge.empty()) return gauge;
      std::optional<double> d = Number(text);
      if (!d) return "give a diameter in mm or a gauge such as 10awg or 14swg";
      if (!(*d > 0)) return "the conductor's diameter must be above 0";
      return std::nullopt;
    }
    default:
      break;
  }
  bool optional = input == kSidesInput || input == kDiameterInput || input == kSideLengthInput ||
                  input == kPerimeterInput || input == kConductivityInput || input == kGapInput ||
                  input == kPitchInput || input == kWallInput || input == kHeightInput;
  if (optional && text == kNotGiven) return std::nullopt;
  std::optional<double> value = Number(text);
  if (!value) return "not a decimal number";
  if (input == kSidesInput) {
    if (*value != std::floor(*value) || *value < 3 || *value > 1000) return "give a whole number of sides, 3 to 1000";
    return std::nullopt;
  }
  if (input == kConductivityInput) {
    if (!(*value > 0)) return "the conductor's conductivity must be above 0 S/m";
    return std::nullopt;
  }
  if (!(*value > 0)) return "must be above 0";
  return std::nullopt;
}

// The inputs that place a loop over a ground, with the loop's own.
std::optional<std::string> CheckGroundTogether(std::span<const cmdline::ValueList> lists) {
  // Over a ground the loop needs its height, at least a few conductor
  // radii (the conductor's axis, so the thickest conductor given counts).
  bool over_ground = lists[kPermittivityInput].Text(0) != kNotGiven;
  for (std::size_t k = 0; k < lists[kGroundInput].size(); ++k) {
    over_ground = over_ground || lists[kGroundInput].Text(k) != "none";
  }
  if (over_ground && lists[kHeightInput].Text(0) == kNotGiven) {
    return "give --height: the loop's height over the ground";
  }
  if (lists[kHeightInput].Text(0) != kNotGiven && lists[kConductorInput].Text(0) != kNotGiven) {
    for (std::size_t h = 0; h < lists[kHeightInput].size(); ++h) {
      for (std::size_t c = 0; c < lists[kConductorInput].size(); ++c) {
        const std::string& height = lists[kHeightInput].Text(h);
        if (auto why = CheckHeight(*Number(height), ConductorM(lists[kConductorInput].Text(c)))) {
          return "--height " + height + ": " + *why;
        }
      }
    }
  }
  // A strip's height in radii of its equivalent round wire, as the ground
  // module sees it.
  if (lists[kHeightInput].Text(0) != kNotGiven && lists[kStripInput].Text(0) != kNotGiven) {
    for (std::size_t h = 0; h < lists[kHeightInput].size(); ++h) {
      for (std::size_t c = 0; c < lists[kStripInput].size(); ++c) {
        const std::string& height = lists[kHeightInput].Text(h);
        const auto strip = StripMm(lists[kStripInput].Text(c));
        if (!strip || !(strip->second <= strip->first)) continue;  // the strip's own check says why
        Loop flat;
        flat.strip_width_m = strip->first * 1e-3;
        flat.strip_thickness_m = strip->second * 1e-3;
        const double radius = FieldRadiusM(flat);
        if (auto why = CheckHeight(*Number(height), 2 * radius)) {
          return "--height " + height + ": " + *why + " (a strip's radius is that of its equivalent round wire, " +
                 cmdline::SignificantText(cmdline::PlainText(radius * 1e3), 3) + " mm)";
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> MagloopProgram::CheckTogether(std::span<const cmdline::ValueList> lists) const {
  // The loop's size: one of three, and the one its shape has.
  const std::size_t size_inputs[] = {kDiameterInput, kSideLengthInput, kPerimeterInput};
  bool any = false;
  for (std::size_t i : size_inputs) any = any || lists[i].Text(0) != kNotGiven;
  if (!any) return "give the loop's size: --diameter, --side-length or --perimeter";
  if (lists[kUnitsInput].size() > 1) return "--units takes one of metric or imperial, not a list";
  imperial_ = lists[kUnitsInput].Text(0) == "imperial";
  all_columns_.clear();
  if (imperial_) {
    const std::span<const Column> base = columns_.empty() ? std::span<const Column>(kResults) : columns_;
    all_columns_.assign(base.begin(), base.end());
    all_columns_.insert(all_columns_.end(), std::begin(kImperialResults), std::end(kImperialResults));
  }
  if (lists[kConductorInput].Text(0) == kNotGiven && lists[kStripInput].Text(0) == kNotGiven) {
    return "give the conductor: --conductor (round, or a tube with --wall) or --strip";
  }

  long long rows = 1;
  bool nec = false;
  for (std::size_t i = 0; i < lists.size(); ++i) rows *= static_cast<long long>(lists[i].size());
  for (std::size_t k = 0; k < lists[kSolverInput].size(); ++k) nec = nec || lists[kSolverInput].Text(k) == "nec2c";
  if (nec && rows > 1000) {
    return "--solver nec2c takes at most 1,000 rows; " + std::to_string(rows) + " asked for";
  }

  if (lists[kAzimuthInput].Text(0) != kNotGiven && lists[kElevationInput].Text(0) == kNotGiven) {
    return "--azimuth needs --elevation (the direction of gain_dbi) or --pattern";
  }

  if (std::optional<std::string> why = CheckGroundTogether(lists)) return why;

  // Every combination of the geometry's inputs, each checked as one loop.
  const std::size_t geometry[] = {kShapeInput,     kSidesInput,     kDiameterInput, kSideLengthInput,
                                  kPerimeterInput, kConductorInput, kGapInput,      kTurnsInput,
                                  kPitchInput,     kWallInput,      kStripInput};
  std::vector<std::size_t> index(std::size(geometry), 0);
  std::vector<std::string> texts(kInputCount);
  std::vector<const std::string*> pointers(kInputCount);
  for (std::size_t i = 0; i < kInputCount; ++i) {
    texts[i] = lists[i].Text(0);
    pointers[i] = &texts[i];
  }
  for (;;) {
    for (std::size_t g = 0; g < std::size(geometry); ++g) texts[geometry[g]] = lists[geometry[g]].Text(index[g]);
    bool circle = !Given(texts[kSidesInput]) && texts[kShapeInput] == "circle";
    if (!circle && Given(texts[kDiameterInput])) {
      return "--diameter is a circle's; give --side-length or --perimeter for a polygon";
    }
    if (circle && Given(texts[kSideLengthInput])) {
      return "--side-length is a polygon's; give --diameter or --perimeter for a circle";
    }
    Loop loop;
    if (std::string why = CheckLoopOfTexts(pointers, loop); !why.empty()) return why;
    std::size_t g = std::size(geometry);
    while (g > 0) {
      if (++index[g - 1] < lists[geometry[g - 1]].size()) break;
      index[g - 1] = 0;
      --g;
    }
    if (g == 0) break;
  }
  return std::nullopt;
}

std::optional<std::string> MagloopProgram::Configure(std::span<const std::optional<std::string>> losses) {
  added_ = {};
  std::optional<double> values[cmdline::kLossSettingCount];
  std::optional<std::string> why = cmdline::ReadLosses(losses, &losses_, [&](cmdline::LossSetting s, const std::string& text) {
    std::optional<double> v = Number(text);
    if (!v) return cmdline::LossReading{std::nullopt, "not a decimal number"};
    values[s] = *v;
    return cmdline::LossReading{*v, {}};
  });
  if (values[cmdline::kCapacitorQSetting]) added_.capacitor_q = *values[cmdline::kCapacitorQSetting];
  if (values[cmdline::kExtraLossSetting]) added_.extra_ohm = *values[cmdline::kExtraLossSetting];
  if (values[cmdline::kMeasuredBandwidthSetting]) measured_bandwidth_khz_ = *values[cmdline::kMeasuredBandwidthSetting];
  if (losses_.measured_swr) measured_swr_ = *Number(*losses_.measured_swr);
  columns_ = cmdline::WithLossColumns(kResults, losses_);
  return why;
}

const LoopModel& MagloopProgram::ModelOf(const Loop& loop) {
  std::string key = std::to_string(loop.sides) + " " + cmdline::PlainText(loop.perimeter_m) + " " +
                    cmdline::PlainText(loop.conductor_diameter_m) + " " +
                    cmdline::PlainText(loop.conductivity_s_per_m) + " " + cmdline::PlainText(GapM(loop)) + " " +
                    std::to_string(static_cast<int>(loop.capacitor_at)) + " " + std::to_string(loop.turns) + " " +
                    cmdline::PlainText(PitchM(loop)) + " " + cmdline::PlainText(loop.wall_m.value_or(0)) + " " +
                    cmdline::PlainText(loop.strip_width_m.value_or(0)) + " " +
                    cmdline::PlainText(loop.strip_thickness_m.value_or(0));
  if (!model_.value || key != model_.key) {
    model_.value = std::make_unique<LoopModel>(loop);
    model_.key = key;
  }
  return *model_.value;
}

std::unique_ptr<cmdline::Program> MagloopProgram::Worker() const { return std::make_unique<MagloopProgram>(*this); }

std::string MagloopProgram::FarFieldKey(const GroundSetting& setting, double frequency_hz,
                                       double free_radiation_ohm) const {
  return model_.key + " " + std::to_string(static_cast<int>(setting.ground.kind)) + " " +
         cmdline::PlainText(setting.ground.relative_permittivity) + " " +
         cmdline::PlainText(setting.ground.conductivity_s_per_m) + " " +
         std::to_string(static_cast<int>(setting.plane)) + " " + cmdline::PlainText(setting.height_m) + " " +
         cmdline::PlainText(frequency_hz) + " " + cmdline::PlainText(free_radiation_ohm);
}

const LoopPattern& MagloopProgram::PatternOf(const Loop& loop, const GroundSetting& setting, double frequency_hz,
                                             double free_radiation_ohm) {
  std::string key = FarFieldKey(setting, frequency_hz, free_radiation_ohm);
  if (!pattern_.value || key != pattern_.key) {
    pattern_.value = std::make_unique<LoopPattern>(GroundLoopOf(loop, setting, frequency_hz), free_radiation_ohm);
    pattern_.key = std::move(key);
  }
  return *pattern_.value;
}

const std::variant<GroundShares, GroundFault>& MagloopProgram::SharesOf(const Loop& loop,
                                                                        const GroundSetting& setting,
                                                                        double frequency_hz,
                                                                        double free_radiation_ohm) {
  std::string key = FarFieldKey(setting, frequency_hz, free_radiation_ohm);
  if (key != shares_.key) {
    shares_.value = ModelGroundShares(loop, setting, frequency_hz, free_radiation_ohm);
    shares_.key = std::move(key);
  }
  return shares_.value;
}

void MagloopProgram::Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) {
  row.Reset(kInputs.size(), Results().size());
  for (std::size_t i = 0; i < kInputCount; ++i) FillInput(row.inputs[i], *texts[i]);
  Loop loop = LoopOfTexts(texts);
  // A gauge is shown as typed; its value is the diameter in mm.
  cmdline::Cell& conductor = row.inputs[kConductorInput];
  if (ParseGauge(conductor.shown).diameter_m) {
    conductor.number = loop.conductor_diameter_m * 1e3;
    conductor.value = cmdline::PlainText(conductor.number);
  }
  // The default pitch is said as the pitch the rows were worked at.
  cmdline::Cell& pitch = row.inputs[kPitchInput];
  if (!pitch.present && loop.turns > 1) {
    pitch.present = true;
    pitch.number = PitchM(loop) * 1e3;
    pitch.value = cmdline::PlainText(pitch.number);
    pitch.shown = pitch.value + " (default)";
  }
  double f = *Number(*texts[kFrequencyInput]) * 1e6;
  double power = *Number(*texts[kPowerInput]);
  Result r;
  if (*texts[kSolverInput] == "nec2c") {
    NecEvaluation nec = EvaluateWithNec(loop, {f}, power, added_);
    if (!nec.error.empty()) {
      row.outcome = cmdline::Outcome::kFault;
      row.message = nec.error;
      return;
    }
    r = nec.results[0];
  } else {
    r = ModelOf(loop).Evaluate(f, power, added_);
  }
  std::vector<cmdline::Cell>& c = row.results;
  if (!r.verdict.empty()) {
    row.outcome = cmdline::Outcome::kTooBig;
    row.message = r.verdict;
    if (r.self_resonance_hz > 0) FillFigure(c[kSelfResonance], r.self_resonance_hz / 1e6);
    FillFigure(c[kPerimeterWavelengths], r.perimeter_wavelengths, 3);
    return;
  }
  // Over a ground: its shares of the resistance, from the same solver.
  const GroundSetting setting = GroundOfTexts(texts);
  const bool over_ground = setting.ground.kind != GroundKind::kFreeSpace;
  const double free_radiation_ohm = r.radiation_resistance_ohm;
  double sky_ohm = r.radiation_resistance_ohm;
  if (over_ground) {
    GroundShares shares;
    if (*texts[kSolverInput] == "nec2c") {
      NecGroundAnswer nec = RunGroundNec(loop, setting, f);
      if (!nec.error.empty()) {
        row.outcome = cmdline::Outcome::kFault;
        row.message = nec.error;
        return;
      }
      shares = NecGroundShares(nec);
    } else {
      const auto& model = SharesOf(loop, setting, f, r.radiation_resistance_ohm);
      if (const auto* fault = std::get_if<GroundFault>(&model)) {
        row.outcome = fault->kind == GroundFault::kNotConverged ? cmdline::Outcome::kFault : cmdline::Outcome::kTooBig;
        row.message = fault->message;
        FillFigure(c[kPerimeterWavelengths], r.perimeter_wavelengths, 3);
        return;
      }
      shares = std::get<GroundShares>(model);
    }
    GroundedResult grounded = JoinGround(r, shares);
    r = grounded.result;
    sky_ohm = shares.sky_radiation_resistance_ohm;
    FillFigure(c[kGroundLoss], shares.ground_loss_ohm);
    FillFigure(c[kSkyRadiation], sky_ohm);
    FillFigure(c[kFreeSpaceEfficiency], 100 * grounded.free_space_efficiency);
  }
  row.message = r.note;
  std::vector<KeyValue> values = ResultValues(r);
  for (std::size_t i = 0; i < values.size(); ++i) FillFigure(c[i], values[i].value);
  FillFigure(c[kProximityFactor], r.proximity_factor);
  // The gain is the model's far field (nec2c's pattern is not read): with
  // the loop's total resistance, the ground's and the added losses in it.
  if (*texts[kSolverInput] == "model") {
    const LoopPattern& pattern = PatternOf(loop, setting, f, free_radiation_ohm);
    if (!pattern.Fault()) {
      const LoopPattern::Peak peak = pattern.Maximum(r.total_resistance_ohm);
      FillFigure(c[kMaxGain], peak.gain_dbi, 3);
      cmdline::FillPlain(c[kMaxGainElevation], peak.elevation_deg, 1);
      cmdline::FillPlain(c[kMaxGainAzimuth], peak.azimuth_deg, 1);
      if (Given(*texts[kElevationInput])) {
        const double azimuth = Given(*texts[kAzimuthInput]) ? *Number(*texts[kAzimuthInput]) : 0;
        const double gain = pattern.GainDbi(*Number(*texts[kElevationInput]), azimuth, r.total_resistance_ohm);
        // A null along the horizon has no figure.
        if (std::isfinite(gain)) FillFigure(c[kGain], gain, 3);
      }
    }
  }
  if (imperial_) {
    const std::size_t at = c.size() - std::size(kImperialResults);
    c[kSkinDepth] = {};
    c[kCouplingLoop] = {};
    FillFigure(c[at], r.skin_depth_m / kMetresPerInch);
    FillFigure(c[at + 1], r.coupling_loop_diameter_m / kMetresPerInch);
  }
  if (!losses_.budget) return;
  std::size_t first = kResults.size();
  FillFigure(c[first], r.capacitor_loss_ohm);
  FillFigure(c[first + 1], r.extra_loss_ohm);
  if (losses_.measured) {
    // The unloaded Q the measured bandwidth implies: between the SWR-s
    // points of a matched loop lie f (s - 1) / (Q0 sqrt s) (Yaghjian & Best,
    // IEEE Trans. AP-53, 2005); the loop's reactance slope stays the
    // model's, so the resistance scales as Q0 does.
    double s = measured_swr_;
    double q_measured = f * (s - 1) / std::sqrt(s) / (measured_bandwidth_khz_ * 1e3);
    double implied = r.q0 * r.total_resistance_ohm / q_measured;
    FillFigure(c[first + 2], implied);
    FillFigure(c[first + 3], 100 * sky_ohm / implied);
    FillFigure(c[first + 4], implied - r.total_resistance_ohm);
  }
  const struct {
    const char* name;
    double ohm;
  } entries[] = {{"radiation", sky_ohm},
                 {"ground", r.total_resistance_ohm - sky_ohm - r.conductor_loss_ohm - r.capacitor_loss_ohm -
                                r.extra_loss_ohm},
                 {"conductor", r.conductor_loss_ohm},
                 {"capacitor", r.capacitor_loss_ohm},
                 {"extra", r.extra_loss_ohm}};
  // The ground's entry only over a ground.
  std::size_t count = std::size(entries) - (over_ground ? 0 : 1);
  row.budget.resize(count);
  for (std::size_t i = 0, k = 0; i < std::size(entries); ++i) {
    if (!over_ground && std::string_view(entries[i].name) == "ground") continue;
    cmdline::BudgetEntry& entry = row.budget[k++];
    entry.name = entries[i].name;
    FillFigure(entry.ohm, entries[i].ohm);
    FillFigure(entry.percent, 100 * entries[i].ohm / r.total_resistance_ohm);
  }
}

void MagloopProgram::Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) {
  point.value.clear();
  point.shown.clear();
  point.message.clear();
  Loop loop = LoopOfTexts(texts);
  double f = *Number(*texts[kFrequencyInput]) * 1e6;
  Result r = ModelOf(loop).Evaluate(f, 100, added_);
  if (!r.verdict.empty()) {
    point.kind = cmdline::TuningPoint::Kind::kTooBig;
    point.message = r.verdict;
    return;
  }
  point.kind = cmdline::TuningPoint::Kind::kCapacitance;
  point.value = cmdline::PlainText(r.capacitance_f * 1e12);
  point.shown = cmdline::SignificantText(point.value, 7);
}

}  // namespace magloop
