// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/nec.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "magloop/constants.h"

extern char** environ;

namespace magloop {

namespace {

// In the loop's plane (x, z) and along its axis (y: the turns' rise).
struct Point {
  double x, z;
  double y = 0;
};

// A straight piece of wire cut into `segments` equal segments.
struct Piece {
  Point from, to;
  int segments;
};

double Distance(Point a, Point b) { return std::hypot(b.x - a.x, b.z - a.z, b.y - a.y); }

// Numbers to `digits` significant digits (coordinates to 9: under a
// nanometre on a loop of metres), with a "." whatever the locale.  nec2c
// reads a card into a short buffer and fails on long lines, so that a card
// stays under 80 characters.
std::string Num(double v, int digits = 9) {
  std::array<char, 32> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, digits);
  (void)ec;
  return std::string(buf.data(), end);
}

// A helix's coordinates to the micrometre, trailing zeros dropped: eight
// numbers a card at nine significant digits would pass 80 columns.
std::string Coord(double v) {
  std::array<char, 32> buf{};
  int n = std::snprintf(buf.data(), buf.size(), "%.6f", v);
  std::string text(buf.data(), static_cast<size_t>(std::max(n, 0)));
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// A comment as CM cards of at most 78 characters, broken at spaces.
void Comment(std::ostringstream& out, const std::string& text) {
  constexpr size_t kWidth = 75;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.size();
    if (end - at > kWidth) {
      end = text.rfind(' ', at + kWidth);
      if (end == std::string::npos || end <= at) end = at + kWidth;
    }
    out << "CM " << text.substr(at, end - at) << "\n";
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
}

// Where the gap's centre is, as an angle about the loop's centre.
double PlaceAngle(CapacitorPlace place) {
  switch (place) {
    case CapacitorPlace::kTop:
      return kPi / 2;
    case CapacitorPlace::kBottom:
      return -kPi / 2;
    case CapacitorPlace::kSide:
      break;
  }
  return 0.0;
}

// Segments about as long as the gap: NEC-2's answer moves by several per
// cent when the source segment is much shorter or longer than its
// neighbours (a 40 mm source between 137 mm segments on a 1 m circle
// gives an impedance 26 % low).  At least 12, at most 160.
int DefaultSegments(const Loop& loop) {
  int fit = static_cast<int>(std::floor(loop.perimeter_m / GapM(loop)));
  return std::clamp(fit, 12, 160);
}

// The circle as the polygon of its area: the gap one chord, the rest
// `others` equal chords on the same circle of radius r, r chosen so that
// the areas agree (a few fixed-point steps; each changes r by the square
// of the last change's relative size).
std::vector<Piece> CirclePieces(const Loop& loop, double gap, int others, double place) {
  double b = loop.perimeter_m / (2 * kPi);
  double r = b;
  double gap_angle = 0, side_angle = 0;
  for (int i = 0; i < 8; ++i) {
    gap_angle = 2 * std::asin(std::min(1.0, gap / (2 * r)));
    side_angle = (2 * kPi - gap_angle) / others;
    r = b * std::sqrt(2 * kPi / (std::sin(gap_angle) + others * std::sin(side_angle)));
  }
  auto at = [&](double angle) { return Point{r * std::cos(angle), r * std::sin(angle)}; };
  std::vector<Piece> pieces;
  double start = place - gap_angle / 2;
  pieces.push_back({at(start), at(place + gap_angle / 2), 1});
  double angle = place + gap_angle / 2;
  Point last = pieces.back().to;
  for (int i = 0; i < others; ++i) {
    angle += side_angle;
    Point next = i + 1 == others ? pieces.front().from : at(angle);
    pieces.push_back({last, next, 1});
    last = next;
  }
  return pieces;
}

std::vector<Piece> PolygonPieces(const Loop& loop, double gap, int segments, double place) {
  int n = loop.sides;
  double side = loop.perimeter_m / n;
  double circumradius = side / (2 * std::sin(kPi / n));
  double target = loop.perimeter_m / segments;
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) {
    double angle = place - kPi / n + 2 * kPi * i / n;
    v.push_back({circumradius * std::cos(angle), circumradius * std::sin(angle)});
  }
  // The capacitor's side: from v[0] to v[1], the gap in its middle.
  Point mid{(v[0].x + v[1].x) / 2, (v[0].z + v[1].z) / 2};
  double ux = (v[1].x - v[0].x) / side, uz = (v[1].z - v[0].z) / side;
  Point gap_from{mid.x - ux * gap / 2, mid.z - uz * gap / 2};
  Point gap_to{mid.x + ux * gap / 2, mid.z + uz * gap / 2};
  int half = std::max(1, static_cast<int>(std::lround((side - gap) / 2 / target)));
  int per_side = std::max(1, static_cast<int>(std::lround(side / target)));
  std::vector<Piece> pieces;
  pieces.push_back({gap_from, gap_to, 1});
  pieces.push_back({gap_to, v[1], half});
  for (int i = 1; i < n; ++i) pieces.push_back({v[static_cast<size_t>(i)], v[static_cast<size_t>((i + 1) % n)], per_side});
  pieces.push_back({v[0], gap_from, half});
  return pieces;
}

// How far the joining lead stands out from the winding, in conductor
// extents: 4, 40 mm for 10 mm tube, room for the capacitor's leads.
constexpr double kLeadOffsetExtents = 4.0;

double LeadOffsetM(const Loop& loop) { return kLeadOffsetExtents * ConductorExtentM(loop); }

// N turns as a helix of straight segments, one piece each, rising by the
// pitch a turn along the axis: on a circle the polygon of `per_turn` sides
// with the circle's area, on a polygon its sides cut into an odd number of
// segments each.  The winding starts at angle `start`; its ends are joined
// by the lead: radially out from the last point, back along the axis, and
// in to the first point, its segments at least 8 radii long.  Returns the
// pieces and, in `source`, the piece (from 0) of the gap.
std::vector<Piece> HelixPieces(const Loop& loop, int per_turn, double place, double wire_radius, int* source,
                               int* per_turn_used) {
  double pitch = PitchM(loop);
  std::vector<Point> ring;  // one turn's points from the start, in the plane
  if (loop.sides == 0) {
    int n = per_turn;
    double step = 2 * kPi / n;
    double b = loop.perimeter_m / (2 * kPi);
    double r = b * std::sqrt(2 * kPi / (n * std::sin(step)));
    // The source is the second segment, centred at the capacitor's place:
    // a segment between two like it, not the one at the lead's joint.
    double start = place - 1.5 * step;
    for (int j = 0; j < n; ++j) ring.push_back({r * std::cos(start + step * j), r * std::sin(start + step * j)});
    *source = 1;
  } else {
    int sides = loop.sides;
    double side = SideLengthM(loop);
    double circumradius = side / (2 * std::sin(kPi / sides));
    // Odd, and rounded down, so that the segments stay as long as asked.
    int per_side = std::max(1, per_turn / sides);
    if (per_side % 2 == 0) --per_side;
    per_side = std::max(1, per_side);
    std::vector<Point> v;
    for (int i = 0; i <= sides; ++i) {
      double angle = place - kPi / sides + 2 * kPi * i / sides;
      v.push_back({circumradius * std::cos(angle), circumradius * std::sin(angle)});
    }
    for (int i = 0; i < sides; ++i) {
      for (int k = 0; k < per_side; ++k) {
        double f = static_cast<double>(k) / per_side;
        ring.push_back({v[i].x + f * (v[i + 1].x - v[i].x), v[i].z + f * (v[i + 1].z - v[i].z)});
      }
    }
    // The source in the middle of the first side, away from the corners
    // (NEC-2 gives inductances some per cent high beside a corner).
    *source = per_side / 2;
  }
  int n = static_cast<int>(ring.size());
  *per_turn_used = n;
  auto at = [&](int k) {
    Point p = ring[static_cast<size_t>(k % n)];
    p.y = pitch * k / n;
    return p;
  };
  std::vector<Piece> pieces;
  for (int k = 0; k < loop.turns * n; ++k) pieces.push_back({at(k), at(k + 1), 1});
  Point end = at(loop.turns * n), first = at(0);
  double out = LeadOffsetM(loop);
  double radial = std::hypot(first.x, first.z);
  double ux = first.x / radial, uz = first.z / radial;
  Point end_out{end.x + ux * out, end.z + uz * out, end.y};
  Point first_out{first.x + ux * out, first.z + uz * out, first.y};
  for (auto [a, b] : {std::pair{end, end_out}, std::pair{end_out, first_out}, std::pair{first_out, first}}) {
    int segments = std::max(1, static_cast<int>(Distance(a, b) / (8 * wire_radius)));
    pieces.push_back({a, b, segments});
  }
  return pieces;
}

std::string ShapeText(const Loop& loop) {
  switch (loop.sides) {
    case 0:
      return "circle";
    case 3:
      return "triangle";
    case 4:
      return "square";
    case 6:
      return "hexagon";
    case 8:
      return "octagon";
    default:
      return std::to_string(loop.sides) + "-sided polygon";
  }
}

const char* PlaceText(CapacitorPlace place) {
  switch (place) {
    case CapacitorPlace::kTop:
      return "top";
    case CapacitorPlace::kBottom:
      return "bottom";
    case CapacitorPlace::kSide:
      break;
  }
  return "side";
}

}  // namespace

