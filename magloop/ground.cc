// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/ground.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/trapezoidal.hpp>

namespace magloop {
namespace {

using Complex = std::complex<double>;
using boost::math::quadrature::gauss_kronrod;
using boost::math::quadrature::trapezoidal;

constexpr double kPi = std::numbers::pi;
constexpr double kLightSpeed = 299792458.0;        // m/s, exact
constexpr double kMagneticConstant = 1.25663706212e-6;  // H/m, CODATA 2018
constexpr double kElectricConstant = 1 / (kMagneticConstant * kLightSpeed * kLightSpeed);
constexpr double kImpedanceOfFreeSpace = kMagneticConstant * kLightSpeed;
constexpr Complex kJ{0, 1};

// Each outer integral (Gauss-Kronrod 15, adaptive) to a relative 1e-6 of
// its value (QuadratureLimits, 1e-5 unless told), far inside the 15 % of
// the comparisons with NEC-2; each inner one over azimuth (the trapezoidal rule, which
// converges geometrically on a smooth periodic integrand) is asked for
// 1e-9 of its L1 norm, so that the inner errors stay below the outer
// tolerance, and counts as failed only short of 1e-6: where the integrand
// has fallen by many orders rounding alone can stop it between the two.
constexpr double kInnerTolerance = 1e-9;
constexpr std::size_t kInnerRefinements = 12;

// The evanescent spectrum is cut where the reflected field of the lowest
// element has fallen by exp(-40).
constexpr double kEvanescentDecay = 40;

struct Vec3 {
  Complex x, y, z;
};

// Plane-wave reflection coefficients of the soil for the wave whose
// horizontal wavenumber is kt and whose vertical one in air is kz1 (real
// for a propagating wave, -j|kz1| for an evanescent one), e^{j omega t}:
// TE of the electric field, TM of the magnetic field (Fresnel; Wait 1953,
// Banos 1966 ch. 2). A perfect ground reflects with -1 and +1.
struct Reflection {
  Complex te, tm;
};

Reflection Reflect(const Ground& ground, double omega, double k0, double kt, Complex kz1) {
  if (ground.kind == GroundKind::kPerfect) return {-1.0, 1.0};
  const Complex eps2{ground.relative_permittivity,
                     -ground.conductivity_s_per_m / (omega * kElectricConstant)};
  Complex kz2 = std::sqrt(k0 * k0 * eps2 - kt * kt);
  // The wave in the soil decays downwards: Im kz2 <= 0 (the principal root
  // has the other sign where the soil is lossless and the wave evanescent).
  if (kz2.imag() > 0) kz2 = -kz2;
  return {(kz1 - kz2) / (kz1 + kz2), (eps2 * kz1 - kz2) / (eps2 * kz1 + kz2)};
}

// The angle from the zenith past which the soil's TM reflection swings
// from its near-normal value to -1 at grazing (the pseudo-Brewster angle,
// cos theta = 1 / sqrt|eps2| for a soil much denser than air): the
// integrands over angle turn sharply there, so the rules break at it. Half
// a turn for free space and a perfect ground, which have no such angle.
double GrazingBreak(const Ground& ground, double omega) {
  if (ground.kind != GroundKind::kLossy) return kPi / 2;
  const double loss = ground.conductivity_s_per_m / (omega * kElectricConstant);
  return std::acos(1 / std::sqrt(std::hypot(ground.relative_permittivity, loss)));
}

// The point of the loop's outline where the gap goes, as a distance along
// the outline from its start, for a polygon of n sides of length a whose
// vertex v sits at angle first + 2 pi v / n: the vertex or side midpoint
// farthest in the direction (du, dv), the one nearest the axis on a tie.
double PolygonGap(int n, double a, double first, double du, double dv) {
  double best_s = 0, best_reach = -2, best_off = 2;
  for (int i = 0; i < 2 * n; ++i) {
    // Even i: vertex i/2; odd i: midpoint of side (i-1)/2.
    const double angle0 = first + 2 * kPi * (i / 2) / n;
    const double angle1 = first + 2 * kPi * (i / 2 + 1) / n;
    double u = std::cos(angle0), v = std::sin(angle0);
    if (i % 2) {
      u = (u + std::cos(angle1)) / 2;
      v = (v + std::sin(angle1)) / 2;
    }
    const double norm = std::hypot(u, v);
    const double reach = (u * du + v * dv) / norm;
    const double off = std::abs(u * dv - v * du) / norm;
    if (reach > best_reach + 1e-12 || (reach > best_reach - 1e-12 && off < best_off)) {
      best_reach = reach;
      best_off = off;
      best_s = a * i / 2.0;
    }
  }
  return best_s;
}

}  // namespace
LoopCurrent::LoopCurrent(const LoopOverGround& loop, int minimum_elements,
                         QuadratureLimits limits)
    : loop_(loop), limits_(limits) {
  omega_ = 2 * kPi * loop.frequency_hz;
  k0_ = omega_ / kLightSpeed;
  const bool vertical = loop.plane == LoopPlane::kVertical;
  const int n = loop.shape.sides;
  const int turns = std::max(1, loop.turns);
  const double turn_m = n == 0 ? kPi * loop.shape.size_m : loop.shape.size_m;
  // The whole conductor: its length in wavelengths is what the current
  // form's limit (Resistances) is held to.
  perimeter_m_ = turns * turn_m;
  const double wavelength = 2 * kPi / k0_;
  const double longest = std::min(wavelength / 10, loop.height_m / 4);
  int elements = std::max(minimum_elements, static_cast<int>(std::ceil(turn_m / longest)));

  // The direction of the gap from the centre, in the loop's plane (u along
  // the ground, v up for a vertical loop); a horizontal loop has its gap
  // on the x axis, which keeps one turn symmetric about the x-z plane (a
  // winding is not: see LoopOverGround::mirrored).
  double du = 1, dv = 0;
  if (vertical && loop.capacitor == CapacitorPlace::kTop) du = 0, dv = 1;
  if (vertical && loop.capacitor == CapacitorPlace::kBottom) du = 0, dv = -1;

  // One turn's outline as elements in the loop's plane: midpoints (u, v),
  // the distance s along the outline from the gap, the tangent (tu, tv).
  std::vector<double> u, v, s, tu, tv;
  double centre_v = 0;
  if (n == 0) {
    const double b = loop.shape.size_m / 2;
    centre_v = vertical ? loop.height_m + b : 0;
    const double gap = std::atan2(dv, du);
    for (int i = 0; i < elements; ++i) {
      const double si = (i + 0.5) * turn_m / elements;
      const double psi = gap + si / b;
      u.push_back(b * std::cos(psi));
      v.push_back(centre_v + b * std::sin(psi));
      s.push_back(si);
      tu.push_back(-std::sin(psi));
      tv.push_back(std::cos(psi));
    }
  } else {
    const double a = turn_m / n;
    const double circumradius = a / (2 * std::sin(kPi / n));
    const double apothem = a / (2 * std::tan(kPi / n));
    // Vertical: standing on side 0; horizontal: side 0 faces +x.
    const double first = vertical ? -kPi / 2 - kPi / n : -kPi / n;
    centre_v = vertical ? loop.height_m + apothem : 0;
    // An even number of elements a side puts the gap, a vertex or a side's
    // midpoint, on an element boundary.
    int per_side = (elements + n - 1) / n;
    per_side += per_side % 2;
    elements = per_side * n;
    const double gap_s = PolygonGap(n, a, first, du, dv);
    for (int side = 0; side < n; ++side) {
      const double a0 = first + 2 * kPi * side / n, a1 = first + 2 * kPi * (side + 1) / n;
      const double u0 = circumradius * std::cos(a0), v0 = circumradius * std::sin(a0);
      const double u1 = circumradius * std::cos(a1), v1 = circumradius * std::sin(a1);
      for (int j = 0; j < per_side; ++j) {
        const double f = (j + 0.5) / per_side;
        u.push_back(u0 + f * (u1 - u0));
        v.push_back(centre_v + v0 + f * (v1 - v0));
        s.push_back(std::fmod(a * (side + f) - gap_s + turn_m, turn_m));
        tu.push_back((u1 - u0) / a);
        tv.push_back((v1 - v0) / a);
      }
    }
  }

  // The current of a short-circuited line fed at the gap, unit current
  // through the gap (see the header), along the whole conductor: turn t
  // holds s from t times the perimeter on.
  const double ds = turn_m / elements;
  const double gap_current = std::cos(k0_ * perimeter_m_ / 2);
  const double mirror = loop.mirrored ? -1 : 1;
  lowest_m_ = 1e300;
  for (int t = 0; t < turns; ++t) {
    // Along the axis: y for a vertical loop, centred on y = 0; up for a
    // horizontal one.
    const double offset = vertical ? (t - (turns - 1) / 2.0) * loop.pitch_m : t * loop.pitch_m;
    for (int i = 0; i < elements; ++i) {
      const double along = t * turn_m + s[i];
      const double current = std::cos(k0_ * (along - perimeter_m_ / 2)) / gap_current;
      x_.push_back(u[i]);
      wx_.push_back(current * ds * tu[i]);
      if (vertical) {
        y_.push_back(mirror * offset);
        z_.push_back(v[i]);
        wy_.push_back(0);
        wz_.push_back(current * ds * tv[i]);
      } else {
        y_.push_back(mirror * v[i]);
        z_.push_back(loop.height_m + offset);
        wy_.push_back(mirror * current * ds * tv[i]);
        wz_.push_back(0);
      }
      lowest_m_ = std::min(lowest_m_, z_.back());
    }
  }
}

// |N|^2 of the radiation vector in the direction (theta from the zenith,
// phi from +x): N = (1 - uu).J(k u) for free space; over ground plus the
// reflection of the downgoing wave J(k u'), u' the mirror direction, TE
// along phi-hat and TM along theta-hat (the stationary point of the
// spectral integral below; Banos 1966). J(k) = sum w_i e^{j k.r_i}.
double LoopCurrent::FarFieldPower(double theta, double phi, bool over_ground) const {
  const double st = std::sin(theta), ct = std::cos(theta);
  const double sp = std::sin(phi), cp = std::cos(phi);
  Vec3 direct{}, mirror{};
  const std::size_t m = x_.size();
  for (std::size_t i = 0; i < m; ++i) {
    const double horizontal = k0_ * st * (x_[i] * cp + y_[i] * sp);
    const double vertical = k0_ * ct * z_[i];
    const Complex pd = std::polar(1.0, horizontal + vertical);
    direct.x += wx_[i] * pd;
    direct.y += wy_[i] * pd;
    direct.z += wz_[i] * pd;
    if (over_ground) {
      const Complex pm = std::polar(1.0, horizontal - vertical);
      mirror.x += wx_[i] * pm;
      mirror.y += wy_[i] * pm;
      mirror.z += wz_[i] * pm;
    }
  }
  // theta-hat, phi-hat, and the TM direction of the downgoing wave.
  Complex n_theta = ct * cp * direct.x + ct * sp * direct.y - st * direct.z;
  Complex n_phi = -sp * direct.x + cp * direct.y;
  if (over_ground) {
    const Reflection r = Reflect(loop_.ground, omega_, k0_, k0_ * st, Complex(k0_ * ct));
    n_phi += r.te * (-sp * mirror.x + cp * mirror.y);
    n_theta += r.tm * (-ct * cp * mirror.x - ct * sp * mirror.y - st * mirror.z);
  }
  return std::norm(n_theta) + std::norm(n_phi);
}

// The radiation resistance through the whole sphere (free space) or the
// upper hemisphere (over ground): R = eta k^2 / (16 pi^2) int |N|^2 dOmega
// for a unit current (the far field of a current distribution, Balanis,
// Antenna Theory, ch. 6). Both loops are symmetric about the x-z plane, so
// azimuth runs over half a turn, twice.
double LoopCurrent::FarFieldResistance(bool over_ground, double& error, bool& converged) const {
  bool inner_ok = true;
  auto over_theta = [&](double theta) {
    auto over_phi = [&](double phi) { return FarFieldPower(theta, phi, over_ground); };
    double inner_error = 0, inner_l1 = 0;
    const double power =
        trapezoidal(over_phi, 0.0, kPi, kInnerTolerance, kInnerRefinements, &inner_error, &inner_l1);
    if (inner_error > limits_.tolerance * inner_l1) inner_ok = false;
    return 2 * power * std::sin(theta);
  };
  double integral = 0;
  error = 0;
  const double grazing = over_ground ? GrazingBreak(loop_.ground, omega_) : kPi / 2;
  const double stops[] = {0.0, grazing, over_ground ? kPi / 2 : kPi};
  for (int i = 0; i < 2; ++i) {
    if (stops[i + 1] <= stops[i]) continue;
    double piece_error = 0, l1 = 0;
    integral += gauss_kronrod<double, 15>::integrate(over_theta, stops[i], stops[i + 1],
                                                     limits_.depth, limits_.tolerance,
                                                     &piece_error, &l1);
    error += piece_error;
  }
  const double scale = kImpedanceOfFreeSpace * k0_ * k0_ / (16 * kPi * kPi);
  converged = inner_ok && error <= 2 * limits_.tolerance * std::abs(integral);
  error *= scale;
  return scale * integral;
}

// The change of input resistance that the soil's reflection makes, for a
// unit current: the reaction of the reflected field on the current (Wait
// 1953, for a loop over a conducting half-space; the plane-wave form of
// the Sommerfeld integral, Banos 1966),
//   dZ = omega mu0 / (8 pi^2) int d^2kt (1/kz) [G_TE (h.J-)(h.J+) + G_TM (v-.J-)(v+.J+)],
// J- = J(kt, -kz) the downgoing wave's spectrum, J+ = J(-kt, -kz) that of
// the field tested on the way back up, h = z x kt / |kt|, v-+ = h x k-+ / k0
// (derived here from the free-space Weyl expansion; the tests hold it to
// the image over a perfect ground and to the quasi-static limit). The
// propagating part (kt < k0) runs over the angle alpha, kt = k0 sin alpha,
// where kt dkt / kz = k0 sin alpha d alpha; the evanescent part over
// u = |kz|, where kt dkt / kz = j du: both without a singular point.
double LoopCurrent::SpectralResistance(bool evanescent, double free_ohm, double& error,
                                       bool& converged) const {
  const std::size_t m = x_.size();
  std::vector<Complex> vertical(m);
  bool inner_ok = true;
  const double scale = omega_ * kMagneticConstant / (8 * kPi * kPi);
  // An inner integral counts as short only where its error would show in
  // the resistance: against its own L1 norm, or where that is next to
  // nothing (a lossless soil beyond its branch point) against the size an
  // integrand needs to make the free-space resistance over the range.
  const double inner_floor =
      free_ohm / scale / (evanescent ? kEvanescentDecay / (2 * lowest_m_) : kPi / 2) / 2;
  auto at = [&](double kt, Complex kz, Complex weight) {
    for (std::size_t i = 0; i < m; ++i) vertical[i] = std::exp(-kJ * kz * z_[i]);
    const Reflection r = Reflect(loop_.ground, omega_, k0_, kt, kz);
    auto over_phi = [&](double phi) {
      const double cp = std::cos(phi), sp = std::sin(phi);
      Vec3 down{}, up{};
      for (std::size_t i = 0; i < m; ++i) {
        const Complex p = std::polar(1.0, kt * (x_[i] * cp + y_[i] * sp));
        const Complex d = vertical[i] * p, q = vertical[i] * std::conj(p);
        down.x += wx_[i] * d;
        down.y += wy_[i] * d;
        down.z += wz_[i] * d;
        up.x += wx_[i] * q;
        up.y += wy_[i] * q;
        up.z += wz_[i] * q;
      }
      const Complex h_down = -sp * down.x + cp * down.y;
      const Complex h_up = -sp * up.x + cp * up.y;
      const Complex v_down = (-kz * (cp * down.x + sp * down.y) - kt * down.z) / k0_;
      const Complex v_up = (kz * (cp * up.x + sp * up.y) - kt * up.z) / k0_;
      // Only the resistance is wanted: the real part alone is integrated, so
      // that the tolerance is not spent on the far larger reactance.
      return (weight * (r.te * h_down * h_up + r.tm * v_down * v_up)).real();
    };
    double inner_error = 0, inner_l1 = 0;
    const double sum =
        trapezoidal(over_phi, 0.0, kPi, kInnerTolerance, kInnerRefinements, &inner_error, &inner_l1);
    if (inner_error > limits_.tolerance * std::max(inner_l1, inner_floor)) inner_ok = false;
    return 2 * sum;
  };
  double integral = 0;
  error = 0;
  // Each piece is held to the tolerance relative to its own value plus
  // `floor` (in resistance): an offset of that size keeps the relative
  // tolerance from chasing zero on a piece that holds next to nothing (the
  // propagating part passes through zero as the height changes; beyond the
  // branch point a lossless soil takes nothing).
  auto piece = [&](auto&& g, double a, double b, double floor) {
    const double offset = floor / scale / (b - a);
    double piece_error = 0, piece_l1 = 0;
    integral += gauss_kronrod<double, 15>::integrate([&](double x) { return g(x) + offset; }, a, b,
                                                     limits_.depth, limits_.tolerance,
                                                     &piece_error, &piece_l1) -
                offset * (b - a);
    error += piece_error;
  };
  if (!evanescent) {
    auto f = [&](double alpha) {
      const double kt = k0_ * std::sin(alpha);
      return at(kt, Complex(k0_ * std::cos(alpha)), Complex(k0_ * std::sin(alpha)));
    };
    const double grazing = GrazingBreak(loop_.ground, omega_);
    piece(f, 0.0, grazing, free_ohm);
    if (grazing < kPi / 2) piece(f, grazing, kPi / 2, free_ohm);
  } else {
    // Break the range at the soil's own branch point u_b, where kt =
    // k0 sqrt(eps_r): on the range for a lossless soil, beside it for a
    // slightly lossy one. The integrand has a square-root edge there, which
    // u = u_b (1 -+ s^2) on either side smooths out for the rule.
    const double end = kEvanescentDecay / (2 * lowest_m_);
    auto f = [&](double u) { return at(std::sqrt(u * u + k0_ * k0_), Complex(0, -u), kJ); };
    double branch = 0;
    if (loop_.ground.kind == GroundKind::kLossy) {
      branch = k0_ * std::sqrt(loop_.ground.relative_permittivity - 1);
    }
    double start = 0;
    if (branch > 0 && branch < end / 2) {
      for (const double side : {-1.0, 1.0}) {
        piece([&](double t) { return f(branch * (1 + side * t * t)) * 2 * branch * t; }, 0.0, 1.0,
              std::abs(scale * integral));
      }
      start = 2 * branch;
    }
    // Two more scales: the free-space wavenumber, below which the TM part
    // turns (sharply, at low frequency), and the lowest element's height.
    std::vector<double> stops{start, end};
    for (const double scale_u : {k0_, 1 / lowest_m_}) {
      if (scale_u > start && scale_u < end) stops.push_back(scale_u);
    }
    std::sort(stops.begin(), stops.end());
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      piece(f, stops[i], stops[i + 1], std::abs(scale * integral));
    }
  }
  converged = error <= 2 * limits_.tolerance * (std::abs(integral) + free_ohm / scale);
  converged = converged && inner_ok;
  error *= scale;
  return scale * integral;
}

