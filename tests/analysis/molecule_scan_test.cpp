#include "analysis/molecule_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/electronic_structure.h"
#include "auxfile/keyword_lookup.h"
#include "support/fixture_texts.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

TEST(DetectMethod, TheLaterLabelInTheListWins) {
  struct Case {
    std::string keywords;
    std::string method;
  };
  const std::vector<Case> cases = {
      {"", "PM6"},
      {" PM6 PKA EPS=78.4 AUX", "PM6"},
      {" AM1 UHF", "AM1"},
      {" PM3 MNDO", "MNDO"},
      {" MNDO PM3", "MNDO"},
      {" AM1 PM3", "PM3"},
      {" PM6-DH2", "PM6-DH2"},
      {" RM1 PM6-DH2", "PM6-DH2"},
      {" am1", "PM6"},
      {" XAM1X", "AM1"},
      {" PM7 AUX", "PM7"},
      {" PM7 MNDO", "PM7"},
  };
  for (const Case& c : cases) EXPECT_EQ(detectMethod(c.keywords), c.method) << c.keywords;
}

TEST(ScanMolecule, ABlockWithoutKeysGivesTheNotFoundValues) {
  const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n  1 2 3\n");
  MoleculeProperties p = scanMolecule(store, 1);
  summarizeElectronicStructure(p, store, 1);
  EXPECT_EQ(p.num, 1);
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.comment, "");
  EXPECT_EQ(p.keywords, "");
  EXPECT_EQ(p.pointGroup, "");
  EXPECT_EQ(p.version, "");
  EXPECT_EQ(p.date, "");
  EXPECT_EQ(p.method, "PM6");
  EXPECT_EQ(p.state, " CLOSED SHELL");
  for (const double real : {p.heatOfFormation, p.electronicEnergy, p.coreCoreRepulsion, p.dipole,
                            p.ionizationPotential, p.spinComponent, p.totalSpin, p.cosmoArea,
                            p.cosmoVolume, p.molecularWeight, p.cpuTime, p.pkaValue,
                            p.gradientNorm}) {
    EXPECT_EQ(real, MissingReal);
  }
  EXPECT_EQ(p.scfCycles, 0);
  EXPECT_EQ(p.pkaAtom, 0);
  EXPECT_EQ(p.filledLevels, 0);
  EXPECT_EQ(p.openLevels, 0);
  EXPECT_EQ(p.homo, 0.0);
  EXPECT_EQ(p.lumo, 0.0);
  EXPECT_EQ(p.somo, 0.0);
  EXPECT_FALSE(p.openShell);
  // And the record says that the block holds none of them.
  EXPECT_EQ(p.keysHeld, 0u);
  EXPECT_FALSE(p.hasHomo);
  EXPECT_FALSE(p.hasLumo);
}

// A value the block holds is told from the same value missing, whatever the
// value: a key line without a number holds 0, which the table shows as it
// shows a missing real, and is held all the same.
TEST(ScanMolecule, TheRecordTellsWhichKeysTheBlockHolds) {
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " HEAT_OF_FORMATION:KCAL/MOL=-0.100000D+02\n"
      " DIPOLE:DEBYE=\n"
      " HYDROGEN_ATOM_NO_FOR_PKA=14\n"
      " TITLE=\"ENERGY_ELECTRONIC=5\"\n");
  const MoleculeProperties p = scanMolecule(store, 1);
  struct Case {
    MoleculeKey key;
    bool held;
  };
  const std::vector<Case> cases = {
      {MoleculeKey::HeatOfFormation, true},
      {MoleculeKey::Dipole, true},
      {MoleculeKey::PkaAtom, true},
      {MoleculeKey::Title, true},
      // A pKa atom without its value: the value is missing.
      {MoleculeKey::PkaValue, false},
      // Named only inside the title's quotes.
      {MoleculeKey::EnergyElectronic, false},
      {MoleculeKey::IonizationPotential, false},
      {MoleculeKey::NumElectrons, false},
      {MoleculeKey::FileEnd, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.holds(c.key), c.held) << kMoleculeKeySpecs[static_cast<std::size_t>(c.key)].key;
  }
  EXPECT_EQ(p.dipole, 0.0);
}

