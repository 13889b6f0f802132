#include "analysis/electronic_structure.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/molecule_analysis.h"
#include "analysis/molecule_scan.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

std::vector<Level> levels(const std::vector<double>& energies,
                          const std::vector<double>& occupancies) {
  std::vector<Level> result;
  for (std::size_t i = 0; i < energies.size(); ++i) result.push_back({energies[i], occupancies[i]});
  return result;
}

struct FrontierCase {
  std::string name;
  std::vector<Level> levels;
  FrontierLevels expected;
};

TEST(FindFrontierLevels, TheRunOfDoublyOccupiedLevelsAndTheLevelAboveIt) {
  const std::vector<double> e = {-20, -15, -10, 1, 2, 3};
  const std::vector<FrontierCase> cases = {
      {"closed shell", levels(e, {2, 2, 2, 0, 0, 0}), {-10, 1, 0, 0, true, true}},
      {"one partly occupied level", levels(e, {2, 2, 2, 1, 0, 0}), {-10, 2, 1, 1, true, true}},
      {"open levels end at a level of another occupancy", levels(e, {2, 2, 2, 1, 1, 0.5}),
       {-10, 3, 1, 2, true, true}},
      {"open levels hold the SOMO's occupancy, whatever it is", levels(e, {2, 2, 1.5, 1.5, 1.5, 0}),
       {-15, 3, -10, 3, true, true}},
      {"within 1.0e-6 of the SOMO's occupancy counts as open", levels(e, {2, 1, 1.0000005, 0, 0, 0}),
       {-20, 1, -15, 2, true, true}},
      {"2.0e-6 from the SOMO's occupancy does not", levels(e, {2, 1, 1.000002, 0, 0, 0}),
       {-20, -10, -15, 1, true, true}},
      {"exactly 1.0e-6 from the SOMO's occupancy counts as open",
       levels(e, {2, 1.4e-6, 2.4e-6, 0, 0, 0}), {-20, 1, -15, 2, true, true}},
      // No doubly occupied level (an atom or ion of high spin): the open
      // levels start at the first, and there is no HOMO.
      {"a first level with one electron", levels(e, {1, 0, 0, 0, 0, 0}),
       {0, -15, -20, 1, true, false}},
      {"three open levels from the first", levels(e, {1, 1, 1, 0, 0, 0}), {0, 1, -20, 3, true, false}},
      {"every level open", levels(e, {1, 1, 1, 1, 1, 1}), {0, 0, -20, 6, false, false}},
      {"a first level of 1.5 electrons", levels(e, {1.5, 0.5, 0, 0, 0, 0}),
       {0, -15, -20, 1, true, false}},
      {"a first level without electrons", levels(e, {0, 2, 1, 0, 0, 0}), {0, 0, 0, 0, false, false}},
      {"a first level within 1.0e-6 of empty", levels(e, {0.0000005, 1, 0, 0, 0, 0}),
       {0, 0, 0, 0, false, false}},
      {"no levels", {}, {0, 0, 0, 0, false, false}},
      {"every level doubly occupied", levels({-3, -2}, {2, 2}), {-2, 0, 0, 0, false, true}},
      {"the SOMO is the last level", levels({-3, -2}, {2, 1}), {-3, 0, -2, 1, false, true}},
      {"within 1.0e-6 of 2 counts as doubly occupied", levels({-3, -2, 5}, {2, 1.9999995, 0}),
       {-2, 5, 0, 0, true, true}},
      {"1.99 is not doubly occupied", levels({-3, -2, 5}, {2, 1.99, 0}), {-3, 5, -2, 1, true, true}},
      {"within 1.0e-6 of 0 counts as empty", levels({-3, -2, 5}, {2, 0.0000005, 0}),
       {-3, -2, 0, 0, true, true}},
      {"energies out of order are used in list order", levels({5, -30, 7}, {2, 2, 0}),
       {-30, 7, 0, 0, true, true}},
  };
  for (const FrontierCase& c : cases) {
    const FrontierLevels f = findFrontierLevels(c.levels);
    EXPECT_EQ(f.homo, c.expected.homo) << c.name;
    EXPECT_EQ(f.lumo, c.expected.lumo) << c.name;
    EXPECT_EQ(f.somo, c.expected.somo) << c.name;
    EXPECT_EQ(f.openLevels, c.expected.openLevels) << c.name;
    EXPECT_EQ(f.hasLumo, c.expected.hasLumo) << c.name;
    EXPECT_EQ(f.hasHomo, c.expected.hasHomo) << c.name;
  }
}

