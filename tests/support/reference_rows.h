// The data lines the rules give for a whole text, for comparing with what
// the pipeline writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/molecule_analysis.h"
#include "analysis/job_status.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/marker_lines.h"
#include "table/column_table.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace tabrix::testing {

// Molecule by molecule from the text's own index, NUM counted on from
// rows, FILE the label; each job's status follows the runs of KYRAL from
// the lines before the first block on.
inline std::string referenceRows(std::string_view text, const PropertySelection& selection,
                                 std::string_view label, std::int64_t& rows) {
  StringSink sink;
  TableWriter writer(sink);
  const AuxLineStore whole = indexAuxText(text);
  RunFollower run;
  run.before(findMarkerLine(text, 0, 0, true, true, RunLines::Noted).runLine);
  for (std::uint64_t k = 1; k <= moleculeCount(whole); ++k) {
    MoleculeProperties properties = analyzeMolecule(whole, k);
    properties.num = ++rows;
    properties.file = label;
    properties.status = run.next(properties.ending);
    composeRow(properties, selection, writer);
  }
  writer.flush();
  return sink.text;
}

}  // namespace tabrix::testing
