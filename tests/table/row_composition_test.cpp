#include "table/row_composition.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"

#include "auxfile/keyword_lookup.h"

namespace tabrix {
namespace {

using testing::selectionOf;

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
                    int rows = 1, TableFormat format = TableFormat::Mgx) {
  StringSink sink;
  TableWriter writer(sink, {.format = format});
  for (int i = 0; i < rows; ++i) composeRow(p, selectionOf(names), writer);
  writer.flush();
  return sink.text;
}

std::vector<std::string_view> everyProperty() {
  std::vector<std::string_view> all;
  for (const Property& property : kColumnTable) all.push_back(property.name);
  return all;
}

TEST(ComposeRow, EveryPropertyHasItsColumn) {
  const std::string table = compose(missingEverything(), everyProperty());
  EXPECT_EQ(table,
            // Missing reals and the values derived from them all show as 0;
            // the empty FILE, ERROR MESSAGE and FORMULA cells still take
            // their columns.
            "1\t\t0.\t0.\t0.\t\t0.\t\t0.\t0.\t0.\t0\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0\t"
            " CLOSED SHELL\t\t\t\tPM6\t0\t0.\t0\t0.\t\tcomplete\t\t\t0\t0\t0\t0.\t0.\t0.\t0.\t0.\t"
            "0.\t0.\t0.\t0.\t0\r\n");
}

TEST(ComposeRow, DerivedValuesAreComputedFromTheFields) {
  MoleculeProperties p = missingEverything();
  p.heatOfFormation = -10.0;
  p.electronicEnergy = -1000.0;
  p.coreCoreRepulsion = 900.0;
  p.homo = -10.5;
  p.lumo = 1.25;
  p.hasHomo = true;
  p.hasLumo = true;
  const std::string table =
      compose(p, {"HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)", "TOTAL ENERGY",
                  "HOMO LUMO GAP"});
  EXPECT_EQ(table, "-10.\t-41.84\t-100.\t11.75\r\n");
}

// The free energy G = H - TS of benzene's THERMO values at 298 K; missing
// when any of the three is.
TEST(ComposeRow, TheFreeEnergyIsComputedFromTheThermoValues) {
  MoleculeProperties p = missingEverything();
  p.heatOfFormationAtT = 22.96;
  p.temperature = 298.0;
  p.entropy = 64.641;
  p.hasHeatOfFormationAtT = true;
  p.hasTemperature = true;
  p.hasEntropy = true;
  EXPECT_EQ(compose(p, {"FREE ENERGY"}), "3.696982\r\n");
  EXPECT_EQ(compose(p, {"FREE ENERGY"}, 1, TableFormat::Csv), "3.696982000000002\n");
  p.hasEntropy = false;
  EXPECT_EQ(compose(p, {"FREE ENERGY"}), "0.\r\n");
  EXPECT_EQ(compose(p, {"FREE ENERGY"}, 1, TableFormat::Csv), "\n");
}

// The gap needs a HOMO and a LUMO: without a level above the HOMO (or the
// SOMO) it is the missing value, not -HOMO; without a HOMO (an atom with no
// doubly occupied level) it is missing too, not the LUMO.
TEST(ComposeRow, TheGapIsMissingWithoutALumoOrAHomo) {
  MoleculeProperties p = missingEverything();
  p.homo = -10.149;
  p.hasHomo = true;
  EXPECT_EQ(compose(p, {"HOMO", "LUMO", "HOMO LUMO GAP"}), "-10.149\t0.\t0.\r\n");
  p.hasLumo = true;  // a LUMO at exactly 0 eV is a level all the same
  EXPECT_EQ(compose(p, {"HOMO LUMO GAP"}), "10.149\r\n");
  MoleculeProperties atom = missingEverything();
  atom.somo = -16.78;
  atom.lumo = 77.001;
  atom.openLevels = 6;
  atom.hasLumo = true;
  const std::vector<std::string_view> frontier = {"HOMO", "SOMO", "LUMO", "HOMO LUMO GAP",
                                                  "NO. OF OPEN LEVELS"};
  EXPECT_EQ(compose(atom, frontier), "0.\t-16.78\t77.001\t0.\t6\r\n");
  EXPECT_EQ(compose(atom, frontier, 1, TableFormat::Csv), ",-16.78,77.001,,6\n");
}

TEST(ComposeRow, TheSelectionDecidesOrderAndRepeats) {
  MoleculeProperties p = missingEverything();
  p.num = 3;
  p.dipole = 2.5;
  p.pkaAtom = 14;
  p.pkaValue = 2.78971;
  EXPECT_EQ(compose(p, {"DIPOLE", "NUM", "DIPOLE", "PKA"}), "2.5\t3\t2.5\t14\t2.78971\r\n");
}

void hold(MoleculeProperties& p, std::initializer_list<MoleculeKey> keys) {
  for (const MoleculeKey key : keys) p.keysHeld |= std::uint64_t{1} << static_cast<unsigned>(key);
}

struct FormatCase {
  std::string name;
  MoleculeProperties record;
  std::vector<std::string_view> selection;
  std::string mgx;
  std::string csv;
  std::string tsv;
};

// One record in each format: the mgx row as it always was, whatever the
// record holds; in csv and tsv an empty cell for each value the block does
// not hold, also for the values derived from one that is missing.
TEST(ComposeRow, EachFormatWritesTheValuesTheBlockHolds) {
  MoleculeProperties held = missingEverything();
  held.num = 3;
  held.name = "2,2-dimethylpropane";
  held.comment = "say \"hi\"";
  held.file = "runs/a\nb.aux";
  held.heatOfFormation = -40.0;
  held.electronicEnergy = -1000.0;
  held.coreCoreRepulsion = 900.0;
  held.homo = -10.5;
  held.lumo = 1.25;
  held.hasHomo = true;
  held.hasLumo = true;
  held.pkaAtom = 14;
  held.pkaValue = 15.0;
  hold(held, {MoleculeKey::HeatOfFormation, MoleculeKey::EnergyElectronic,
              MoleculeKey::EnergyNuclear, MoleculeKey::PkaAtom, MoleculeKey::PkaValue});

  // A HOMO without a LUMO above it, a pKa atom without its value, and the
  // core-core repulsion without the electronic energy.
  MoleculeProperties partly = missingEverything();
  partly.homo = -10.149;
  partly.hasHomo = true;
  partly.coreCoreRepulsion = 900.0;
  partly.pkaAtom = 14;
  hold(partly, {MoleculeKey::EnergyNuclear, MoleculeKey::PkaAtom});

  MoleculeProperties openShell = missingEverything();
  openShell.homo = -11.909;
  openShell.somo = -9.326;
  openShell.lumo = 3.949;
  openShell.openLevels = 1;
  openShell.hasHomo = true;
  openShell.hasLumo = true;
  openShell.state = " UHF";

  const std::vector<std::string_view> some = {
      "NUM",  "NAME", "HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)", "TOTAL ENERGY",
      "COMMENT", "STATE", "HOMO", "LUMO", "HOMO LUMO GAP", "SOMO", "NO. OF OPEN LEVELS", "PKA",
      "FILE"};
  const std::vector<FormatCase> cases = {
      {"nothing held", missingEverything(), everyProperty(),
       "1\t\t0.\t0.\t0.\t\t0.\t\t0.\t0.\t0.\t0\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t0\t"
       " CLOSED SHELL\t\t\t\tPM6\t0\t0.\t0\t0.\t\tcomplete\t\t\t0\t0\t0\t0.\t0.\t0.\t0.\t0.\t0.\t0.\t"
       "0.\t0.\t0\r\n",
       "1" + std::string(23, ',') + "CLOSED SHELL,,,,PM6,,,,,,complete," + std::string(14, ',') +
           "\n",
       "1" + std::string(23, '\t') + "CLOSED SHELL\t\t\t\tPM6\t\t\t\t\t\tcomplete\t" +
           std::string(14, '\t') + "\n"},
      {"held values, texts to quote or mend", held, some,
       "3\t2,2-dimethylpropane\t-40.\t-167.36\t-100.\tsay \"hi\"\t CLOSED SHELL\t-10.5\t1.25\t"
       "11.75\t0.\t0\t14\t15.\truns/a b.aux\r\n",
       // No SOMO in a closed shell; its open levels are 0 all the same.
       "3,\"2,2-dimethylpropane\",-40.,-167.36,-100.,\"say \"\"hi\"\"\",CLOSED SHELL,-10.5,1.25,"
       "11.75,,0,14,15.,runs/a b.aux\n",
       "3\t2,2-dimethylpropane\t-40.\t-167.36\t-100.\tsay \"hi\"\tCLOSED SHELL\t-10.5\t1.25\t"
       "11.75\t\t0\t14\t15.\truns/a b.aux\n"},
      {"a gap without LUMO, no pKa value, one energy",
       partly,
       {"TOTAL ENERGY", "CORE-CORE REPULSION", "HOMO", "LUMO", "HOMO LUMO GAP", "PKA"},
       "900.\t900.\t-10.149\t0.\t0.\t14\t0.\r\n",
       ",900.,-10.149,,,14,\n",
       "\t900.\t-10.149\t\t\t14\t\n"},
      {"open shell", openShell, {"HOMO", "SOMO", "LUMO", "HOMO LUMO GAP", "NO. OF OPEN LEVELS", "STATE"},
       "-11.909\t-9.326\t3.949\t15.858\t1\t UHF\r\n",
       "-11.909,-9.326,3.949,15.858,1,UHF\n",
       "-11.909\t-9.326\t3.949\t15.858\t1\tUHF\n"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(compose(c.record, c.selection, 1, TableFormat::Mgx), c.mgx) << c.name;
    EXPECT_EQ(compose(c.record, c.selection, 1, TableFormat::Csv), c.csv) << c.name;
    EXPECT_EQ(compose(c.record, c.selection, 1, TableFormat::Tsv), c.tsv) << c.name;
  }
}

TEST(ComposeRow, AnEmptySelectionMakesEmptyLines) {
  EXPECT_EQ(compose(missingEverything(), {}, 2), "\r\n\r\n");
}

}  // namespace
}  // namespace tabrix
