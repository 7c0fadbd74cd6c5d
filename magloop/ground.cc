// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/ground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/bessel.hpp>

namespace magloop {
namespace {

using Complex = std::complex<double>;
using boost::math::quadrature::gauss_kronrod;

constexpr double kPi = std::numbers::pi;
constexpr double kLightSpeed = 299792458.0;        // m/s, exact
constexpr double kMagneticConstant = 1.25663706212e-6;  // H/m, CODATA 2018
constexpr double kElectricConstant = 1 / (kMagneticConstant * kLightSpeed * kLightSpeed);
constexpr double kImpedanceOfFreeSpace = kMagneticConstant * kLightSpeed;
constexpr Complex kJ{0, 1};

// Bessel functions in double throughout: Boost's default carries a double
// argument in long double, five times slower here for digits the
// integrals' tolerance cannot use.
using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Each integral over an angle or a wavenumber (Gauss-Kronrod 15,
// adaptive) to a relative 1e-4 of its value (QuadratureLimits unless
// told), far inside the 15 % of the comparisons with NEC-2; the integrals
// over azimuth are in closed form (below). The tolerance is on the
// estimate |K15 - G7|, which bounds the error of the 7-point rule: the
// 15-point result that is kept is far closer (against the same integrals
// to 1e-8 over 1440 loops, shapes, soils and heights, within 6e-6).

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

// The breaks of an integral over the angle from the zenith, 0 to pi/2:
// the grazing break and, towards it from above, breaks 4, 16, 64, ...
// times as far from grazing, so that the rule meets the reflection's turn
// at its own scale (a fraction of a degree over sea water).
std::vector<double> TowardsGrazing(double grazing) {
  std::vector<double> stops{0.0, kPi / 2};
  for (double width = kPi / 2 - grazing; width > 0 && width < kPi / 2; width *= 4) {
    stops.push_back(kPi / 2 - width);
  }
  std::sort(stops.begin(), stops.end());
  return stops;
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
  // the distance s along the outline from the gap, the length ds, the
  // tangent (tu, tv).
  //
  // An element is at most a tenth of the wavelength long and at most a
  // quarter of its own height over the ground (its image is that near).
  // Where the lowest element's rule asks for more than the minimum, a
  // vertical circle's elements grow with their height, so that one low
  // over the ground is not cut everywhere as finely as at its bottom;
  // otherwise (and always for a horizontal loop, level over the ground, and
  // a polygon) they are equal.
  std::vector<double> u, v, s, ds, tu, tv;
  double centre_v = 0;
  const bool graded = vertical && elements > minimum_elements;
  if (n == 0) {
    const double b = loop.shape.size_m / 2;
    centre_v = vertical ? loop.height_m + b : 0;
    const double gap = std::atan2(dv, du);
    // Graded, the elements are equal steps of t, the count of elements
    // the rule asks for up to each point: a fine sum of the density
    // sqrt((4 / height)^2 + (10 / wavelength)^2 + (24 / perimeter)^2), the
    // last a cap of 24 elements a turn, which keeps the gap's region (at
    // the top, where the elements would be longest) as finely cut as equal
    // elements would; smooth, so that the rule keeps the geometric
    // convergence of equal steps round a closed outline. Each element
    // stands at its step's middle with the length ds/dt there (a change of
    // variable in the sum). Taken only where it needs fewer elements.
    std::vector<double> at_s, length;
    if (graded) {
      constexpr int kSteps = 4096;
      constexpr double kFinestTurn = 24;
      auto density = [&](double along) {
        const double height = centre_v + b * std::sin(gap + along / b);
        return std::sqrt(16 / (height * height) + 100 / (wavelength * wavelength) +
                         kFinestTurn * kFinestTurn / (turn_m * turn_m));
      };
      std::vector<double> count(kSteps + 1, 0);
      for (int k = 0; k < kSteps; ++k) count[k + 1] = count[k] + density((k + 0.5) * turn_m / kSteps) * turn_m / kSteps;
      const int graded_elements = std::max(minimum_elements, static_cast<int>(std::ceil(count[kSteps])));
      if (graded_elements < elements) {
        elements = graded_elements;
        int k = 0;
        for (int i = 0; i < elements; ++i) {
          const double target = count[kSteps] * (i + 0.5) / elements;
          while (count[k + 1] < target) ++k;
          const double f = (target - count[k]) / (count[k + 1] - count[k]);
          const double along = (k + f) * turn_m / kSteps;
          at_s.push_back(along);
          length.push_back(count[kSteps] / elements / density(along));
        }
      }
    }
    if (at_s.empty()) {
      for (int i = 0; i < elements; ++i) {
        at_s.push_back((i + 0.5) * turn_m / elements);
        length.push_back(turn_m / elements);
      }
    }
    for (int i = 0; i < elements; ++i) {
      const double psi = gap + at_s[i] / b;
      u.push_back(b * std::cos(psi));
      v.push_back(centre_v + b * std::sin(psi));
      s.push_back(at_s[i]);
      ds.push_back(length[i]);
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
    // midpoint, on an element boundary. (Not graded: a polygon's equal
    // elements share their offsets, and graded ones cost about as much.)
    std::vector<int> per_side(n, (elements + n - 1) / n);
    for (int& count : per_side) count += count % 2;
    elements = 0;
    for (const int count : per_side) elements += count;
    const double gap_s = PolygonGap(n, a, first, du, dv);
    for (int side = 0; side < n; ++side) {
      const double a0 = first + 2 * kPi * side / n, a1 = first + 2 * kPi * (side + 1) / n;
      const double u0 = circumradius * std::cos(a0), v0 = circumradius * std::sin(a0);
      const double u1 = circumradius * std::cos(a1), v1 = circumradius * std::sin(a1);
      for (int j = 0; j < per_side[side]; ++j) {
        const double f = (j + 0.5) / per_side[side];
        u.push_back(u0 + f * (u1 - u0));
        v.push_back(centre_v + v0 + f * (v1 - v0));
        s.push_back(std::fmod(a * (side + f) - gap_s + turn_m, turn_m));
        ds.push_back(a / per_side[side]);
        tu.push_back((u1 - u0) / a);
        tv.push_back((v1 - v0) / a);
      }
    }
  }

  // The current of a short-circuited line fed at the gap, unit current
  // through the gap (see the header), along the whole conductor: turn t
  // holds s from t times the perimeter on.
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
      // The line charge's share, dI/ds ds (times j / omega): the gap holds
      // none, the current running on through the capacitor (and, between
      // the turns of a winding, through its lead, which holds none either).
      charge_.push_back(-k0_ * std::sin(k0_ * (along - perimeter_m_ / 2)) / gap_current * ds[i]);
      x_.push_back(u[i]);
      wx_.push_back(current * ds[i] * tu[i]);
      if (vertical) {
        y_.push_back(mirror * offset);
        z_.push_back(v[i]);
        wy_.push_back(0);
        wz_.push_back(current * ds[i] * tv[i]);
      } else {
        y_.push_back(mirror * v[i]);
        z_.push_back(loop.height_m + offset);
        wy_.push_back(mirror * current * ds[i] * tv[i]);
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

// Every integral over azimuth below is done in closed form, element pair
// by element pair. With d = rho_i - rho_j the horizontal offset of two
// elements, x = kt |d| and d-hat its direction (Watson, Theory of Bessel
// Functions, 2.2; Abramowitz and Stegun 9.1.21):
//   int_0^2pi e^{j x cos(phi - beta)} dphi          = 2 pi J0(x),
//   int_0^2pi e^{j ...} phi-hat dphi                = 2 pi j J1(x) d-hat,
//   int_0^2pi e^{j ...} phi-hat phi-hat^T dphi      = pi (J0 + J2) I - 2 pi J2 d-hat d-hat^T,
// so a product of two sums over the elements, each linear in phi-hat and
// phi-hat-perp, integrates to a sum over pairs of Bessel functions of the
// pair's offset; the pairs share few offsets (a circle's are its chords),
// and the Bessel functions are taken once an offset.
LoopCurrent::Pairs LoopCurrent::BuildPairs() const {
  const std::size_t m = x_.size();
  Pairs table;
  std::vector<double> distances;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i; j < m; ++j) {
      const double dx = x_[i] - x_[j], dy = y_[i] - y_[j];
      const double distance = std::hypot(dx, dy);
      // (i, j) and (j, i) add up to twice the real part of one of them.
      const double count = i == j ? 1 : 2;
      const double horizontal = wx_[i] * wx_[j] + wy_[i] * wy_[j];
      double along_i = 0, along_j = 0;
      if (distance > 0) {
        along_i = (wx_[i] * dx + wy_[i] * dy) / distance;
        along_j = (wx_[j] * dx + wy_[j] * dy) / distance;
      }
      Pair pair;
      pair.i = i;
      pair.j = j;
      pair.offset = table.pairs.size();  // its offset's place in `distances`, for now
      distances.push_back(distance);
      pair.horizontal = count * horizontal;
      pair.across = count * (2 * along_i * along_j - horizontal);
      pair.tilt = count * (wz_[j] * along_i - wz_[i] * along_j);
      pair.upright = count * wz_[i] * wz_[j];
      pair.mixed = count * (wz_[i] * charge_[j] + charge_[i] * wz_[j]);
      pair.charge = count * charge_[i] * charge_[j];
      pair.theta_tilt_i = count * along_i;
      pair.theta_tilt_j = count * along_j;
      table.pairs.push_back(pair);

      // The whole sphere of free space: the same with the offset in three
      // dimensions (spherical Bessel functions, below).
      const double dz = z_[i] - z_[j];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      FreeSpacePair free;
      free.kr = k0_ * r;
      free.count = count;
      free.dot = horizontal + wz_[i] * wz_[j];
      if (r > 0) {
        free.along = (wx_[i] * dx + wy_[i] * dy + wz_[i] * dz) * (wx_[j] * dx + wy_[j] * dy + wz_[j] * dz) /
                     (r * r);
      }
      table.free_space.push_back(free);
    }
  }
  // Offsets equal to rounding share their Bessel functions: sorted, each
  // run of them within 1e-12 of its first becomes one.
  std::vector<std::size_t> order(distances.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
  std::vector<std::size_t> offset_of(distances.size());
  for (const std::size_t k : order) {
    const double distance = distances[k];
    if (table.offsets.empty() || distance - table.offsets.back() > 1e-12 * (1 + distance)) {
      table.offsets.push_back(distance);
    }
    offset_of[k] = table.offsets.size() - 1;
  }
  for (Pair& pair : table.pairs) pair.offset = offset_of[pair.offset];
  return table;
}

// J0, J1 and J2 of kt times every offset.
void LoopCurrent::OffsetBessels(const Pairs& table, double kt, std::vector<std::array<double, 3>>& bessel) {
  bessel.resize(table.offsets.size());
  for (std::size_t c = 0; c < table.offsets.size(); ++c) {
    const double x = kt * table.offsets[c];
    const double j0 = boost::math::cyl_bessel_j(0, x, DoublePolicy()), j1 = boost::math::cyl_bessel_j(1, x, DoublePolicy());
    // Upward recurrence is stable for the order below the argument.
    const double j2 = x > 2 ? 2 * j1 / x - j0 : boost::math::cyl_bessel_j(2, x, DoublePolicy());
    bessel[c] = {j0, j1, j2};
  }
}

// The free-space radiation resistance of a unit current, R = eta k^2 /
// (16 pi^2) int |N|^2 dOmega (the far field of a current distribution,
// Balanis, Antenna Theory, ch. 6), with the integral over the sphere done
// pair by pair: int (I - uu) e^{j k u.r} dOmega = 4 pi [(j0 - j1/x) I +
// j2 r-hat r-hat], x = k r (the plane-wave expansion, Abramowitz and
// Stegun 10.1.47, differentiated twice). It is also the real part of the
// elements' mutual impedances, which is what a method of moments sums.
double LoopCurrent::FreeSpaceResistance(const Pairs& table) const {
  double sum = 0;
  for (const FreeSpacePair& pair : table.free_space) {
    double transverse = 2.0 / 3, along = 0;
    if (pair.kr > 0) {
      const double j0 = boost::math::sph_bessel(0, pair.kr, DoublePolicy());
      const double j1 = boost::math::sph_bessel(1, pair.kr, DoublePolicy());
      transverse = j0 - j1 / pair.kr;
      along = boost::math::sph_bessel(2, pair.kr, DoublePolicy());
    }
    sum += pair.count * (transverse * pair.dot + along * pair.along);
  }
  return kImpedanceOfFreeSpace * k0_ * k0_ / (4 * kPi) * sum;
}

// |N|^2 over the ground integrated over azimuth at theta from the zenith,
// for the sky's share: with P = e^{j k cos(theta) z}, Q = 1/P (the mirror)
// an element adds e^{j k sin(theta) rho.phi-hat} times
//   alpha (phi-hat.w) + beta  to N_theta,  alpha = cos(theta) (P - R_TM Q),
//                                          beta = -sin(theta) w_z (P + R_TM Q),
//   gamma (phi-hat-perp.w)    to N_phi,    gamma = P + R_TE Q,
// as in FarFieldPower, and the pairs integrate by the relations above.
double LoopCurrent::SkyPowerOverAzimuth(const Pairs& table, double theta, std::vector<std::array<double, 3>>& bessel,
                                        std::vector<Complex>& per_element) const {
  const double st = std::sin(theta), ct = std::cos(theta);
  OffsetBessels(table, k0_ * st, bessel);
  const Reflection r = Reflect(loop_.ground, omega_, k0_, k0_ * st, Complex(k0_ * ct));
  const std::size_t m = x_.size();
  per_element.resize(3 * m);
  for (std::size_t i = 0; i < m; ++i) {
    const Complex p = std::polar(1.0, k0_ * ct * z_[i]), q = std::conj(p);
    per_element[3 * i] = ct * (p - r.tm * q);
    per_element[3 * i + 1] = -st * wz_[i] * (p + r.tm * q);
    per_element[3 * i + 2] = p + r.te * q;
  }
  // Only real parts are summed, the pair (j, i) being the conjugate of
  // (i, j); the products are written out in real arithmetic, which the
  // compiler keeps in registers (std::complex's product checks for NaN).
  double sum = 0;
  for (const Pair& pair : table.pairs) {
    const auto [j0, j1, j2] = bessel[pair.offset];
    const Complex* a = &per_element[3 * pair.i];
    const Complex* b = &per_element[3 * pair.j];
    // Re(x conj(y)) and Im(x conj(y)).
    auto re = [](Complex x, Complex y) { return x.real() * y.real() + x.imag() * y.imag(); };
    auto im = [](Complex x, Complex y) { return x.imag() * y.real() - x.real() * y.imag(); };
    sum += re(a[0], b[0]) * (j0 * pair.horizontal - j2 * pair.across) -
           2 * j1 * (im(a[0], b[1]) * pair.theta_tilt_i + im(a[1], b[0]) * pair.theta_tilt_j) +
           2 * j0 * re(a[1], b[1]) * (pair.i == pair.j ? 1 : 2) +
           re(a[2], b[2]) * (j0 * pair.horizontal + j2 * pair.across);
  }
  return kPi * sum;
}

// The radiation resistance through the upper hemisphere, R = eta k^2 /
// (16 pi^2) int |N|^2 dOmega over it for a unit current (Balanis, as
// above), azimuth in closed form and the angle from the zenith by the rule.
double LoopCurrent::SkyResistance(const Pairs& table, double& error, bool& converged) const {
  std::vector<std::array<double, 3>> bessel;
  std::vector<Complex> per_element;
  auto over_theta = [&](double theta) {
    return SkyPowerOverAzimuth(table, theta, bessel, per_element) * std::sin(theta);
  };
  double integral = 0;
  error = 0;
  const std::vector<double> stops = TowardsGrazing(GrazingBreak(loop_.ground, omega_));
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    double piece_error = 0, l1 = 0;
    integral += gauss_kronrod<double, 15>::integrate(over_theta, stops[i], stops[i + 1],
                                                     limits_.depth, limits_.tolerance,
                                                     &piece_error, &l1);
    error += piece_error;
  }
  const double scale = kImpedanceOfFreeSpace * k0_ * k0_ / (16 * kPi * kPi);
  converged = error <= 2 * limits_.tolerance * std::abs(integral);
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
// The azimuth of kt goes in closed form: with V = e^{-j kz z} an element's
// vertical factor, a pair adds V_i V_j times
//   TE:  pi (J0 - J2) w_i.w_j + 2 pi J2 (d.w_i)(d.w_j),
//   TM: [-kz^2 (pi (J0 + J2) w_i.w_j - 2 pi J2 (d.w_i)(d.w_j))
//        + 2 pi j J1 kt kz (w_zj d.w_i - w_zi d.w_j) + 2 pi kt^2 J0 w_zi w_zj] / k0^2,
// horizontal parts in the dot products, d the unit offset, x = kt |d|.
double LoopCurrent::SpectralResistance(const Pairs& table, bool evanescent, double free_ohm, double& error,
                                       bool& converged) const {
  const std::size_t m = x_.size();
  std::vector<Complex> vertical(m);
  std::vector<std::array<double, 3>> bessel;
  const double scale = omega_ * kMagneticConstant / (8 * kPi * kPi);
  auto at = [&](double kt, Complex kz, Complex weight) {
    for (std::size_t i = 0; i < m; ++i) vertical[i] = std::exp(-kJ * kz * z_[i]);
    const Reflection r = Reflect(loop_.ground, omega_, k0_, kt, kz);
    OffsetBessels(table, kt, bessel);
    // The four sums of V_i V_j times a real factor, in real arithmetic.
    double te_re = 0, te_im = 0, flat_re = 0, flat_im = 0;
    double tilt_re = 0, tilt_im = 0, upright_re = 0, upright_im = 0;
    double mixed_re = 0, mixed_im = 0, charge_re = 0, charge_im = 0;
    for (const Pair& pair : table.pairs) {
      const auto [j0, j1, j2] = bessel[pair.offset];
      const Complex vi = vertical[pair.i], vj = vertical[pair.j];
      const double v_re = vi.real() * vj.real() - vi.imag() * vj.imag();
      const double v_im = vi.real() * vj.imag() + vi.imag() * vj.real();
      const double te = j0 * pair.horizontal + j2 * pair.across;
      const double flat = j0 * pair.horizontal - j2 * pair.across;
      const double tilt = j1 * pair.tilt, upright = j0 * pair.upright;
      te_re += v_re * te, te_im += v_im * te;
      flat_re += v_re * flat, flat_im += v_im * flat;
      tilt_re += v_re * tilt, tilt_im += v_im * tilt;
      upright_re += v_re * upright, upright_im += v_im * upright;
      if (evanescent) {
        const double mixed = j0 * pair.mixed, charge = j0 * pair.charge;
        mixed_re += v_re * mixed, mixed_im += v_im * mixed;
        charge_re += v_re * charge, charge_im += v_im * charge;
      }
    }
    const Complex te{te_re, te_im};
    Complex tm;
    if (!evanescent) {
      tm = -kz * kz * Complex(flat_re, flat_im) + 2.0 * kJ * kt * kz * Complex(tilt_re, tilt_im) +
           2 * kt * kt * Complex(upright_re, upright_im);
    } else {
      // Far into the evanescent spectrum (u >> k0) the TM wave's part of a
      // closed loop's current is all but cancelled, and the form above
      // would take it as the difference of terms (u / k0)^2 times larger.
      // The current's divergence gives it directly: with L = K.J(K) =
      // omega rho(K) the charge's spectrum (continuity) and K = (kt, -kz),
      // k0 v.J = T = (k0^2 J_z + kz L) / kt, both parts scalars, so that
      // only J0 enters (derived here; the tests hold it to the quasi-static
      // eddy loss, where the cancellation is deepest).
      const double k2 = k0_ * k0_;
      tm = 2.0 / (kt * kt) *
           (k2 * k2 * Complex(upright_re, upright_im) +
            kJ * kz * k2 * Complex(mixed_re, mixed_im) - kz * kz * Complex(charge_re, charge_im));
    }
    return (kPi * weight * (r.te * te + r.tm * tm / (k0_ * k0_))).real();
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
    const std::vector<double> stops = TowardsGrazing(GrazingBreak(loop_.ground, omega_));
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) piece(f, stops[i], stops[i + 1], free_ohm);
  } else {
    // The range is broken where the integrand turns. Over a lossy soil at
    // u_t = k0 / sqrt|eps2|, where the TM reflection swings from -1 at
    // grazing (u = 0) to its near-normal value: for sea water a pole of it
    // lies a distance u_t from the origin, a thousandth of k0. At k0, below
    // which the TM part turns at low frequency. At the soil's branch point
    // u_b = k0 sqrt(eps_r - 1) (kt = k0 sqrt(eps_r)): a square-root edge on
    // the range for a lossless soil and close beside it for one of little
    // loss, smoothed by u = u_b (1 -+ s^2) on either side. And at 1 and 5
    // over the lowest element's height, whose reflection falls as
    // e^{-2 u z}. A piece that spans more than a factor of 4 between two
    // turns runs over ln u, where the turns of a pole off the axis look
    // alike at every scale.
    const double end = kEvanescentDecay / (2 * lowest_m_);
    auto f = [&](double u) { return at(std::sqrt(u * u + k0_ * k0_), Complex(0, -u), kJ); };
    double branch = 0, turn = 0;
    bool edge = false;
    if (loop_.ground.kind == GroundKind::kLossy) {
      const double permittivity = loop_.ground.relative_permittivity;
      const double loss = loop_.ground.conductivity_s_per_m / (omega_ * kElectricConstant);
      branch = k0_ * std::sqrt(permittivity - 1);
      turn = k0_ / std::sqrt(std::hypot(permittivity, loss));
      // Past a loss tangent of 0.1 the branch point stands far enough off
      // the axis that the rule needs no help there.
      edge = branch > 0 && branch < end / 2 && loss < 0.1 * permittivity;
    }
    std::vector<double> stops{0, end};
    for (const double at_u : {turn, k0_, branch, 1 / lowest_m_, 5 / lowest_m_}) {
      if (at_u > 0 && at_u < end) stops.push_back(at_u);
    }
    if (edge) {
      std::erase_if(stops, [&](double u) { return u > branch / 2 && u < 1.5 * branch; });
      stops.insert(stops.end(), {branch / 2, branch, 1.5 * branch});
    }
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      const double a = stops[i], b = stops[i + 1];
      const double floor = std::abs(scale * integral);
      if (edge && (a == branch || b == branch)) {
        const double side = a == branch ? 1 : -1;
        const double reach = std::sqrt(std::abs((a == branch ? b : a) / branch - 1));
        piece([&](double t) { return f(branch * (1 + side * t * t)) * 2 * branch * t; }, 0.0, reach,
              floor);
      } else if (a > 0 && b > 4 * a && i + 2 < stops.size()) {
        piece([&](double s) { return f(std::exp(s)) * std::exp(s); }, std::log(a), std::log(b),
              floor);
      } else {
        piece(f, a, b, floor);
      }
    }
  }
  converged = error <= 2 * limits_.tolerance * (std::abs(integral) + free_ohm / scale);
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
  // The element pairs the integrals sum over: built here, not with the
  // elements, since a far field alone (a pattern's gain) needs none.
  const Pairs pairs = BuildPairs();
  const double free = FreeSpaceResistance(pairs);
  if (loop_.ground.kind == GroundKind::kFreeSpace) return GroundFigures{free, free, free, 0};

  const double propagating = SpectralResistance(pairs, false, free, error, ok);
  if (!ok) return fault("propagating-spectrum", error, propagating);
  // Over a perfect ground the evanescent waves return unchanged in power:
  // their share of the resistance is zero, and the integral is skipped.
  double evanescent = 0;
  if (loop_.ground.kind == GroundKind::kLossy) {
    evanescent = SpectralResistance(pairs, true, free, error, ok);
    if (!ok) return fault("evanescent-spectrum", error, evanescent);
  }
  const double sky = SkyResistance(pairs, error, ok);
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