// Most jobs that run to their end write the closing line as the last key
// line of their block; a job cut off by a time limit or a crash does not.
TEST(ScanMolecule, FindsTheClosingLineOfEachBlock) {
  struct Case {
    std::string text;
    std::vector<bool> closed;  // per molecule
  };
  const std::vector<Case> cases = {
      {" START OF KYRAL FILE\n TITLE=\"x\"\n END OF KYRAL FILE\n END OF KYRAL PROGRAM\n", {true}},
      {" START OF KYRAL FILE\r\n TITLE=\"x\"\r\n END OF KYRAL FILE\r\n", {true}},
      {" START OF KYRAL FILE\n TITLE=\"x\"\n END OF KYRAL FILE", {true}},
      {" START OF KYRAL FILE\n TITLE=\"x\"\n HEAT_OF_FORMATION:KCAL/MOL=-0.1D+02\n", {false}},
      // Cut inside the closing line.
      {" START OF KYRAL FILE\n TITLE=\"x\"\n END OF KYR", {false}},
      // Named only inside a text.
      {" START OF KYRAL FILE\n TITLE=\"END OF KYRAL FILE\"\n", {false}},
      {" START OF KYRAL FILE\n END OF KYRAL PROGRAM\n", {false}},
      // The first job of a file cut off, the second run to its end, and the
      // other way round: each block has its own closing line or none.
      {" START OF KYRAL FILE\n TITLE=\"a\"\n START OF KYRAL FILE\n TITLE=\"b\"\n"
       " END OF KYRAL FILE\n",
       {false, true}},
      {" START OF KYRAL FILE\n TITLE=\"a\"\n END OF KYRAL FILE\n START OF KYRAL FILE\n"
       " TITLE=\"b\"\n",
       {true, false}},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(c.text);
    ASSERT_EQ(moleculeCount(store), c.closed.size()) << c.text;
    for (std::size_t k = 1; k <= c.closed.size(); ++k) {
      EXPECT_EQ(scanMolecule(store, k).holds(MoleculeKey::FileEnd), c.closed[k - 1])
          << c.text << "molecule " << k;
    }
  }
}

