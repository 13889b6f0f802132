#include "reference/keyword_lookups.h"
#include "auxfile/keyword_lookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

constexpr const char* kTwoMolecules =
    " START OF KYRAL FILE\n"
    " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02\n"
    " HEAT_OF_FORMATION:KCAL/MOL=+0.100000D+01\n"
    " EQUALS_WITHOUT_NUMBER=\n"
    " NO_EQUALS 7 8\n"
    " SCALED=1.5D+02\n"
    "  HIDDEN=5\n"
    " COUNT 12\n"
    " HALF=7.5\n"
    " MINUS_HALF=-7.5\n"
    " HUGE=1.0D+20\n"
    " TINY=-1.0D+20\n"
    " TITLE=\"  Propanal  \"\n"
    " KYRAL_VERSION= 22.0.6      \n"
    " ONLY_CLOSING=abc\"\n"
    " BARE_TEXT_LINE\n"
    " START OF KYRAL FILE NEXT=3\n"
    " OTHER=1\n"
    "  LAST_LINE=9\n";

TEST(FindKeywordReal, FirstMatchingCandidateDecides) {
  const AuxLineStore store = storeFromText(kTwoMolecules);
  struct Case {
    std::string key;
    double expected;
  };
  const std::vector<Case> cases = {
      {"HEAT_OF_FORMATION", -44.8289},  // the earlier of two lines
      {"FORMATION:KCAL", -44.8289},     // a key inside a longer word
      {"EQUALS_WITHOUT_NUMBER", 0.0},   // found, but no number: not MissingReal
      {"NO_EQUALS", 7.0},               // no "=": the first number of the line
      {"SCALED", 150.0},
      {"NEXT=", 3.0},                   // only in the next molecule's marker line
      {"HIDDEN", MissingReal},          // second character blank: not a key line
      {"heat_of_formation", MissingReal},
      {"ABSENT", MissingReal},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(findKeywordReal(store, 1, c.key), c.expected) << c.key;
  }
  EXPECT_EQ(findKeywordReal(store, 2, "HEAT_OF_FORMATION"), MissingReal);
  // The last molecule's span ends at the file's last line, key line or not.
  EXPECT_EQ(findKeywordReal(store, 2, "LAST_LINE"), 9.0);
  EXPECT_EQ(findKeywordReal(store, 1, "LAST_LINE"), MissingReal);
}

TEST(FindKeywordInteger, ReadsFromTheKeyAndRoundsHalvesAwayFromZero) {
  const AuxLineStore store = storeFromText(kTwoMolecules);
  struct Case {
    std::string key;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {"COUNT", 12},   {"HALF", 8},         {"MINUS_HALF", -8},
      {"ABSENT", 0},   {"HUGE", 2147483647}, {"TINY", -2147483647 - 1},
      {"NO_EQUALS", 7}, {"EQUALS_WITHOUT_NUMBER", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findKeywordInteger(store, 1, c.key), c.expected) << c.key;
  }
}

TEST(FindKeywordText, QuotesEqualsOrTheWholeLine) {
  const AuxLineStore store = storeFromText(kTwoMolecules);
  struct Case {
    std::string key;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"TITLE", "  Propanal"},          // between the quotes, leading blanks kept
      {"KYRAL_VERSION", " 22.0.6"},     // after the "=", its leading blank kept
      {"ONLY_CLOSING", ""},             // the only quote is the last character
      {"BARE_TEXT_LINE", " BARE_TEXT_LINE"},
      {"EQUALS_WITHOUT_NUMBER", ""},
      {"ABSENT", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findKeywordText(store, 1, c.key), c.expected) << c.key;
  }
}

TEST(FindKeywordText, TheClosingQuoteIsTheLastNonBlankCharacter) {
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n STATE=\" 1 TRIPLET A\"\"\n DATE=\"Tue\" x \n");
  EXPECT_EQ(findKeywordText(store, 1, "STATE="), " 1 TRIPLET A\"");
  EXPECT_EQ(findKeywordText(store, 1, "DATE"), "Tue\"");  // trailing blanks never count
}

