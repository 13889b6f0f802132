// Every property Tabrix knows, in one constant table: its name in the
// initialization file, its line in the template, and the columns it gives,
// each with its kind, column name, unit text and where its value comes from
// in the molecule's record. The template, the reading of the selection and
// row composition all read this table; adding a property is one entry here,
// its field in MoleculeProperties and the place where the field is filled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/molecule_analysis.h"
#include "analysis/molecule_properties.h"

namespace tabrix {

enum class CellKind { Real, Integer, Text };

// Cells whose text the sink of the rows completes, when the writer leaves
// them to it: the molecule's number in the table, which counts the rows of
// every aux file before it, and the status of a job that the blocks before
// it decide (a block that ends where the next begins: see RunFollower).
enum class SinkCell : std::uint8_t { None, MoleculeNumber, JobStatus };

using Record = const MoleculeProperties&;

// Whether the block holds a value: its key, or what a derived value needs.
using HoldsValue = bool (*)(Record);

// One column: the kind of its cells, its name and unit text for the table's
// head, and the value of a molecule's cell (only the function of its kind
// is set).
struct Column {
  CellKind kind = CellKind::Real;
  std::string_view columnName;
  std::string_view unitText;
  double (*real)(Record) = nullptr;
  std::int64_t (*integer)(Record) = nullptr;
  std::string_view (*text)(Record) = nullptr;
  SinkCell sinkCell = SinkCell::None;
  // Whether the block holds the value; the tables for data tools show an
  // empty cell when it does not. None for a value every block has (NUM, a
  // text, which is empty when missing, METHOD and STATE, which have their
  // defaults).
  HoldsValue held = nullptr;
};

constexpr Column realColumn(std::string_view name, std::string_view unit, double (*value)(Record),
                            HoldsValue held) {
  return {CellKind::Real, name, unit, value, nullptr, nullptr, SinkCell::None, held};
}
constexpr Column integerColumn(std::string_view name, std::string_view unit,
                               std::int64_t (*value)(Record), HoldsValue held) {
  return {CellKind::Integer, name, unit, nullptr, value, nullptr, SinkCell::None, held};
}
constexpr Column textColumn(std::string_view name, std::string_view unit,
                            std::string_view (*value)(Record)) {
  return {CellKind::Text, name, unit, nullptr, nullptr, value, SinkCell::None, nullptr};
}
constexpr Column moleculeNumberColumn(std::string_view name, std::string_view unit,
                                      std::int64_t (*value)(Record)) {
  return {CellKind::Integer, name, unit, nullptr, value, nullptr, SinkCell::MoleculeNumber, nullptr};
}
constexpr Column jobStatusColumn(std::string_view name, std::string_view unit,
                                 std::string_view (*value)(Record)) {
  return {CellKind::Text, name, unit, nullptr, nullptr, value, SinkCell::JobStatus, nullptr};
}

// A value read from one key is held when the block holds the key.
template <MoleculeKey key>
constexpr bool holdsKey(Record p) {
  return p.holds(key);
}

// One property. Its name selects it in the initialization file (as a
// substring of a line, case-sensitively); its template line is the line the
// template writes for it, at that line number.
struct Property {
  std::string_view name;
  std::size_t templateLineNumber = 0;
  std::string_view templateLine;
  // What its values are read from: a selection's rows read no more of a
  // block than its properties do.
  AnalysisNeeds reads;
  std::array<Column, 2> columns{};
  std::size_t columnCount = 1;
};


// In catalogue order, which decides between names of equal length that one
// line of the initialization file holds; the template lists them in another
// order. Values are passed as the record holds them, whatever they are (the
// not-found values included), except the three derived ones; a derived
// value is held when what it is computed from is.
inline constexpr std::array<Property, 48> kColumnTable = {{
    {"NUM", 8,
     "* NUM                          = The number of the molecules (the first molecule is number 1) ",
     {},
     {moleculeNumberColumn("NUM", "-", [](Record p) -> std::int64_t { return p.num; })}},
    {"NAME", 9, "  NAME                         = Name of the molecule",
     readsKeys({MoleculeKey::Title}),
     {textColumn("NAME", "-", [](Record p) { return p.name; })}},
    {"HEAT OF FORMATION (Kcal/mol)", 11,
     "* HEAT OF FORMATION (Kcal/mol) = Heat of formation, in kcal/mol",
     readsKeys({MoleculeKey::HeatOfFormation}),
     {realColumn("HEAT OF FORMATION", "Kcal/mol", [](Record p) { return p.heatOfFormation; },
                 holdsKey<MoleculeKey::HeatOfFormation>)}},
    // Derived: the only value Tabrix converts.
    {"HEAT OF FORMATION (KJ/mol)", 12,
     "* HEAT OF FORMATION (KJ/mol)   = Heat of formation, in KJ/mol",
     readsKeys({MoleculeKey::HeatOfFormation}),
     {realColumn("HEAT OF FORMATION", "KJ/mol",
                 [](Record p) { return p.heatOfFormation * 4.184; },
                 holdsKey<MoleculeKey::HeatOfFormation>)}},
    // Derived. The calculation program writes its energies in electron
    // volts, and Tabrix converts none of them.
    {"TOTAL ENERGY", 15, "* TOTAL ENERGY                 = Total electronic plus nuclear energy",
     readsKeys({MoleculeKey::EnergyElectronic, MoleculeKey::EnergyNuclear}),
     {realColumn("TOTAL ENERGY", "eV",
                 [](Record p) { return p.electronicEnergy + p.coreCoreRepulsion; },
                 [](Record p) {
                   return p.holds(MoleculeKey::EnergyElectronic) &&
                          p.holds(MoleculeKey::EnergyNuclear);
                 })}},
    {"COMMENT", 10, "  COMMENT                      = Text on line of data-set before Z-matrix",
     readsKeys({MoleculeKey::Comment}),
     {textColumn("COMMENT", "-", [](Record p) { return p.comment; })}},
    {"GRADIENT_NORM", 13, "* GRADIENT_NORM                = Gradient norm in kcal/mol/Angstrom",
     readsKeys({MoleculeKey::GradientNorm}),
     {realColumn("GRADIENT_NORM", "Kcal/mol/Angstrom", [](Record p) { return p.gradientNorm; },
                 holdsKey<MoleculeKey::GradientNorm>)}},
    {"KEYWORDS", 14, "* KEYWORDS                     = All keywords used in this calculation",
     readsKeys({MoleculeKey::Keywords}),
     {textColumn("KEYWORDS", "-", [](Record p) { return p.keywords; })}},
    {"ELECTRONIC ENERGY", 16, "* ELECTRONIC ENERGY            = Electronic energy",
     readsKeys({MoleculeKey::EnergyElectronic}),
     {realColumn("ELECTRONIC ENERGY", "eV", [](Record p) { return p.electronicEnergy; },
                 holdsKey<MoleculeKey::EnergyElectronic>)}},
    {"CORE-CORE REPULSION", 17, "* CORE-CORE REPULSION          = Nuclear or core-core repulsion energy",
     readsKeys({MoleculeKey::EnergyNuclear}),
     {realColumn("CORE-CORE REPULSION", "eV", [](Record p) { return p.coreCoreRepulsion; },
                 holdsKey<MoleculeKey::EnergyNuclear>)}},
    {"DIPOLE", 18, "* DIPOLE                       = Dipole moment",
     readsKeys({MoleculeKey::Dipole}),
     {realColumn("DIPOLE", "Debye", [](Record p) { return p.dipole; },
                 holdsKey<MoleculeKey::Dipole>)}},
    {"NO. OF FILLED LEVELS", 19, "* NO. OF FILLED LEVELS",
     readsKeys({MoleculeKey::NumElectrons}),
     {integerColumn("NO. OF FILLED LEVELS", "-",
                    [](Record p) -> std::int64_t { return p.filledLevels; },
                    holdsKey<MoleculeKey::NumElectrons>)}},
    {"IONIZATION POTENTIAL", 20,
     "* IONIZATION POTENTIAL         = minimum energy required to remove an electron",
     readsKeys({MoleculeKey::IonizationPotential}),
     {realColumn("IONIZATION POTENTIAL", "eV", [](Record p) { return p.ionizationPotential; },
                 holdsKey<MoleculeKey::IonizationPotential>)}},
    {"HOMO", 21, "* HOMO                         = Highest Occupied Molecular Orbital energy",
     kFrontierLevels,
     {realColumn("HOMO", "eV", [](Record p) { return p.homo; },
                 [](Record p) { return p.hasHomo; })}},
    {"LUMO", 22, "* LUMO                         = Lowest Unoccupied Molecular Orbital energy",
     kFrontierLevels,
     {realColumn("LUMO", "eV", [](Record p) { return p.lumo; },
                 [](Record p) { return p.hasLumo; })}},
    // Derived: it needs both levels; without either it is the missing value.
    {"HOMO LUMO GAP", 23, "* HOMO LUMO GAP                = Energy difference LUMO - HOMO",
     kFrontierLevels,
     {realColumn("HOMO LUMO GAP", "eV",
                 [](Record p) { return p.hasHomo && p.hasLumo ? p.lumo - p.homo : 0.0; },
                 [](Record p) { return p.hasHomo && p.hasLumo; })}},
    {"<S>", 24, "* <S>                          = Magnetic component of spin",
     readsKeys({MoleculeKey::SpinComponent}),
     {realColumn("<S>", "spin", [](Record p) { return p.spinComponent; },
                 holdsKey<MoleculeKey::SpinComponent>)}},
    {"<S^2>", 25, "* <S^2>                        = Total spin moment",
     readsKeys({MoleculeKey::TotalSpin}),
     {realColumn("<S^2>", "spin", [](Record p) { return p.totalSpin; },
                 holdsKey<MoleculeKey::TotalSpin>)}},
    {"SOMO", 26, "* SOMO                         = Singly occupied molecular orbital energy",
     kFrontierLevels,
     {realColumn("SOMO", "eV", [](Record p) { return p.somo; },
                 [](Record p) { return p.openLevels > 0; })}},
    {"COSMO AREA", 27, "* COSMO AREA                   = Solvent-accessible molecular surface area",
     readsKeys({MoleculeKey::CosmoArea}),
     {realColumn("COSMO AREA", "Angstrom^2", [](Record p) { return p.cosmoArea; },
                 holdsKey<MoleculeKey::CosmoArea>)}},
    {"COSMO VOLUME", 28, "* COSMO VOLUME                 = Volume of molecule",
     readsKeys({MoleculeKey::CosmoVolume}),
     {realColumn("COSMO VOLUME", "Angstrom^3", [](Record p) { return p.cosmoVolume; },
                 holdsKey<MoleculeKey::CosmoVolume>)}},
    {"MOLECULAR WEIGHT", 29, "* MOLECULAR WEIGHT             = Molecular weight (water = 18)",
     readsKeys({MoleculeKey::MolecularWeight}),
     {realColumn("MOLECULAR WEIGHT", "AMU", [](Record p) { return p.molecularWeight; },
                 holdsKey<MoleculeKey::MolecularWeight>)}},
    {"NO. OF OPEN LEVELS", 30, "* NO. OF OPEN LEVELS           = Number of M.O.s used in active space work",
     kFrontierLevels,
     {integerColumn("NO. OF OPEN LEVELS", "-",
                    [](Record p) -> std::int64_t { return p.openLevels; },
                    [](Record p) { return p.hasHomo || p.openLevels > 0; })}},
    {"STATE", 31, "* STATE                        = Electronic State irreducible representation",
     readsKeys({MoleculeKey::State, MoleculeKey::Alpha}),
     {textColumn("STATE", "-", [](Record p) { return p.state; })}},
    {"POINT GROUP", 32, "* POINT GROUP                  = Molecular or nuclear point-group",
     readsKeys({MoleculeKey::PointGroup}),
     {textColumn("POINT GROUP", "-", [](Record p) { return p.pointGroup; })}},
    {"VERSION", 34, "* VERSION                      = Version of KYRAL used",
     readsKeys({MoleculeKey::Version}),
     {textColumn("VERSION", "-", [](Record p) { return p.version; })}},
    {"DATE", 35, "* DATE                         = Calendar date the KYRAL job was run on",
     readsKeys({MoleculeKey::Date}),
     {textColumn("DATE", "-", [](Record p) { return p.date; })}},
    {"METHOD", 36, "* METHOD                       = Semiempirical method used",
     readsKeys({MoleculeKey::Method, MoleculeKey::Keywords}),
     {textColumn("METHOD", "-", [](Record p) { return p.method; })}},
    {"# SCF", 37, "* # SCF                        = Number of SCF calculations used",
     readsKeys({MoleculeKey::ScfCycles}),
     {integerColumn("# SCF", "-", [](Record p) -> std::int64_t { return p.scfCycles; },
                    holdsKey<MoleculeKey::ScfCycles>)}},
    {"CPU time", 38, "* CPU time                     = Central processor time used",
     readsKeys({MoleculeKey::CpuTime}),
     {realColumn("CPU time", "sec", [](Record p) { return p.cpuTime; },
                 holdsKey<MoleculeKey::CpuTime>)}},
    // Two columns: the atom and the value.
    {"PKA", 33, "* PKA                          = pKa, most ionizable hydrogen only",
     readsKeys({MoleculeKey::PkaAtom, MoleculeKey::PkaValue}),
     {integerColumn("PKA ATOM", "-", [](Record p) -> std::int64_t { return p.pkaAtom; },
                    holdsKey<MoleculeKey::PkaAtom>),
      realColumn("PKA VALUE", "-", [](Record p) { return p.pkaValue; },
                 holdsKey<MoleculeKey::PkaValue>)},
     2},
    // The aux file the row came from, as it was named. Properties added
    // since the first ones stand last in the catalogue and in the template,
    // so that an existing Tabrix.ini selects what it always did.
    {"FILE", 39, "* FILE                         = AUX file the molecule was read from",
     {},
     {textColumn("FILE", "-", [](Record p) { return p.file; })}},
    // Whether the row's values are those of a job that ran to its end.
    {"STATUS", 40, "* STATUS                       = Whether the job is complete, was cut off or ended with an error",
     {},
     {jobStatusColumn("STATUS", "-", [](Record p) { return jobStatusText(p.status); })}},
    {"ERROR MESSAGE", 41, "* ERROR MESSAGE                = The text of the error KYRAL ended the job with",
     readsKeys({MoleculeKey::ErrorMessage, MoleculeKey::Error}),
     {textColumn("ERROR MESSAGE", "-", [](Record p) { return p.errorMessage; })}},
    // What identifies the molecule.
    {"FORMULA", 42, "* FORMULA                      = Empirical formula",
     kChemistrySummary,
     {textColumn("FORMULA", "-", [](Record p) { return p.formulaText(); })}},
    {"ATOMS", 43, "* ATOMS                        = Number of atoms",
     kChemistrySummary,
     {integerColumn("ATOMS", "-", [](Record p) { return p.atoms; },
                    [](Record p) { return p.hasAtoms; })}},
    {"CHARGE", 44, "* CHARGE                       = Charge: the cores' charges less the electrons",
     kChemistrySummary,
     {integerColumn("CHARGE", "-", [](Record p) { return p.charge; },
                    [](Record p) { return p.hasCharge; })}},
    {"MULTIPLICITY", 45, "* MULTIPLICITY                 = Spin multiplicity, 2S+1",
     kChemistrySummary,
     {integerColumn("MULTIPLICITY", "-", [](Record p) { return p.multiplicity; },
                    [](Record p) { return p.hasMultiplicity; })}},
    {"POLARIZABILITY", 46, "* POLARIZABILITY               = Average polarizability (POLAR)",
     kChemistrySummary,
     {realColumn("POLARIZABILITY", "Angstrom^3", [](Record p) { return p.polarizability; },
                 holdsKey<MoleculeKey::Polarizability>)}},
    // The thermochemistry of a FORCE THERMO job, at the first temperature of
    // its arrays.
    {"ZERO POINT ENERGY", 47, "* ZERO POINT ENERGY            = Zero-point vibrational energy",
     kChemistrySummary,
     {realColumn("ZERO POINT ENERGY", "Kcal/mol", [](Record p) { return p.zeroPointEnergy; },
                 holdsKey<MoleculeKey::ZeroPointEnergy>)}},
    {"TEMPERATURE", 48, "* TEMPERATURE                  = Temperature of the thermodynamic values",
     kChemistrySummary,
     {realColumn("TEMPERATURE", "K", [](Record p) { return p.temperature; },
                 [](Record p) { return p.hasTemperature; })}},
    {"HEAT OF FORMATION AT T", 49,
     "* HEAT OF FORMATION AT T       = Heat of formation at that temperature",
     kChemistrySummary,
     {realColumn("HEAT OF FORMATION AT T", "Kcal/mol",
                 [](Record p) { return p.heatOfFormationAtT; },
                 [](Record p) { return p.hasHeatOfFormationAtT; })}},
    {"ENTHALPY", 50, "* ENTHALPY                     = Enthalpy, total",
     kChemistrySummary,
     {realColumn("ENTHALPY", "cal/mol", [](Record p) { return p.enthalpy; },
                 [](Record p) { return p.hasEnthalpy; })}},
    {"ENTROPY", 51, "* ENTROPY                      = Entropy, total",
     kChemistrySummary,
     {realColumn("ENTROPY", "cal/K/mol", [](Record p) { return p.entropy; },
                 [](Record p) { return p.hasEntropy; })}},
    {"HEAT CAPACITY", 52, "* HEAT CAPACITY                = Heat capacity, total",
     kChemistrySummary,
     {realColumn("HEAT CAPACITY", "cal/K/mol", [](Record p) { return p.heatCapacity; },
                 [](Record p) { return p.hasHeatCapacity; })}},
    // Derived: G = H - TS, from the heat of formation at T, the temperature
    // and the entropy.
    {"FREE ENERGY", 53, "* FREE ENERGY                  = Free energy at that temperature, H - TS",
     kChemistrySummary,
     {realColumn("FREE ENERGY", "Kcal/mol",
                 [](Record p) {
                   const bool held = p.hasHeatOfFormationAtT && p.hasTemperature && p.hasEntropy;
                   return held ? p.heatOfFormationAtT - p.temperature * p.entropy / 1000.0
                               : MissingReal;
                 },
                 [](Record p) {
                   return p.hasHeatOfFormationAtT && p.hasTemperature && p.hasEntropy;
                 })}},
    // KYRAL lists the vibrations in ascending order, then the six
    // translations and rotations.
    {"LOWEST FREQUENCY", 54, "* LOWEST FREQUENCY             = Lowest vibrational frequency",
     kChemistrySummary,
     {realColumn("LOWEST FREQUENCY", "cm-1", [](Record p) { return p.lowestFrequency; },
                 [](Record p) { return p.hasLowestFrequency; })}},
    {"IMAGINARY FREQUENCIES", 55,
     "* IMAGINARY FREQUENCIES        = Number of imaginary frequencies (1 for a transition state)",
     kChemistrySummary,
     {integerColumn("IMAGINARY FREQUENCIES", "-",
                    [](Record p) { return p.imaginaryFrequencies; },
                    [](Record p) { return p.hasFrequencies; })}},
}};

inline constexpr std::size_t kPropertyCount = kColumnTable.size();

// The property at a catalogue position, 1 to kPropertyCount.
constexpr const Property& propertyAt(std::size_t position) { return kColumnTable[position - 1]; }

// The user's choice: catalogue positions in the order of the initialization
// file's selecting lines; a position may occur more than once.
struct PropertySelection {
  std::vector<std::size_t> positions;
};

// What the properties of a selection read.
inline AnalysisNeeds analysisNeeds(const PropertySelection& selection) {
  AnalysisNeeds needs;
  for (const std::size_t position : selection.positions) needs = needs | propertyAt(position).reads;
  return needs;
}

}  // namespace tabrix