TEST(ScanMolecule, ReadsEachKeyFromItsFirstLine) {
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " KYRAL_VERSION=22.0.6  \n"
      " DATE=\"Tue Dec 22 03:05:10 2026\"\n"
      " TITLE=\"Propanal\"\n"
      " KEYWORDS=\" PM3 MNDO AUX\"\n"
      " COMMENTS=\"gas phase\"\n"
      " HEAT_OF_FORMATION:KCAL/MOL=-0.100000D+02\n"
      " HEAT_OF_FORMATION:KCAL/MOL=-0.500000D+02\n"
      " GRADIENT_NORM:KCAL/MOL/ANGSTROM=+0.715822D+00\n"
      " POINT_GROUP=Cs  \n"
      " DIPOLE:DEBYE=+0.289000D+01\n"
      " AREA:SQUARE ANGSTROMS=+0.100026D+03\n"
      " VOLUME:CUBIC ANGSTROMS=+0.842443D+02\n"
      " IONIZATION_POTENTIAL:EV=+0.101493D+02\n"
      " SPIN_COMPONENT=+0.500000D+00\n"
      " TOTAL_SPIN=+0.751814D+00\n"
      " NUMBER_SCF_CYCLES=20\n"
      " CPU_TIME:SEC=+0.400391D-01\n"
      " MOLECULAR_WEIGHT:AMU=+0.580798D+02\n"
      " ENERGY_ELECTRONIC:EV=-0.100000D+04\n"
      " ENERGY_NUCLEAR:EV=+0.900000D+03\n"
      " HYDROGEN_ATOM_NO_FOR_PKA=14\n"
      " PKA_OF_MOST_IONIZABLE_HYDROGEN=+0.278971D+01\n"
      " ALPHA=0\n"
      " CPU_TIME:SECONDS[1]=        0.04\n");
  const MoleculeProperties p = scanMolecule(store, 1);
  EXPECT_EQ(p.version, "22.0.6");
  EXPECT_EQ(p.date, "Tue Dec 22 03:05:10 2026");
  EXPECT_EQ(p.name, "Propanal");
  EXPECT_EQ(p.keywords, " PM3 MNDO AUX");
  EXPECT_EQ(p.method, "MNDO");  // no METHOD line: the keywords decide
  EXPECT_EQ(p.comment, "gas phase");
  EXPECT_DOUBLE_EQ(p.heatOfFormation, -10.0);
  EXPECT_DOUBLE_EQ(p.gradientNorm, 0.715822);
  EXPECT_EQ(p.pointGroup, "Cs");
  EXPECT_DOUBLE_EQ(p.dipole, 2.89);
  EXPECT_DOUBLE_EQ(p.cosmoArea, 100.026);
  EXPECT_DOUBLE_EQ(p.cosmoVolume, 84.2443);
  EXPECT_DOUBLE_EQ(p.ionizationPotential, 10.1493);
  EXPECT_DOUBLE_EQ(p.spinComponent, 0.5);
  EXPECT_DOUBLE_EQ(p.totalSpin, 0.751814);
  EXPECT_EQ(p.scfCycles, 20);
  EXPECT_DOUBLE_EQ(p.cpuTime, 0.0400391);
  EXPECT_DOUBLE_EQ(p.molecularWeight, 58.0798);
  EXPECT_DOUBLE_EQ(p.electronicEnergy, -1000.0);
  EXPECT_DOUBLE_EQ(p.coreCoreRepulsion, 900.0);
  EXPECT_EQ(p.pkaAtom, 14);
  EXPECT_DOUBLE_EQ(p.pkaValue, 2.78971);
  EXPECT_FALSE(p.openShell);  // an ALPHA line holding 0 is closed-shell
}

TEST(ScanMolecule, TheMethodLineWinsOverTheKeywords) {
  struct Case {
    std::string lines;
    std::string method;
  };
  const std::vector<Case> cases = {
      {" METHOD=PM7\n KEYWORDS=\" AM1\"\n", "PM7"},
      {" METHOD=  PM6-D3H4X  \n", "PM6-D3H4X"},  // blanks dropped, the name whole
      {" METHOD=\"RM1\"\n", "RM1"},
      {" METHOD=\n KEYWORDS=\" AM1\"\n", "AM1"},   // a blank value: the keywords decide
      {" KEYWORDS=\" MNDO\"\n METHOD=PM3\n", "PM3"},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n" + c.lines);
    EXPECT_EQ(scanMolecule(store, 1).method, c.method) << c.lines;
  }
}

// An open-shell block writes its alpha lists and counts under keys that
// hold "ALPHA_"; the average polarizability of a POLAR job holds "ALPHA"
// alone, in a closed-shell block.
TEST(ScanMolecule, AnAlphaListOrCountMakesTheBlockOpenShell) {
  struct Case {
    std::string lines;
    bool openShell;
  };
  const std::vector<Case> cases = {
      {" NUM_ALPHA_ELECTRONS=7\n", true},
      {" SET_OF_ALPHA_MOS=       1      19\n", true},
      {" ALPHA_EIGENVALUES[09]=\n -16.780\n", true},
      {" POLAR_AVE_ALPHA:CUBIC ANGSTROMS=+0.123464D+02\n NUM_ELECTRONS=8\n", false},
      {" POLAR_AVE_ALPHA:CUBIC ANGSTROMS=+0.1D+02\n NUM_ALPHA_ELECTRONS=5\n", true},
      {" NUM_ALPHA_ELECTRONS=0\n", false},
      {" NUM_ELECTRONS=8\n", false},
      {" TITLE=\"ALPHA_D-GLUCOSE 2\"\n", false},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n" + c.lines);
    EXPECT_EQ(scanMolecule(store, 1).openShell, c.openShell) << c.lines;
  }
}

}  // namespace
}  // namespace tabrix