// A title that fills its line puts its closing quote past the 120
// characters a key line counts: the text then runs to the 120th character,
// its last letter kept. A line that runs on only with blanks, or not at
// all, keeps the rule of the closing quote.
TEST(FindKeywordText, ALineThatRunsOnPast120CharactersKeepsItsTextToThe120th) {
  const std::string title112(112, 't');
  struct Case {
    std::string name;
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the quote in column 121", " TITLE=\"" + title112 + "\"", title112},
      {"the quote in column 121, CR LF", " TITLE=\"" + title112 + "\"\r", title112},
      {"a longer title, cut at 120", " TITLE=\"" + title112 + "more\"", title112},
      {"the quote in column 120", " TITLE=\"" + title112.substr(1) + "\"", title112.substr(1)},
      {"the quote in column 120, then blanks", " TITLE=\"" + title112.substr(1) + "\"" +
                                                   std::string(30, ' '),
       title112.substr(1)},
      {"blanks in column 121 and after", " TITLE=\"" + title112.substr(1) + std::string(40, ' '),
       title112.substr(2)},
      {"a short line without a closing quote", " TITLE=\"abc", "ab"},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n" + c.line + "\n");
    EXPECT_EQ(findKeywordText(store, 1, "TITLE"), c.expected) << c.name;
  }
}

// A key counts only before its line's first double quote: titles, comments
// and keyword texts that name keys supply no value, and the key's own line
// decides. The texts are read as ever, between their quotes.
TEST(KeywordLookup, KeysInsideQuotedTextsAreNotKeys) {
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n"
      " TITLE=\"ALPHA-D-GLUCOPYRANOSE, CONFORMER 2\"\n"
      " COMMENTS=\"TOTAL_SPIN=9\"\n"
      " KEYWORDS=\" HEAT_OF_FORMATION:KCAL/MOL=+0.999D+03\" DIPOLE=3\n"
      " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02\n"
      " EQUALS=1 \"EQUALS=2\"\n");
  struct Case {
    std::string key;
    double expected;
  };
  const std::vector<Case> cases = {
      {"ALPHA", MissingReal},             // only in the title
      {"TOTAL_SPIN=", MissingReal},       // only in a comment
      {"HEAT_OF_FORMATION", -44.8289},    // its own line, after the keywords naming it
      {"DIPOLE", MissingReal},            // after the closing quote, too
      {"EQUALS", 1.0},                    // before the quote of its line
      {"=\"", MissingReal},               // a key holding a quote lies past one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findKeywordReal(store, 1, c.key), c.expected) << c.key;
  }
  EXPECT_EQ(findKeywordInteger(store, 1, "ALPHA"), 0);
  EXPECT_EQ(findKeyLine(store, 1, "HEAT_OF_FORMATION").indexPosition, 5u);
  EXPECT_EQ(findKeywordText(store, 1, "TITLE"), "ALPHA-D-GLUCOPYRANOSE, CONFORMER 2");
  EXPECT_EQ(findKeywordText(store, 1, "COMMENT"), "TOTAL_SPIN=9");
}

TEST(KeywordLookup, OnlyTheFirst120CharactersCount) {
  // "LATE" stands in positions 117 to 120; the rest of the key and its
  // value lie beyond.
  const std::string padding(114, 'X');
  const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n A" + padding +
                                           "LATE_KEY=5\n");
  EXPECT_EQ(findKeywordReal(store, 1, "LATE_KEY"), MissingReal);
  EXPECT_EQ(findKeywordReal(store, 1, "LATE"), 0.0);  // "=" lies past 120
}

TEST(KeywordLookup, MoleculeOutsideTheStoreFindsNothing) {
  const AuxLineStore store = storeFromText(kTwoMolecules);
  EXPECT_EQ(findKeywordReal(store, 0, "HEAT"), MissingReal);
  EXPECT_EQ(findKeywordReal(store, 3, "HEAT"), MissingReal);
  EXPECT_EQ(findKeywordText(store, 3, "TITLE"), "");
}

}  // namespace
}  // namespace tabrix
