#include "table/table_head.h"

#include <unordered_map>
#include <unordered_set>

#include "auxfile/line_text.h"
#include "table/cell_format.h"

namespace tabrix {
namespace {

// The columns of the selection in table order; positions that name no
// property give none, as in row composition.
template <typename Visit>
void forEachColumn(const PropertySelection& selection, Visit visit) {
  for (const std::size_t position : selection.positions) {
    if (position < 1 || position > kPropertyCount) continue;
    const Property& property = propertyAt(position);
    for (std::size_t i = 0; i < property.columnCount; ++i) visit(property.columns[i]);
  }
}

TableHead mgxHead(const PropertySelection& selection) {
  std::string names;
  std::string units;
  bool first = true;
  forEachColumn(selection, [&](const Column& column) {
    if (!first) {
      names += '\t';
      units += '\t';
    }
    first = false;
    appendTextCell(names, column.columnName, TableFormat::Mgx);
    appendTextCell(units, column.unitText, TableFormat::Mgx);
  });
  return {names + "\r\n" + units + "\r\n", false};
}

TableHead dataToolHead(const PropertySelection& selection, TableFormat format) {
  std::string line;
  std::unordered_set<std::string> taken;
  // The next suffix to try for a name, so that a name selected many times
  // costs no search through every suffix before it.
  std::unordered_map<std::string, int> nextSuffix;
  bool first = true;
  forEachColumn(selection, [&](const Column& column) {
    std::string name(trimBlanks(column.columnName));
    const std::string_view unit = trimBlanks(column.unitText);
    if (!unit.empty() && unit != "-") name.append(" (").append(unit).append(")");
    std::string unique = name;
    if (taken.count(unique) != 0) {
      int& suffix = nextSuffix.try_emplace(name, 2).first->second;
      do {
        unique = name + " " + std::to_string(suffix++);
      } while (taken.count(unique) != 0);
    }
    taken.insert(unique);
    if (!first) line += format == TableFormat::Csv ? ',' : '\t';
    first = false;
    appendTextCell(line, unique, format);
  });
  return {line + "\n", true};
}

}  // namespace

TableHead tableHead(const PropertySelection& selection, TableFormat format) {
  return format == TableFormat::Mgx ? mgxHead(selection) : dataToolHead(selection, format);
}

}  // namespace tabrix