TEST(FindFrontierLevels, TheOccupancyBoundsAreReadAsTheFileWritesThem) {
  // "0.000001" read digit by digit lies just above 1.0e-6: the level is not
  // empty, so it is a SOMO.
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n EIGENVALUES[3]=\n -3 -2 5\n"
      " MOLECULAR_ORBITAL_OCCUPANCIES[3]=\n 2.0 0.000001 0.0\n");
  MoleculeProperties p = scanMolecule(store, 1);
  summarizeElectronicStructure(p, store, 1);
  EXPECT_EQ(p.somo, -2.0);
  EXPECT_EQ(p.openLevels, 1);
}

// The record's texts are views into the store, which must outlive them.
struct Summary {
  explicit Summary(const std::string& body)
      : store(storeFromText(" START OF KYRAL FILE\n" + body)), p(analyzeMolecule(store, 1)) {}
  AuxLineStore store;
  MoleculeProperties p;
};

MoleculeProperties summarize(const std::string& body) {
  // Texts are not kept: only numbers are compared through this helper.
  return Summary(body).p;
}

TEST(SummarizeElectronicStructure, FilledLevelsAreHalfTheRoundedElectronCount) {
  struct Case {
    std::string electrons;
    std::int32_t filled;
  };
  const std::vector<Case> cases = {{"9", 4}, {"8.5", 4}, {"-3", -1}, {"24", 12}, {"024", 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(summarize(" NUM_ELECTRONS=" + c.electrons + "\n").filledLevels, c.filled)
        << c.electrons;
  }
  EXPECT_EQ(summarize(" TITLE=\"x\"\n").filledLevels, 0);
}

TEST(SummarizeElectronicStructure, StateTextDefaultsBySpin) {
  EXPECT_EQ(Summary(" TITLE=\"x\"\n").p.state, " CLOSED SHELL");
  EXPECT_EQ(Summary(" NUM_ALPHA_ELECTRONS=7\n").p.state, " UHF");
  EXPECT_EQ(Summary(" STATE=\"   \"\n NUM_ALPHA_ELECTRONS=1\n").p.state, " UHF");
  EXPECT_EQ(Summary(" POLAR_AVE_ALPHA:CUBIC ANGSTROMS=+0.1D+02\n").p.state, " CLOSED SHELL");
  EXPECT_EQ(Summary(" STATE=\" 1 TRIPLET A\"\"\n").p.state, " 1 TRIPLET A\"");
}

TEST(SummarizeElectronicStructure, OpenShellListsMergeIntoLevels) {
  const MoleculeProperties p = summarize(
      " NUM_ELECTRONS=7\n NUM_ALPHA_ELECTRONS=4\n"
      " ALPHA_EIGENVALUES[6]=\n -30 -20 -10.5 -5 1 2\n"
      " BETA_EIGENVALUES[6]=\n -29 -19 -9.8 -1 3 1\n"
      " ALPHA_MOLECULAR_ORBITAL_OCCUPANCIES[6]=\n 1 1 1 1 0 0\n"
      " BETA_MOLECULAR_ORBITAL_OCCUPANCIES[6]=\n 1 1 1 0 0 0\n");
  EXPECT_TRUE(p.openShell);
  EXPECT_EQ(p.filledLevels, 3);
  EXPECT_EQ(p.homo, -10.5);  // the lower of the alpha and beta energies
  EXPECT_EQ(p.somo, -5.0);
  EXPECT_EQ(p.lumo, 1.0);
  EXPECT_EQ(p.openLevels, 1);
}

// Merged occupancies of a UHF run over the energies -20 -15 -10 1 2 3: a
// doublet, a triplet, three open levels to the top of the list, and C.I.
// natural occupancies that differ from level to level. The gap shows as
// LUMO - HOMO when there is a LUMO, else 0.
TEST(SummarizeElectronicStructure, SeveralOpenLevelsAndTheLumoAboveThem) {
  struct Case {
    std::vector<double> occupancies;
    double homo;
    double somo;
    double lumo;
    double gap;
    std::int32_t openLevels;
  };
  const std::vector<Case> cases = {
      {{2, 2, 2, 1, 0, 0}, -10, 1, 2, 12, 1},
      {{2, 2, 2, 1, 1, 0}, -10, 1, 3, 13, 2},
      {{2, 2, 2, 1, 1, 1}, -10, 1, 0, 0, 3},
      {{2, 2, 1.9825, 0.9999, 1.017, 0}, -15, -10, 1, 16, 1},
  };
  for (const Case& c : cases) {
    // Each level's electrons split into alpha and beta ones; the beta
    // energies lie higher, so the alpha energies are the levels'.
    std::string alpha;
    std::string beta;
    for (const double occupancy : c.occupancies) {
      const double alphaOccupancy = occupancy < 1 ? occupancy : 1;
      alpha.append(" ").append(std::to_string(alphaOccupancy));
      beta.append(" ").append(std::to_string(occupancy - alphaOccupancy));
    }
    const MoleculeProperties p = summarize(
        " ALPHA_EIGENVALUES[6]=\n -20 -15 -10 1 2 3\n BETA_EIGENVALUES[6]=\n -19 -14 -9 2 3 4\n"
        " ALPHA_MOLECULAR_ORBITAL_OCCUPANCIES[6]=\n" + alpha + "\n"
        " BETA_MOLECULAR_ORBITAL_OCCUPANCIES[6]=\n" + beta + "\n");
    const std::string name = "occupancies" + alpha + " +" + beta;
    ASSERT_TRUE(p.openShell) << name;
    EXPECT_EQ(p.homo, c.homo) << name;
    EXPECT_EQ(p.somo, c.somo) << name;
    EXPECT_EQ(p.lumo, c.lumo) << name;
    EXPECT_EQ(p.hasLumo, c.gap != 0) << name;
    if (p.hasLumo) {
      EXPECT_EQ(p.lumo - p.homo, c.gap) << name;
    }
    EXPECT_EQ(p.openLevels, c.openLevels) << name;
  }
}

TEST(SummarizeElectronicStructure, AClosedShellBlockIgnoresTheOpenShellLists) {
  const MoleculeProperties p = summarize(
      " EIGENVALUES[3]=\n -9 -8 1\n MOLECULAR_ORBITAL_OCCUPANCIES[3]=\n 2 2 0\n");
  EXPECT_EQ(p.homo, -8.0);
  EXPECT_EQ(p.lumo, 1.0);
}

TEST(SummarizeElectronicStructure, TheShortestListDecidesTheLevelCount) {
  // Two energies for three occupancies: the third level does not exist, so
  // no LUMO is found above the run.
  MoleculeProperties p = summarize(
      " EIGENVALUES[2]=\n -9 -8\n MOLECULAR_ORBITAL_OCCUPANCIES[3]=\n 2 2 0\n");
  EXPECT_EQ(p.homo, -8.0);
  EXPECT_TRUE(p.hasHomo);
  EXPECT_EQ(p.lumo, 0.0);
  EXPECT_FALSE(p.hasLumo);
  // Without occupancies there are no levels at all.
  p = summarize(" EIGENVALUES[2]=\n -9 -8\n");
  EXPECT_EQ(p.homo, 0.0);
  EXPECT_FALSE(p.hasHomo);
  // An open-shell block missing one of its four lists has no levels either.
  p = summarize(
      " ALPHA=1\n ALPHA_EIGENVALUES[2]=\n -9 -8\n BETA_EIGENVALUES[2]=\n -9 -8\n"
      " ALPHA_MOLECULAR_ORBITAL_OCCUPANCIES[2]=\n 1 1\n");
  EXPECT_EQ(p.homo, 0.0);
  EXPECT_FALSE(p.hasHomo);
}

TEST(SummarizeElectronicStructure, ListsLongerThanTheAoCountAreKept) {
  const MoleculeProperties p = summarize(
      " AO_ATOMINDEX[002]=\n 1 1\n EIGENVALUES[4]=\n -9 -8 -7 1\n"
      " MOLECULAR_ORBITAL_OCCUPANCIES[4]=\n 2 2 2 0\n");
  EXPECT_EQ(p.homo, -7.0);
  EXPECT_EQ(p.lumo, 1.0);
}

}  // namespace
}  // namespace tabrix
