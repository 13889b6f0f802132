#include "table/row_composition.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"

#include "auxfile/keyword_lookup.h"

namespace tabrix {
namespace {

using testing::positionOf;

PropertySelection select(const std::vector<std::string_view>& names) {
  PropertySelection selection;
  for (const std::string_view name : names) selection.positions.push_back(positionOf(name));
  return selection;
}

MoleculeProperties missingEverything() {
  MoleculeProperties p;
  p.num = 1;
  for (double* real : {&p.heatOfFormation, &p.electronicEnergy, &p.coreCoreRepulsion, &p.dipole,
                       &p.ionizationPotential, &p.spinComponent, &p.totalSpin, &p.cosmoArea,
                       &p.cosmoVolume, &p.molecularWeight, &p.cpuTime, &p.pkaValue,
                       &p.gradientNorm}) {
    *real = MissingReal;
  }
  p.method = "PM6";
  p.state = " CLOSED SHELL";
  return p;
}

std::string compose(const MoleculeProperties& p, const std::vector<std::string_view>& names,
                    int rows = 1) {
  StringSink sink;
  TableWriter writer(sink);
  for (int i = 0; i < rows; ++i) composeRow(p, select(names), writer);
  writer.flush();
  return sink.text;
}

TEST(ComposeRow, EveryPropertyHasItsColumn) {
  std::vector<std::string_view> all;
  for (const Property& property : kColumnTable) all.push_back(property.name);
  const std::string table = compose(missingEverything(), all);
  EXPECT_EQ(table,
            // Missing reals and the values derived from them all show as 0;
            // the empty FILE cell still takes its column.
            "1\t\t0.\t0.\t0.\t\t0.\t\t0.\t0.\t0.\t0\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0\t"
            " CLOSED SHELL\t\t\t\tPM6\t0\t0.\t0\t0.\t\r\n");
}

TEST(ComposeRow, DerivedValuesAreComputedFromTheFields) {
  MoleculeProperties p = missingEverything();
  p.heatOfFormation = -10.0;
  p.electronicEnergy = -1000.0;
  p.coreCoreRepulsion = 900.0;
  p.homo = -10.5;
  p.lumo = 1.25;
  p.hasLumo = true;
  const std::string table =
      compose(p, {"HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)", "TOTAL ENERGY",
                  "HOMO LUMO GAP"});
  EXPECT_EQ(table, "-10.\t-41.84\t-100.\t11.75\r\n");
}

// The gap needs a HOMO and a LUMO: without a level above the HOMO (or the
// SOMO) it is the missing value, not -HOMO.
TEST(ComposeRow, TheGapIsMissingWithoutALumo) {
  MoleculeProperties p = missingEverything();
  p.homo = -10.149;
  EXPECT_EQ(compose(p, {"HOMO", "LUMO", "HOMO LUMO GAP"}), "-10.149\t0.\t0.\r\n");
  p.hasLumo = true;  // a LUMO at exactly 0 eV is a level all the same
  EXPECT_EQ(compose(p, {"HOMO LUMO GAP"}), "10.149\r\n");
}

TEST(ComposeRow, TheSelectionDecidesOrderAndRepeats) {
  MoleculeProperties p = missingEverything();
  p.num = 3;
  p.dipole = 2.5;
  p.pkaAtom = 14;
  p.pkaValue = 2.78971;
  EXPECT_EQ(compose(p, {"DIPOLE", "NUM", "DIPOLE", "PKA"}), "2.5\t3\t2.5\t14\t2.78971\r\n");
}

TEST(ComposeRow, AnEmptySelectionMakesEmptyLines) {
  EXPECT_EQ(compose(missingEverything(), {}, 2), "\r\n\r\n");
}

}  // namespace
}  // namespace tabrix
