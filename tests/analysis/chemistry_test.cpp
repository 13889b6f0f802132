// What identifies a molecule, its thermochemistry and its vibrations, as the
// rules read them from a block: the formula text, the spin words, the
// charge, the first elements of the THERMO arrays, the imaginary count and
// the values a block without the keys lacks.
#include "analysis/chemistry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/molecule_analysis.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

MoleculeProperties analyzed(const std::string& lines) {
  return analyzeMolecule(testing::storeFromText(" START OF KYRAL FILE\n" + lines), 1);
}

TEST(SpinWords, TheFirstWholeWordDecides) {
  struct Case {
    std::string keywords;
    int multiplicity;
  };
  const std::vector<Case> cases = {
      {" PM7 UHF DOUBLET AUX", 2}, {" PM7 CHARGE=3 QUARTET", 4}, {" PM7 UHF SEPTET 1SCF", 7},
      {" SINGLET", 1},           {" TRIPLET DOUBLET", 3},       {" NONET", 9},
      {" OCTET SEXTET", 8},       {" QUINTET", 5},              {" PM7 AUX", 0},
      {" XTRIPLET TRIPLETX", 0},  {" MS=1,TRIPLET", 3},         {"", 0},
      {" triplet", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(spinWordMultiplicity(c.keywords), c.multiplicity) << c.keywords;
}

TEST(Chemistry, IdentityOfTheMolecule) {
  struct Case {
    const char* name;
    std::string lines;
    std::string formula;
    bool hasAtoms;
    std::int64_t atoms;
    bool hasCharge;
    std::int64_t charge;
    bool hasMultiplicity;
    std::int64_t multiplicity;
  };
  const std::string benzene = " EMPIRICAL_FORMULA=\"C6 H6  =    12 atoms\"\n";
  const std::vector<Case> cases = {
      {"benzene", benzene + " ATOM_CORE[12]=\n  4  4  4  4  4  4  1  1  1  1  1  1\n"
                            " NUM_ELECTRONS=30\n",
       "C6H6", true, 12, true, 0, true, 1},
      {"a trication, a quartet by its keywords",
       " KEYWORDS=\" PM7 CHARGE=3 QUARTET\"\n EMPIRICAL_FORMULA=\"Cr O6 H12  =    19 atoms\"\n"
       " ATOM_CORE[04]=\n  6.0  6  1  1\n NUM_ELECTRONS=11\n",
       "CrO6H12", true, 19, true, 3, true, 4},
      {"alpha and beta electrons", " NUM_ALPHA_ELECTRONS=4\n NUM_BETA_ELECTRONS=6\n NUM_ELECTRONS=10\n",
       "", false, 0, false, 0, true, 3},
      {"odd electrons alone", " NUM_ELECTRONS=13\n", "", false, 0, false, 0, true, 2},
      {"a formula without its atoms", " EMPIRICAL_FORMULA=\"H2 O\"\n", "H2O", false, 0, false, 0,
       false, 0},
      {"no key at all", " TITLE=\"x\"\n", "", false, 0, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    const MoleculeProperties p = analyzed(c.lines);
    EXPECT_EQ(p.formulaText(), c.formula) << c.name;
    EXPECT_EQ(p.hasAtoms, c.hasAtoms) << c.name;
    EXPECT_EQ(p.atoms, c.atoms) << c.name;
    EXPECT_EQ(p.hasCharge, c.hasCharge) << c.name;
    EXPECT_EQ(p.charge, c.charge) << c.name;
    EXPECT_EQ(p.hasMultiplicity, c.hasMultiplicity) << c.name;
    EXPECT_EQ(p.multiplicity, c.multiplicity) << c.name;
  }
}

TEST(Chemistry, ThermochemistryAndVibrations) {
  const std::string thermo =
      " ZERO_POINT_ENERGY:KCAL/MOL=    60.171707\n"
      " THERMODYNAMIC_PROPERTIES_TEMPS:K[003]= \n  298.000  200.000  210.000\n"
      " H_O_F(T):KCAL/MOL[003]= \n     22.96     20.00     21.00\n"
      " ENTHALPY_TOT:CAL/MOL[003]= \n   3429.6    1.0    2.0\n"
      " ENTROPY_TOT:CAL/K/MOL[003]= \n    64.641    1.0    2.0\n"
      " HEAT_CAPACITY_TOT:CAL/K/MOL[003]= \n    19.115    1.0    2.0\n";
  struct Case {
    const char* name;
    std::string frequencies;
    bool hasLowest;
    double lowest;
    bool hasFrequencies;
    std::int64_t imaginary;
  };
  const std::vector<Case> cases = {
      {"a minimum", " VIB._FREQ:CM(-1)[004]=\n   346.28  400.0     0.03   -41.19\n", true, 346.28,
       true, 0},
      {"a saddle point", " VIB._FREQ:CM(-1)[004]=\n -1390.73  500.0   600.0    0.01\n", true,
       -1390.73, true, 1},
      {"away from its minimum", " VIB._FREQ:CM(-1)[005]=\n  -90.1  -50.2  -3.3  10.0  -1.0\n",
       true, -90.1, true, 3},
      {"no vibrations", "", false, MissingReal, false, 0},
  };
  for (const Case& c : cases) {
    const MoleculeProperties p = analyzed(thermo + c.frequencies);
    EXPECT_EQ(p.zeroPointEnergy, 60.171707) << c.name;
    EXPECT_EQ(p.temperature, 298.0) << c.name;
    EXPECT_EQ(p.heatOfFormationAtT, 22.96) << c.name;
    EXPECT_EQ(p.enthalpy, 3429.6) << c.name;
    EXPECT_EQ(p.entropy, 64.641) << c.name;
    EXPECT_EQ(p.heatCapacity, 19.115) << c.name;
    EXPECT_EQ(p.hasLowestFrequency, c.hasLowest) << c.name;
    EXPECT_EQ(p.lowestFrequency, c.lowest) << c.name;
    EXPECT_EQ(p.hasFrequencies, c.hasFrequencies) << c.name;
    EXPECT_EQ(p.imaginaryFrequencies, c.imaginary) << c.name;
  }
  const MoleculeProperties none = analyzed(" TITLE=\"x\"\n");
  EXPECT_FALSE(none.hasTemperature || none.hasHeatOfFormationAtT || none.hasEnthalpy ||
               none.hasEntropy || none.hasHeatCapacity || none.hasFrequencies);
  EXPECT_EQ(none.zeroPointEnergy, MissingReal);
  EXPECT_EQ(none.polarizability, MissingReal);
}

}  // namespace
}  // namespace tabrix