GroundResult LoopCurrent::Resistances() const {
  const double wavelengths = perimeter_m_ * k0_ / (2 * kPi);
  if (wavelengths > kLargestPerimeterWavelengths) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "perimeter of %.3f wavelengths: the loop's current is no longer that of a "
                  "small loop above %.2f",
                  wavelengths, kLargestPerimeterWavelengths);
    return GroundFault{GroundFault::kOutsideModel, text};
  }
  auto fault = [this](const char* which, double error, double value) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the %s integral did not converge: error estimate %.3g ohm on %.6g ohm, "
                  "tolerance %.0e",
                  which, error, value, limits_.tolerance);
    return GroundFault{GroundFault::kNotConverged, text};
  };
  double error = 0;
  bool ok = true;
  const double free = FarFieldResistance(false, error, ok);
  if (!ok) return fault("free-space far-field", error, free);
  if (loop_.ground.kind == GroundKind::kFreeSpace) return GroundFigures{free, free, free, 0};

  const double propagating = SpectralResistance(false, free, error, ok);
  if (!ok) return fault("propagating-spectrum", error, propagating);
  // Over a perfect ground the evanescent waves return unchanged in power:
  // their share of the resistance is zero, and the integral is skipped.
  double evanescent = 0;
  if (loop_.ground.kind == GroundKind::kLossy) {
    evanescent = SpectralResistance(true, free, error, ok);
    if (!ok) return fault("evanescent-spectrum", error, evanescent);
  }
  const double sky = FarFieldResistance(true, error, ok);
  if (!ok) return fault("sky far-field", error, sky);
  const double input = free + propagating + evanescent;
  return GroundFigures{free, input, sky, input - sky};
}