NecHelix HelixWires(const Loop& loop, int segments) {
  NecHelix helix;
  helix.radius_m = FieldRadiusM(loop);
  helix.lead_offset_m = LeadOffsetM(loop);
  const std::vector<Piece> pieces =
      HelixPieces(loop, segments > 0 ? segments : DefaultSegments(loop), PlaceAngle(loop.capacitor_at), helix.radius_m,
                  &helix.source, &helix.per_turn);
  for (const Piece& p : pieces) {
    helix.wires.push_back({p.from.x, p.from.y, p.from.z, p.to.x, p.to.y, p.to.z, p.segments});
  }
  return helix;
}

NecDeck WriteNecDeck(const Loop& loop, const std::vector<double>& frequencies_hz, const NecDeckOptions& options) {
  NecDeck deck;
  // A strip as the round wire of its equivalent radius (the same field
  // outside it); a tube as its outer radius.
  double radius = FieldRadiusM(loop);
  double gap = GapM(loop);
  int segments = options.segments > 0 ? options.segments : DefaultSegments(loop);
  double place = PlaceAngle(loop.capacitor_at);
  bool helix = loop.turns > 1;
  int source = 0, per_turn = segments;
  std::vector<Piece> pieces;
  if (helix) {
    pieces = HelixPieces(loop, segments, place, radius, &source, &per_turn);
  } else {
    pieces = loop.sides == 0 ? CirclePieces(loop, gap, segments - 1, place) : PolygonPieces(loop, gap, segments, place);
  }
  double source_length = Distance(pieces[static_cast<size_t>(source)].from, pieces[static_cast<size_t>(source)].to);

  double shortest_other = INFINITY;
  for (size_t i = 0; i < pieces.size(); ++i) {
    deck.segments += pieces[i].segments;
    if (static_cast<int>(i) == source) continue;
    // The lead's pieces are cut to the rule, or are one segment where
    // shorter: only the winding's segments are held to it.
    if (helix && i >= pieces.size() - 3) continue;
    shortest_other = std::min(shortest_other, Distance(pieces[i].from, pieces[i].to) / pieces[i].segments);
  }
  double rule = 8 * radius;
  if (source_length < rule * (1 - 1e-9)) {
    deck.warnings.push_back("the source segment (" + Num(source_length * 1e3, 4) +
                            " mm) is shorter than 8 conductor radii (" + Num(rule * 1e3, 4) +
                            " mm): NEC-2's thin-wire kernel is not reliable there");
  }
  if (!helix) {
    double gap_neighbour = Distance(pieces[1].from, pieces[1].to) / pieces[1].segments;
    double step = std::max(gap_neighbour / gap, gap / gap_neighbour);
    if (step > 2) {
      deck.warnings.push_back("the source segment is " + Num(step, 2) +
                              " times the length of its neighbours or a fraction of it: NEC-2's impedance "
                              "moves with that ratio");
    }
  }
  if (shortest_other < rule * (1 - 1e-9)) {
    deck.warnings.push_back("segments of " + Num(std::round(shortest_other * 1e4) / 10) +
                            " mm are shorter than 8 conductor radii (" + Num(rule * 1e3, 4) +
                            " mm): the loop is too small for its conductor to keep NEC-2's thin-wire rule");
  }

  std::ostringstream out;
  std::string conductor =
      IsStrip(loop) ? "strip " + Num(*loop.strip_width_m * 1e3, 6) + " x " + Num(*loop.strip_thickness_m * 1e3, 6) +
                          " mm as a wire of its equivalent radius " + Num(radius * 1e3, 4) + " mm"
                    : "conductor " + Num(loop.conductor_diameter_m * 1e3, 6) + " mm" +
                          (loop.wall_m ? " tube, wall " + Num(*loop.wall_m * 1e3, 6) + " mm" : std::string());
  Comment(out, "magloop: " + ShapeText(loop) + ", perimeter " + Num(loop.perimeter_m, 6) + " m a turn, " + conductor +
                   ", " + Num(loop.conductivity_s_per_m, 6) + " S/m");
  if (IsStrip(loop) || loop.wall_m) {
    Comment(out, "the wire load is a solid round conductor's: NEC-2's loss is not the " +
                     std::string(IsStrip(loop) ? "strip's" : "tube's"));
  }
  if (helix) {
    Comment(out, std::to_string(loop.turns) + " turns at a pitch of " + Num(PitchM(loop) * 1e3, 6) +
                     " mm, a helix of " + std::to_string(per_turn) + " segments a turn, tags 1 to " +
                     std::to_string(loop.turns * per_turn) + " from the winding's start");
    Comment(out, "joining lead (tags " + std::to_string(loop.turns * per_turn + 1) + " to " +
                     std::to_string(loop.turns * per_turn + 3) + "): radius " + Num(radius * 1e3, 4) +
                     " mm, out " + Num(LeadOffsetM(loop) * 1e3, 6) +
                     " mm radially from the winding's end, back along the axis, in to its start");
    Comment(out, "the gap: the source, tag " + std::to_string(source + 1) + " (" + Num(source_length * 1e3, 4) +
                     " mm) in the first turn at the " + PlaceText(loop.capacitor_at) + ", free space, " +
                     std::to_string(deck.segments) + " segments");
  } else {
    Comment(out, "gap " + Num(gap * 1e3, 6) + " mm at the " + PlaceText(loop.capacitor_at) +
                     " (the source, tag 1), free space, " + std::to_string(deck.segments) + " segments");
  }
  for (const std::string& w : deck.warnings) Comment(out, "warning: " + w);
  out << "CE\n";
  int tag = 1;
  auto number = [&](double v) { return helix ? Coord(v) : Num(v); };
  for (const Piece& p : pieces) {
    out << "GW " << tag++ << ' ' << p.segments << ' ' << number(p.from.x) << ' ' << number(p.from.y) << ' '
        << number(p.from.z) << ' ' << number(p.to.x) << ' ' << number(p.to.y) << ' ' << number(p.to.z) << ' '
        << Num(radius) << "\n";
  }
  out << "GE 0\n";
  if (!options.print_currents) out << "PT -1\n";
  out << "LD 5 0 0 0 " << Num(loop.conductivity_s_per_m, 6) << "\n";
  out << "EX 0 " << source + 1 << " 1 0 1 0\n";
  auto executions = [&] {
    for (double f : frequencies_hz) out << "FR 0 1 0 0 " << Num(f / 1e6, 12) << " 0\nXQ\n";
  };
  executions();
  if (options.also_perfect) {
    out << "LD -1\n";
    executions();
  }
  out << "EN\n";
  deck.text = out.str();
  return deck;
}

