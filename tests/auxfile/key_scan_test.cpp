#include "reference/keyword_lookups.h"
#include "auxfile/key_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/array_lookup.h"
#include "auxfile/keyword_lookup.h"
#include "support/random_aux.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// The one-pass search must find, for every key, the line the key-by-key
// lookups find: the first matching line (the last one for a key its last
// line decides), with the same match position; and an array read from it
// gives what the reference read gives.
void expectSameAsKeyByKey(const AuxLineStore& store, const std::vector<KeySpec>& specs,
                          const KeySet& keys, const std::string& context) {
  std::vector<KeyMatch> matches(specs.size());
  for (std::uint64_t k = 1; k <= moleculeCount(store); ++k) {
    matchKeyLines(store, k, keys, matches);
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const std::string where = context + ", molecule " + std::to_string(k) + ", key " +
                                std::string(specs[i].key);
      const KeyMatch expected = specs[i].lastLineDecides ? findLastKeyLine(store, k, specs[i].key)
                                                         : findKeyLine(store, k, specs[i].key);
      EXPECT_EQ(matches[i].position, expected.position) << where;
      EXPECT_EQ(matches[i].indexPosition, expected.indexPosition) << where;
      EXPECT_EQ(matches[i].runsOn, expected.runsOn) << where;
      if (specs[i].lastLineDecides) continue;
      std::vector<double> expectedValues;
      std::int64_t expectedCount = -1;
      readRealArray(store, k, specs[i].key, expectedValues, expectedCount);
      std::vector<double> values;
      std::int64_t count = -1;
      if (matches[i]) readArrayBlock(store, matches[i], moleculeEnd(store, k), values, count);
      ASSERT_EQ(count, expectedCount) << where;
      for (std::int64_t e = 0; e < count; ++e) {
        EXPECT_EQ(values[static_cast<std::size_t>(e)], expectedValues[static_cast<std::size_t>(e)])
            << where;
      }
    }
  }
}

void expectSameAsKeyByKey(const AuxLineStore& store, const std::vector<KeySpec>& specs,
                          const std::string& context) {
  expectSameAsKeyByKey(store, specs, KeySet(specs), context);
}

const std::vector<KeySpec> kTrickyKeys = {
    {"A", false},        {"AB", false},          {"ABA", false},  {"EIGENVALUES", false},
    {"ALPHA_EIGENVALUES", false}, {"ALPHA", false}, {"=", false},  {"START", false},
    {"\"", false},       {"[004]=", true},       {"TITLE", false}, {"", false},
    {"EIGENVALUES", true}, {"A", true},
};

TEST(MatchKeyLines, AgreesWithKeyByKeyLookupsOnHandWrittenBlocks) {
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " ABABA=1 ALPHA_EIGENVALUES[2]=\n 1 2\n"
      " EIGENVALUES[004]=\n 5 6 7 8\n"
      "  A=hidden\n"
      " START OF KYRAL FILE TITLE=\"x\"\n"
      " EIGENVALUES[1]=\n 3\n AB");
  expectSameAsKeyByKey(store, kTrickyKeys, "hand-written");
}

