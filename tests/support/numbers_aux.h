// A deterministic aux file whose numbers span the whole range of doubles, as
// the calculation program writes them and beyond: exact ties at the sixth
// decimal, every power of ten, fractional exponents, values too large for
// the fast cell format and the largest finite ones.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tabrix::testing {

inline std::string numbersAuxText(unsigned seed, int molecules) {
  std::mt19937_64 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto format = [](const char* pattern, auto... values) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return std::string(buffer);
  };
  // One number in one of the ways a number may be written.
  const auto number = [&]() -> std::string {
    const char* sign = pick(2) == 0 ? "-" : "+";
    switch (pick(7)) {
      case 0:  // the calculation program's own: +0.123456D+02, any exponent
        return format("%s0.%06dD%+03d", sign, pick(1000000), pick(661) - 330);
      case 1:  // an exact tie at the sixth decimal: an odd multiple of 2^-7
        return format("%s%d.%07d", sign, pick(1000), (2 * pick(64) + 1) * 78125);
      case 2:  // up to seventeen significant digits
        return format("%s%.*g", sign, 1 + pick(17),
                      std::uniform_real_distribution<double>(-1e7, 1e7)(random));
      case 3:  // large values, written in full in the table
        return format("%s%.15gE%d", sign, std::uniform_real_distribution<double>(1, 10)(random),
                      13 + pick(296));
      case 4:  // a fractional exponent
        return format("%s%d.%dD%+d.%d", sign, pick(10), pick(1000), pick(600) - 300, pick(100));
      case 5:  // the extremes
        return std::vector<std::string>{"1.7976931348623157D+308", "2.2250738585072014D-308",
                                        "4.9406564584124654D-324", "9.999999999999999D22",
                                        "1D23",  "1D210", "0.5D-6", "-0.0000005",
                                        "999999.9999995", "+0.780450D-02"}[static_cast<std::size_t>(pick(10))];
      default:  // plain decimals as the lines of numbers hold them
        return format("%s%d.%0*d", sign, pick(100), 1 + pick(9), pick(1000000000));
    }
  };
  const std::vector<std::string> keys = {
      "HEAT_OF_FORMATION:KCAL/MOL=", "ENERGY_ELECTRONIC:EV=", "ENERGY_NUCLEAR:EV=",
      "DIPOLE:DEBYE=", "IONIZATION_POTENTIAL:EV=", "MOLECULAR_WEIGHT:AMU=",
      "AREA:SQUARE ANGSTROMS=", "VOLUME:CUBIC ANGSTROMS=", "CPU_TIME:SECONDS[1]=",
      "SPIN_COMPONENT=", "TOTAL_SPIN=", "PKA_OF_MOST_IONIZABLE_HYDROGEN=", "GRADIENT_NORM="};
  std::string text = " START OF KYRAL PROGRAM\n";
  for (int k = 1; k <= molecules; ++k) {
    text += " START OF KYRAL FILE\n TITLE=\"numbers " + std::to_string(k) + "\"\n";
    for (const std::string& key : keys) text += " " + key + number() + "\n";
    text += " NUM_ELECTRONS=" + number() + "\n EIGENVALUES[004]=\n";
    for (int i = 0; i < 4; ++i) text += "  " + number();
    text += "\n MOLECULAR_ORBITAL_OCCUPANCIES[004]=\n 2.0000 2.0000 " + number() + " 0.0000\n";
  }
  text += " END OF KYRAL PROGRAM\n";
  return text;
}

}  // namespace tabrix::testing
