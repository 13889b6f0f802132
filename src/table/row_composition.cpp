/*
 * Turns one molecule's properties into the sequence of put calls that makes one table row. A
 * constant table ties catalogue names to cells, and an index built from it on first use leads from
 * a selected position straight to its table rows. For each of these, the cell's kind decides which
 * of three lookup functions fetches the value from the record. The cells go to the writer between
 * a "start" and a "stop" call, in the order of the selection.
 */
#include "row_composition.h"

#include <array>

namespace tabrix {
namespace {

// The kind and the value of a row must agree, since the kind picks the function that looks the
// value up: an Int row with a value that integerOf has no case for would show 0. The first text is
// compared with the catalogue's name character by character, while the third is what the header
// shows. A new row needs a higher array size: too small a size does not compile, and too large a
// one leaves rows with empty names.
constexpr std::array<ColumnSpec, 32> kColumns = {{
    {"NUM", CellKind::Int, "NUM", "-", ColumnValue::Num},
    {"NO. OF FILLED LEVELS", CellKind::Int, "NO. OF FILLED LEVELS", "-", ColumnValue::FilledLevels},
    {"NO. OF OPEN LEVELS", CellKind::Int, "NO. OF OPEN LEVELS", "-", ColumnValue::OpenLevels},
    {"# SCF", CellKind::Int, "# SCF", "-", ColumnValue::ScfCycles},
    {"NAME", CellKind::Text, "NAME", "-", ColumnValue::Name},
    {"STATE", CellKind::Text, "STATE", "-", ColumnValue::State},
    {"POINT GROUP", CellKind::Text, "POINT GROUP", "-", ColumnValue::PointGroup},
    {"KEYWORDS", CellKind::Text, "KEYWORDS", "-", ColumnValue::Keywords},
    {"COMMENT", CellKind::Text, "COMMENT", "-", ColumnValue::Comment},
    {"VERSION", CellKind::Text, "VERSION", "-", ColumnValue::Version},
    {"DATE", CellKind::Text, "DATE", "-", ColumnValue::Date},
    {"METHOD", CellKind::Text, "METHOD", "-", ColumnValue::Method},
    {"HEAT OF FORMATION (Kcal/mol)", CellKind::Real, "HEAT OF FORMATION", "Kcal/mol",
     ColumnValue::HeatOfFormationKcal},
    {"HEAT OF FORMATION (KJ/mol)", CellKind::Real, "HEAT OF FORMATION", "KJ/mol",
     ColumnValue::HeatOfFormationKJ},
    // The calculation program writes these energies in electron volts, and
    // Tabrix converts no value.
    {"TOTAL ENERGY", CellKind::Real, "TOTAL ENERGY", "eV", ColumnValue::TotalEnergy},
    {"ELECTRONIC ENERGY", CellKind::Real, "ELECTRONIC ENERGY", "eV", ColumnValue::ElectronicEnergy},
    {"CORE-CORE REPULSION", CellKind::Real, "CORE-CORE REPULSION", "eV",
     ColumnValue::CoreCoreRepulsion},
    {"DIPOLE", CellKind::Real, "DIPOLE", "Debye", ColumnValue::Dipole},
    {"IONIZATION POTENTIAL", CellKind::Real, "IONIZATION POTENTIAL", "eV",
     ColumnValue::IonizationPotential},
    {"HOMO", CellKind::Real, "HOMO", "eV", ColumnValue::Homo},
    {"LUMO", CellKind::Real, "LUMO", "eV", ColumnValue::Lumo},
    {"HOMO LUMO GAP", CellKind::Real, "HOMO LUMO GAP", "eV", ColumnValue::HomoLumoGap},
    {"<S>", CellKind::Real, "<S>", "spin", ColumnValue::SpinComponent},
    {"<S^2>", CellKind::Real, "<S^2>", "spin", ColumnValue::TotalSpin},
    {"SOMO", CellKind::Real, "SOMO", "eV", ColumnValue::Somo},
    {"COSMO AREA", CellKind::Real, "COSMO AREA", "Angstrom^2", ColumnValue::CosmoArea},
    {"COSMO VOLUME", CellKind::Real, "COSMO VOLUME", "Angstrom^3", ColumnValue::CosmoVolume},
    {"MOLECULAR WEIGHT", CellKind::Real, "MOLECULAR WEIGHT", "AMU", ColumnValue::MolecularWeight},
    {"CPU time", CellKind::Real, "CPU time", "sec", ColumnValue::CpuTime},
    {"GRADIENT_NORM", CellKind::Real, "GRADIENT_NORM", "Kcal/mol/Angstrom",
     ColumnValue::GradientNorm},
    {"PKA", CellKind::Int, "PKA ATOM", "-", ColumnValue::PkaAtom},
    {"PKA", CellKind::Real, "PKA VALUE", "-", ColumnValue::PkaValue},
}};

// Serves the columns of kind Int; a value of another kind falls to the default and gives 0.
std::int64_t integerOf(ColumnValue value, const MoleculeProperties& p) {
  switch (value) {
    case ColumnValue::Num: return p.num;
    case ColumnValue::FilledLevels: return p.filledLevels;
    case ColumnValue::OpenLevels: return p.openLevels;
    case ColumnValue::ScfCycles: return p.scfCycles;
    case ColumnValue::PkaAtom: return p.pkaAtom;
    default: return 0;
  }
}

// The result can be a view of the record's own text, so it must be used while p is alive and
// unchanged.
std::string_view textOf(ColumnValue value, const MoleculeProperties& p) {
  switch (value) {
    case ColumnValue::Name: return p.name;
    case ColumnValue::State: return p.state;
    case ColumnValue::PointGroup: return p.pointGroup;
    case ColumnValue::Keywords: return p.keywords;
    case ColumnValue::Comment: return p.comment;
    case ColumnValue::Version: return p.version;
    case ColumnValue::Date: return p.date;
    case ColumnValue::Method: return p.method;
    default: return "dummy";
  }
}

// The heat of formation in KJ/mol, the total energy and the HOMO-LUMO gap
// are derived here, in double precision, from whatever the fields hold,
// not-found values included.
double realOf(ColumnValue value, const MoleculeProperties& p) {
  switch (value) {
    case ColumnValue::HeatOfFormationKcal: return p.heatOfFormation;
    // One Kcal is 4.184 KJ: -10 Kcal/mol gives -41.84 KJ/mol.
    case ColumnValue::HeatOfFormationKJ: return p.heatOfFormation * 4.184;
    case ColumnValue::TotalEnergy: return p.electronicEnergy + p.coreCoreRepulsion;
    case ColumnValue::ElectronicEnergy: return p.electronicEnergy;
    case ColumnValue::CoreCoreRepulsion: return p.coreCoreRepulsion;
    case ColumnValue::Dipole: return p.dipole;
    case ColumnValue::IonizationPotential: return p.ionizationPotential;
    case ColumnValue::Homo: return p.homo;
    case ColumnValue::Lumo: return p.lumo;
    // The gap needs both levels; without a LUMO it is the missing value.
    case ColumnValue::HomoLumoGap: return p.hasLumo ? p.lumo - p.homo : 0.0;
    case ColumnValue::SpinComponent: return p.spinComponent;
    case ColumnValue::TotalSpin: return p.totalSpin;
    case ColumnValue::Somo: return p.somo;
    case ColumnValue::CosmoArea: return p.cosmoArea;
    case ColumnValue::CosmoVolume: return p.cosmoVolume;
    case ColumnValue::MolecularWeight: return p.molecularWeight;
    case ColumnValue::CpuTime: return p.cpuTime;
    case ColumnValue::GradientNorm: return p.gradientNorm;
    case ColumnValue::PkaValue: return p.pkaValue;
    default: return 0.0;
  }
}

// These words are the cell kinds that TableWriter::put tells apart, so they must change together
// with it.
constexpr std::string_view kindWord(CellKind kind) {
  return kind == CellKind::Int ? "int" : kind == CellKind::Real ? "real" : "text";
}

// For each catalogue position, the rows of the column table whose catalogue
// name equals the position's name: found once by comparing names, since
// both tables are constant.
struct ColumnsByPosition {
  // Positions count from 1, hence the extra element; rows[0] stays empty. Unused places stay null,
  // which composeRow takes as the end of a position's rows.
  std::array<std::array<const ColumnSpec*, 2>, PropertyCatalogue::kCount + 1> rows{};
  ColumnsByPosition() {
    for (std::size_t position = 1; position <= PropertyCatalogue::kCount; ++position) {
      std::size_t found = 0;
      for (const ColumnSpec& column : kColumns) {
        // The limit of 2 keeps found inside the inner array; a third row of the same name would be
        // left out. For PKA, the atom's row lands in place 0 and the value's in place 1, as they
        // stand in kColumns.
        if (column.catalogueName == PropertyCatalogue::name(position) && found < 2) {
          rows[position][found++] = &column;
        }
      }
    }
  }
};

}  // namespace

// The writer takes its header lines from the first row's cells alone, so each row of a table needs
// the same selection to stay under its headers. A position selected twice gives its cells twice,
// and an empty selection still begins and ends a row.
void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                const PropertyCatalogue& catalogue, TableWriter& writer) {
  (void)catalogue;  // the positions are resolved against the constant catalogue
  // Built on the first call and shared by later ones. Its pointers stay valid because kColumns
  // lives as long as the program.
  static const ColumnsByPosition kColumnsByPosition;
  writer.put("dummy", "null", 0.0, 0, "dummy", "start");
  for (const std::size_t position : selection.positions) {
    // A position outside the catalogue adds no cell, not even an empty one, and must not reach the
    // index below, whose last valid element is kCount.
    if (position < 1 || position > PropertyCatalogue::kCount) continue;
    // PKA has two rows, called in table order; every other property one.
    for (const ColumnSpec* column : kColumnsByPosition.rows[position]) {
      if (column == nullptr) break;
      const CellKind kind = column->kind;
      // Only the argument matching the kind is looked up; the other two get fillers, which put
      // ignores. For a Real column such as DIPOLE, realOf runs while the integer is 0 and the text
      // "dummy".
      writer.put(column->columnName, column->unitText,
                 kind == CellKind::Real ? realOf(column->value, properties) : 0.0,
                 kind == CellKind::Int ? integerOf(column->value, properties) : 0,
                 kind == CellKind::Text ? textOf(column->value, properties) : "dummy",
                 kindWord(kind));
    }
  }
  // Ends the row begun by "start". Without it the next call's "start" would come while this row is
  // still open.
  writer.put("dummy", "null", 0.0, 0, "dummy", "stop");
}

}  // namespace tabrix
