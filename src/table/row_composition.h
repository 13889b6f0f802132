// Turning one molecule's record into one table row: the selected properties
// in the selection's order, each with its kind, column name and unit text.
#pragma once

#include <string_view>

#include "analysis/molecule_properties.h"
#include "driver/property_catalogue.h"
#include "table/table_writer.h"

namespace tabrix {

enum class CellKind { Int, Real, Text };

// The field, or the derivation from fields, that gives a column its value.
enum class ColumnValue {
  Num, FilledLevels, OpenLevels, ScfCycles, PkaAtom,
  Name, State, PointGroup, Keywords, Comment, Version, Date, Method,
  HeatOfFormationKcal, HeatOfFormationKJ, TotalEnergy, ElectronicEnergy, CoreCoreRepulsion,
  Dipole, IonizationPotential, Homo, Lumo, HomoLumoGap, SpinComponent, TotalSpin, Somo,
  CosmoArea, CosmoVolume, MolecularWeight, CpuTime, GradientNorm, PkaValue,
};

// One row of the column table: the catalogue property it serves and the
// cell it makes. PKA makes two cells and has two rows.
struct ColumnSpec {
  std::string_view catalogueName;
  CellKind kind;
  std::string_view columnName;
  std::string_view unitText;
  ColumnValue value;
};

void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                const PropertyCatalogue& catalogue, TableWriter& writer);

}  // namespace tabrix
