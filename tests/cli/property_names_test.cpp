/*
 * Checks how a typed name is matched to a property of the column table. propertyNamed gives the
 * position of an exact name, or 0 for none, as positions begin at 1; nearestProperties gives
 * positions of likely meanings, which propertiesHint turns into words for a message.
 */
#include "cli/property_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"
#include "table/column_table.h"

namespace tabrix {
namespace {

using testing::positionOf;

TEST(PropertyNamed, IgnoresLetterCaseAndRunsOfBlanksOnly) {
  for (const Property& property : kColumnTable) {
    EXPECT_EQ(propertyNamed(property.name), positionOf(property.name)) << property.name;
  }
  // A tab counts as a blank, and blanks at either end are dropped.
  EXPECT_EQ(propertyNamed("  cpu\tTIME "), positionOf("CPU time"));
  EXPECT_EQ(propertyNamed("no.  of open levels"), positionOf("NO. OF OPEN LEVELS"));
  // A hyphen is not a blank, and blanks inside a name cannot be left out.
  EXPECT_EQ(propertyNamed("HOMO-LUMO GAP"), 0u);
  EXPECT_EQ(propertyNamed("HOMOLUMOGAP"), 0u);
  EXPECT_EQ(propertyNamed(""), 0u);
}

TEST(NearestProperties, AreTheNamesAFewTypingErrorsAwayOrBegun) {
  // "NAM" is one changed letter from NUM and one added letter from NAME, so both are offered;
  // "heat of formation" begins three names.
  const std::vector<std::pair<std::string, std::vector<std::string_view>>> cases = {
      {"homo", {"HOMO"}},
      {"CPU TIME", {"CPU time"}},
      {"DIPOL", {"DIPOLE"}},
      {"HOMOS", {"HOMO"}},
      {"HOMO-LUMO GAP", {"HOMO LUMO GAP"}},
      {"HOMO_LUMO_GAP", {"HOMO LUMO GAP"}},
      {"heat of formation",
       {"HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)", "HEAT OF FORMATION AT T"}},
      {"MULTIPLICTY", {"MULTIPLICITY"}},
      {"NAM", {"NUM", "NAME"}},
      {"xyzzy", {}},
      {"LUMOGAP", {}},
      {"", {}},
  };
  for (const auto& [text, names] : cases) {
    std::vector<std::size_t> expected;
    for (const std::string_view name : names) expected.push_back(positionOf(name));
    EXPECT_EQ(nearestProperties(text), expected) << text;
  }
  // However many names begin with the letter, the hint stays short.
  EXPECT_LE(nearestProperties("S").size(), 3u);
}

TEST(PropertiesHint, NamesThemQuoted) {
  // The text brings its own "; " so that it can follow a message directly, and is empty when there
  // is nothing to suggest.
  EXPECT_EQ(propertiesHint({}), "");
  EXPECT_EQ(propertiesHint({positionOf("HOMO")}), "; did you mean 'HOMO'?");
  EXPECT_EQ(propertiesHint({positionOf("NUM"), positionOf("NAME"), positionOf("FILE")}),
            "; did you mean 'NUM', 'NAME' or 'FILE'?");
}

}  // namespace
}  // namespace tabrix