std::vector<NecImpedance> ParseNecOutput(const std::string& output) {
  std::vector<NecImpedance> result;
  std::istringstream in(output);
  std::string line;
  double frequency = 0;
  while (std::getline(in, line)) {
    if (auto at = line.find("FREQUENCY :"); at != std::string::npos) {
      frequency = std::strtod(line.c_str() + at + 11, nullptr) * 1e6;
    } else if (line.find("ANTENNA INPUT PARAMETERS") != std::string::npos) {
      // Two heading lines, then the source's line:
      // tag seg V(re im) I(re im) Z(re im) Y(re im) power.
      std::string row;
      for (int i = 0; i < 3 && std::getline(in, row); ++i) {
      }
      std::istringstream fields(row);
      std::array<double, 8> v{};
      bool ok = true;
      for (double& x : v) ok = ok && static_cast<bool>(fields >> x);
      if (ok) result.push_back({frequency, {v[6], v[7]}});
    }
  }
  return result;
}

NecRun RunNec2c(const std::string& deck, const std::string& program) {
  NecRun run;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "magloop-nec-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    run.error = "cannot make a temporary directory for nec2c in " + base.string();
    return run;
  }
  std::filesystem::path dir = pattern;
  std::filesystem::path deck_path = dir / "loop.nec", out_path = dir / "loop.out", err_path = dir / "stderr";
  {
    std::ofstream f(deck_path);
    f << deck;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string deck_arg = deck_path.string(), out_arg = out_path.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-i"), deck_arg.data(),
                          const_cast<char*>("-o"), out_arg.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  auto read = [](const std::filesystem::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  if (spawned != 0) {
    run.error = spawned == ENOENT ? program + " is not installed (Debian package nec2c: apt-get install nec2c)"
                                  : "cannot run " + program + ": " + std::strerror(spawned);
  } else {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string messages = read(err_path);
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (clean) {
      run.output = read(out_path);
      run.impedances = ParseNecOutput(run.output);
    }
    if (!clean || run.impedances.empty()) {
      // nec2c's own last line, as it wrote it.
      std::string last;
      std::istringstream lines(messages);
      for (std::string l; std::getline(lines, l);) {
        if (l.find_first_not_of(" \t\r") != std::string::npos) last = l;
      }
      if (last.empty()) {
        last = WIFSIGNALED(status) ? program + " ended on signal " + std::to_string(WTERMSIG(status))
                                   : program + " gave no input impedance";
      }
      run.error = last;
      run.impedances.clear();
    }
  }
  std::filesystem::remove_all(dir, ec);
  return run;
}

NecEvaluation EvaluateWithNec(const Loop& loop, const std::vector<double>& frequencies_hz, double power_w,
                              const AddedLoss& added, const NecDeckOptions& options, const std::string& program) {
  NecEvaluation out;
  NecDeckOptions both = options;
  both.also_perfect = true;
  both.print_currents = false;

  NecDeckOptions lossy_only = options;
  lossy_only.print_currents = false;
  // One run of the deck at `scan`'s frequencies, lossy only.
  auto scan_run = [&](const std::vector<double>& scan, std::vector<NecImpedance>* z) {
    NecDeck scan_deck = WriteNecDeck(loop, scan, lossy_only);
    out.warnings = scan_deck.warnings;
    NecRun run = RunNec2c(scan_deck.text, program);
    if (!run.error.empty()) {
      out.error = run.error;
      return false;
    }
    if (run.impedances.size() != scan.size()) {
      out.error = program + " gave " + std::to_string(run.impedances.size()) + " impedances for " +
                  std::to_string(scan.size()) + " frequencies";
      return false;
    }
    *z = std::move(run.impedances);
    return true;
  };
  // Where the susceptance turns from negative to positive between scan
  // points `from` on, interpolated linearly; the index of the point
  // before it, or none.
  auto crossing = [](const std::vector<double>& scan, const std::vector<NecImpedance>& z, size_t from,
                     double* at) -> std::optional<size_t> {
    for (size_t i = from + 1; i < scan.size(); ++i) {
      double b0 = (1.0 / z[i - 1].impedance_ohm).imag();
      double b1 = (1.0 / z[i].impedance_ohm).imag();
      if (b0 < 0 && b1 >= 0) {
        *at = scan[i - 1] + (scan[i] - scan[i - 1]) * (-b0) / (b1 - b0);
        return i - 1;
      }
    }
    return std::nullopt;
  };

  double low_inductance = 0;
  if (loop.turns == 1) {
    // The self-resonance and the low-frequency inductance: perimeters of
    // 0.25 to 0.75 wavelength in steps of 0.005, and 0.01.
    double per_wavelength = kSpeedOfLight / loop.perimeter_m;
    std::vector<double> scan{0.01 * per_wavelength};
    for (int i = 0; i <= 100; ++i) scan.push_back((0.25 + 0.005 * i) * per_wavelength);
    std::vector<NecImpedance> z;
    if (!scan_run(scan, &z)) return out;
    low_inductance = z[0].impedance_ohm.imag() / (2 * kPi * scan[0]);
    out.self_resonance_hz = scan.back();
    crossing(scan, z, 1, &out.self_resonance_hz);
  } else {
    // N turns resonate where the whole conductor is 0.2 to 0.5 wavelength
    // long: a scan of 0.08 to 0.8 in steps of 0.02, then 12 steps across
    // the step that holds the crossing, with the point at a twentieth of
    // the resonance for the inductance (0.25 % above the winding's L0
    // there).
    double per_wavelength = kSpeedOfLight / (loop.turns * loop.perimeter_m);
    std::vector<double> scan;
    for (int i = 0; i <= 36; ++i) scan.push_back((0.08 + 0.02 * i) * per_wavelength);
    std::vector<NecImpedance> z;
    if (!scan_run(scan, &z)) return out;
    double coarse = 0;
    std::optional<size_t> before = crossing(scan, z, 0, &coarse);
    out.self_resonance_hz = scan.back();
    double lo = before ? scan[*before] : scan[scan.size() - 2], hi = before ? scan[*before + 1] : scan.back();
    std::vector<double> fine{(before ? coarse : scan.back()) / 20};
    for (int i = 0; i <= 12; ++i) fine.push_back(lo + (hi - lo) * i / 12);
    if (!scan_run(fine, &z)) return out;
    low_inductance = z[0].impedance_ohm.imag() / (2 * kPi * fine[0]);
    if (before) crossing(fine, z, 1, &out.self_resonance_hz);
  }
  double proximity = LoopProximityFactor(loop);

  std::vector<double> asked;
  constexpr double h = 0.01;
  for (double f : frequencies_hz) {
    asked.push_back(f * (1 - h));
    asked.push_back(f);
    asked.push_back(f * (1 + h));
  }
  NecDeck deck = WriteNecDeck(loop, asked, both);
  NecRun run = RunNec2c(deck.text, program);
  if (!run.error.empty()) {
    out.error = run.error;
    return out;
  }
  if (run.impedances.size() != 2 * asked.size()) {
    out.error = program + " gave " + std::to_string(run.impedances.size()) + " impedances for " +
                std::to_string(2 * asked.size()) + " executions";
    return out;
  }
  size_t n = asked.size();
  for (size_t i = 0; i < frequencies_hz.size(); ++i) {
    double f = frequencies_hz[i];
    Result r;
    if (f >= out.self_resonance_hz) {
      std::array<char, 32> mhz{};
      auto [end, ec] = std::to_chars(mhz.data(), mhz.data() + mhz.size(), out.self_resonance_hz / 1e6,
                                     std::chars_format::general, 3);
      (void)ec;
      r.verdict = "above the loop's self-resonance at " + std::string(mhz.data(), end) +
                  " MHz (NEC-2): no capacitor tunes it";
    } else {
      std::complex<double> lossy = run.impedances[3 * i + 1].impedance_ohm;
      std::complex<double> perfect = run.impedances[n + 3 * i + 1].impedance_ohm;
      double slope =
          (run.impedances[3 * i + 2].impedance_ohm.imag() - run.impedances[3 * i].impedance_ohm.imag()) / (2 * h);
      // NEC-2 has no proximity effect: its conductor loss is a lone
      // conductor's, taken times the model's proximity factor.
      lossy = perfect + std::complex<double>((lossy - perfect).real() * proximity, (lossy - perfect).imag());
      r = FiguresFromImpedance(loop, f, power_w, lossy, perfect, slope, added);
      if (loop.turns > 1 || loop.wall_m || IsStrip(loop)) {
        std::string why = loop.turns > 1 ? "NEC-2's conductor loss times the proximity factor " + Num(proximity, 4) : "";
        if (loop.wall_m || IsStrip(loop)) {
          if (!why.empty()) why += "; ";
          why += std::string("NEC-2's loss is a solid round wire's, not the ") + (loop.wall_m ? "tube's" : "strip's");
        }
        r.note = r.note.empty() ? why : r.note + "; " + why;
      }
      double omega_srf = 2 * kPi * out.self_resonance_hz;
      r.self_capacitance_f = 1 / (omega_srf * omega_srf * low_inductance);
    }
    r.self_resonance_hz = out.self_resonance_hz;
    r.proximity_factor = proximity;
    r.turns = loop.turns;
    r.pitch_m = loop.turns > 1 ? PitchM(loop) : 0.0;
    out.results.push_back(r);
  }
  return out;
}

}  // namespace magloop
