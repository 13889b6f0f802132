#include "analysis/molecule_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/keyword_lookups.h"
#include "auxfile/array_lookup.h"
#include "auxfile/keyword_lookup.h"
#include "support/fixture_texts.h"
#include "support/random_aux.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// The one pass over a block must give every key of molecule analysis the
// line that looking the key up on its own gives.
void expectSameAsKeyByKey(const AuxLineStore& store, const std::string& context) {
  for (std::uint64_t k = 1; k <= moleculeCount(store); ++k) {
    const MoleculeKeyLines lines = findMoleculeKeyLines(store, k);
    for (std::size_t i = 0; i < kMoleculeKeyCount; ++i) {
      const KeySpec& spec = kMoleculeKeySpecs[i];
      const KeyMatch& fast = lines.matches[i];
      const std::string where =
          context + ", molecule " + std::to_string(k) + ", key " + std::string(spec.key);
      const KeyMatch reference = spec.lastLineDecides ? findLastKeyLine(store, k, spec.key)
                                                      : findKeyLine(store, k, spec.key);
      EXPECT_EQ(fast.indexPosition, reference.indexPosition) << where;
      EXPECT_EQ(fast.position, reference.position) << where;
      EXPECT_EQ(fast.runsOn, reference.runsOn) << where;
      if (spec.lastLineDecides) continue;
      std::vector<double> referenceValues;
      std::int64_t referenceCount = -1;
      readRealArray(store, k, spec.key, referenceValues, referenceCount);
      std::vector<double> values;
      std::int64_t count = -1;
      if (fast) readArrayBlock(store, fast, lines.end, values, count);
      ASSERT_EQ(count, referenceCount) << where;
      referenceValues.resize(values.size());
      EXPECT_EQ(values, referenceValues) << where;
    }
  }
}

TEST(FindMoleculeKeyLines, AgreesWithKeyByKeyLookupsOnTheFixtures) {
  const std::vector<testing::FixtureText> fixtures = testing::fixtureTexts();
  ASSERT_FALSE(fixtures.empty());
  for (const testing::FixtureText& fixture : fixtures) {
    const AuxLineStore store = storeFromText(fixture.text);
    ASSERT_GT(moleculeCount(store), 0u) << fixture.name;
    expectSameAsKeyByKey(store, fixture.name);
  }
}

TEST(FindMoleculeKeyLines, AgreesWithKeyByKeyLookupsOnRandomFiles) {
  std::vector<std::string> keys;
  for (const KeySpec& spec : kMoleculeKeySpecs) keys.emplace_back(spec.key);
  for (unsigned seed = 1; seed <= 80; ++seed) {
    const AuxLineStore store = storeFromText(testing::randomAuxText(seed, keys, 150));
    expectSameAsKeyByKey(store, "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace tabrix