// Titles, comments and keyword texts name keys, the marker and array keys;
// keys count only before a line's first double quote, in both searches.
TEST(MatchKeyLines, AgreesWithKeyByKeyLookupsOnQuotedTextsNamingKeys) {
  const std::vector<KeySpec> specs = {
      {"ALPHA", false},       {"HEAT_OF_FORMATION", false}, {"TOTAL_SPIN=", false},
      {"TITLE", false},       {"EIGENVALUES", false},       {"START OF KYRAL FILE", true},
      {"E", false},           {"=\"", false},               {"IN\"", false},
  };
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " TITLE=\"ALPHA-D-GLUCOPYRANOSE, CONFORMER 2\"\n"
      " COMMENTS=\"TOTAL_SPIN=9 EIGENVALUES[1]=\"\n 7\n"
      " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02 \"HEAT_OF_FORMATION\"\n"
      " EIGENVALUES[2]=\n 1 2\n"
      " NOTE=\"EIGENVALUES[1]=\"\n 9\n"
      " TITLE=\"START OF KYRAL FILE\"\n"
      " START OF KYRAL FILE\n"
      " KEYWORDS=\" HEAT_OF_FORMATION:KCAL/MOL=+0.999D+03 ALPHA\"\n"
      " X\"TITLE=x\" IN\"TOTAL_SPIN=1\n");
  ASSERT_EQ(moleculeCount(store), 2u);
  expectSameAsKeyByKey(store, specs, "quoted texts");
  const KeySet keys(specs);
  std::vector<KeyMatch> matches(specs.size());
  matchKeyLines(store, 1, keys, matches);
  EXPECT_FALSE(matches[0]);                      // ALPHA: only in the title
  EXPECT_EQ(matches[1].indexPosition, 4u);       // the heat of formation's own line
  EXPECT_FALSE(matches[2]);                      // TOTAL_SPIN=: only in a comment
  EXPECT_EQ(matches[4].indexPosition, 5u);       // the first array line before a quote
  EXPECT_EQ(matches[5].indexPosition, 8u);       // the next marker line, not the title
  matchKeyLines(store, 2, keys, matches);
  for (const std::size_t quoted : {0, 1, 2, 3, 8}) EXPECT_FALSE(matches[quoted]) << quoted;
}

TEST(MatchKeyLines, AgreesWithKeyByKeyLookupsOnRandomFiles) {
  std::vector<std::string> keyNames;
  for (const KeySpec& spec : kTrickyKeys) keyNames.emplace_back(spec.key);
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const AuxLineStore store = storeFromText(testing::randomAuxText(seed, keyNames, 120));
    expectSameAsKeyByKey(store, kTrickyKeys, "seed " + std::to_string(seed));
  }
}

// Lines of one name with other values and counts, in one molecule and the
// next, under two key sets in turn, and a name that holds many keys, a key
// that stands across the name's "[" and one past a quote: each key's line
// and place are those of the key-by-key lookups.
TEST(MatchKeyLines, LinesOfOneNameUnderTwoKeySets) {
  const std::vector<KeySpec> many = {
      {"E", false},     {"EI", false},     {"EIG", false},      {"EIGE", false},
      {"EIGEN", false}, {"EIGENV", false}, {"EIGENVA", false},  {"EIGENVAL", false},
      {"VALUES", false}, {"S[", false},    {"2", false},        {"D+", true},
  };
  const std::vector<KeySpec> few = {{"VALUES", true}, {"EIGEN", false}, {"1", false}, {"=", false}};
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " EIGENVALUES[2]=\n 1 2\n"
      " EIGENVALUES=1.5D+00 VALUES\n"
      " EIGENVALUES[1]=\n 3\n"
      " START OF KYRAL FILE\n"
      " X=EIGENVALUES[2]=\n"
      " EIGENVALUES=2.5D+00\n"
      " EIGENVALUES[1\"]=\n"
      " EIGENVALUES\n");
  const KeySet manyKeys(many);
  const KeySet fewKeys(few);
  for (int pass = 0; pass < 2; ++pass) {
    expectSameAsKeyByKey(store, many, manyKeys, "many keys, pass " + std::to_string(pass));
    expectSameAsKeyByKey(store, few, fewKeys, "few keys, pass " + std::to_string(pass));
  }
}

TEST(MatchKeyLines, UnknownMoleculeMatchesNothing) {
  const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n A=1\n");
  const KeySet keys(kTrickyKeys);
  std::vector<KeyMatch> matches(kTrickyKeys.size());
  matchKeyLines(store, 2, keys, matches);
  for (const KeyMatch& match : matches) EXPECT_FALSE(match);
}

}  // namespace
}  // namespace tabrix
