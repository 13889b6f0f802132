#include "auxfile/real_power.h"

#include <cmath>
#include <limits>

namespace tabrix {
namespace {

// A real held as an unevaluated sum of two doubles, hi + lo with |lo| at
// most half a unit in the last place of hi: about 106 bits, enough that
// rounding the result to one double is almost always the correct rounding.
struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

// The exact sum of two doubles.
DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The exact sum when |a| >= |b|.
DoubleDouble quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// The exact product of two doubles by splitting each into halves of 26
// bits (no fused multiply-add needed, so it is the same everywhere).
DoubleDouble twoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ta = kSplitter * a;
  const double aHi = ta - (ta - a);
  const double aLo = a - aHi;
  const double tb = kSplitter * b;
  const double bHi = tb - (tb - b);
  const double bLo = b - bHi;
  const double p = a * b;
  return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = twoSum(a.hi, b.hi);
  const DoubleDouble t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = quickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return quickTwoSum(s.hi, s.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = twoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quickTwoSum(p.hi, p.lo);
}

constexpr DoubleDouble kLog2Of10 = {3.321928094887362, 1.661617516973592e-16};
constexpr DoubleDouble kLnOf2 = {0.6931471805599453, 2.3190468138462996e-17};

// 1/n! for n = 1 to 11.
constexpr DoubleDouble kInverseFactorials[] = {
    {1.0, 0.0},
    {0.5, 0.0},
    {0.16666666666666666, 9.25185853854297e-18},
    {0.041666666666666664, 2.3129646346357427e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {0.001388888888888889, -5.300543954373577e-20},
    {0.0001984126984126984, 1.7209558293420705e-22},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {2.755731922398589e-07, 2.3767714622250297e-23},
    {2.505210838544172e-08, -1.448814070935912e-24},
};

// e^r - 1 for |r| <= ln(2)/2: r is divided by 2^8, the series summed,
// and the result squared back up with e^2y - 1 = m (m + 2), m = e^y - 1,
// which keeps the precision of a small result.
DoubleDouble expMinusOne(DoubleDouble r) {
  constexpr int kHalvings = 8;
  constexpr double kScale = 1.0 / (1 << kHalvings);
  const DoubleDouble y = {r.hi * kScale, r.lo * kScale};
  constexpr int kTerms = sizeof kInverseFactorials / sizeof kInverseFactorials[0];
  DoubleDouble sum = kInverseFactorials[kTerms - 1];
  for (int n = kTerms - 2; n >= 0; --n) sum = add(multiply(sum, y), kInverseFactorials[n]);
  DoubleDouble m = multiply(sum, y);
  for (int i = 0; i < kHalvings; ++i) m = multiply(m, add(m, {2.0, 0.0}));
  return m;
}

}  // namespace

double realPowerOfTen(double exponent) {
  if (std::isnan(exponent)) return exponent;
  // Far outside the range of doubles the power is infinite or zero.
  if (exponent > 400.0) return std::numeric_limits<double>::infinity();
  if (exponent < -400.0) return 0.0;
  // 10^x = 2^n * 2^f with n whole and |f| <= 1/2, and 2^f = e^(f ln 2).
  const DoubleDouble t = multiply({exponent, 0.0}, kLog2Of10);
  const double n = std::nearbyint(t.hi);
  const DoubleDouble f = add(twoSum(t.hi, -n), {t.lo, 0.0});
  const DoubleDouble m = expMinusOne(multiply(f, kLnOf2));
  const DoubleDouble power = add({1.0, 0.0}, m);  // in [0.7, 1.5)
  if (n > -1022) return std::ldexp(power.hi, static_cast<int>(n));  // a normal double: exact scaling
  // A subnormal result has fewer bits than power.hi: round the double-double
  // once, to a whole number of the smallest subnormal 2^-1074.
  const double scale = std::ldexp(1.0, static_cast<int>(n) + 1074);
  const double high = power.hi * scale;
  const double low = power.lo * scale;
  double units = std::nearbyint(high);
  const double rest = (high - units) + low;
  const bool odd = std::fmod(units, 2.0) != 0.0;
  if (rest > 0.5 || (rest == 0.5 && odd)) units += 1.0;
  if (rest < -0.5 || (rest == -0.5 && odd)) units -= 1.0;
  return std::ldexp(units, -1074);
}

}  // namespace tabrix