double LoopCurrent::GainDbi(double elevation_deg, double azimuth_deg, double input_resistance_ohm,
                            double loss_ohm) const {
  const double theta = (90 - elevation_deg) * kPi / 180;
  const double phi = azimuth_deg * kPi / 180;
  const bool over_ground = loop_.ground.kind != GroundKind::kFreeSpace;
  const double power = FarFieldPower(theta, phi, over_ground);
  const double gain = kImpedanceOfFreeSpace * k0_ * k0_ * power /
                      (4 * kPi * (input_resistance_ohm + loss_ohm));
  return 10 * std::log10(gain);
}

GroundResult EvaluateGround(const LoopOverGround& loop) { return LoopCurrent(loop).Resistances(); }

std::optional<std::string> CheckHeight(double height_m, double conductor_diameter_m) {
  const double minimum = kMinimumHeightRadii * conductor_diameter_m / 2;
  if (!std::isfinite(height_m)) return "not a finite number";
  if (!(height_m >= minimum)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "below %g m, %g conductor radii: closer to the ground the conductor is no "
                  "longer a thin wire beside its image",
                  minimum, kMinimumHeightRadii);
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> CheckLoopShape(const LoopShape& shape) {
  if (shape.sides != 0 && shape.sides < 3) return "a polygon needs at least 3 sides";
  if (!(shape.size_m > 0) || !std::isfinite(shape.size_m)) return "the loop's size must be above 0";
  if (!(shape.conductor_diameter_m > 0) || !std::isfinite(shape.conductor_diameter_m)) {
    return "the conductor's diameter must be above 0";
  }
  return std::nullopt;
}

}  // namespace magloop
