// The analysis of a molecule's block into its record, reading only what the
// values wanted of it need.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "analysis/chemistry.h"
#include "analysis/electronic_structure.h"
#include "analysis/job_status.h"
#include "analysis/molecule_keys.h"
#include "analysis/molecule_properties.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/key_scan.h"

namespace tabrix {

// What the values wanted of a molecule read: the keys whose lines are
// looked for (a bit per MoleculeKey), and whether the frontier levels and
// the chemistry summary are made. A value not wanted is left as a block
// without its keys would give it.
struct AnalysisNeeds {
  std::uint64_t keys = 0;
  bool frontier = false;
  bool chemistry = false;
  friend constexpr AnalysisNeeds operator|(AnalysisNeeds a, AnalysisNeeds b) {
    return {a.keys | b.keys, a.frontier || b.frontier, a.chemistry || b.chemistry};
  }
};

constexpr AnalysisNeeds readsKeys(std::initializer_list<MoleculeKey> keys) {
  return {keyBits(keys)};
}
inline constexpr AnalysisNeeds kFrontierLevels = {kFrontierKeys, true, false};
inline constexpr AnalysisNeeds kChemistrySummary = {kChemistryKeys, false, true};
inline constexpr AnalysisNeeds kEveryValue = {kEveryMoleculeKey, true, true};

// The analysis for some needs, made once for many molecules (its key set
// is a table of 32 kB). How a block ends is read whatever the needs: every
// job's status is told, and the next block's depends on it.
class MoleculeAnalysis {
 public:
  explicit MoleculeAnalysis(AnalysisNeeds needs)
      : needs_(needs), keys_(moleculeKeySetOf(needs.keys | kJobEndingKeys)) {}
  const KeySet& keys() const { return keys_; }
  bool frontier() const { return needs_.frontier; }
  bool chemistry() const { return needs_.chemistry; }

 private:
  AnalysisNeeds needs_;
  KeySet keys_;
};

// The analysis that gives every value.
const MoleculeAnalysis& wholeAnalysis();

// scanMolecule, summarizeElectronicStructure and summarizeChemistry over one
// pass of the block, as the analysis needs them, and how its job ended (its
// status as outside a run of KYRAL; see RunFollower).
MoleculeProperties analyzeMolecule(const AuxLineStore& store, std::uint64_t molecule,
                                   const MoleculeAnalysis& analysis = wholeAnalysis());

}  // namespace tabrix
