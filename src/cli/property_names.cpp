/*
 * Looks up the table properties a user names and, where a name fits none, finds the ones it may
 * have meant. Both lookups compare normalized names, so letter case and extra blanks don't count.
 * Positions run from 1, which leaves 0 free for "no such property", and the hint takes the
 * positions that the nearest search returns.
 */
#include "cli/property_names.h"

#include <algorithm>
#include <numeric>

#include "cli/messages.h"
#include "table/column_table.h"

namespace tabrix {
namespace {

constexpr std::size_t kMostNearest = 3;

// Upper case, each run of blanks (or tabs) one blank, none at either end.
std::string normalName(std::string_view name) {
  std::string normal(name.size(), ' ');
  std::size_t length = 0;
  bool blank = false;
  for (const char c : name) {
    if (c == ' ' || c == '\t') {
      // A blank is only noted here and counted once another character follows, so leading and
      // trailing ones vanish: " a \t b " gives "A B".
      blank = length > 0;
      continue;
    }
    if (blank) ++length;  // the blank already stands there
    blank = false;
    normal[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  normal.resize(length);
  return normal;
}

// The number of characters to insert, remove or replace to turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // One row serves the whole table: row[j] still holds the value for the shorter a, and
      // diagonal the one before it.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// A text shorter than the name is also measured against the name's beginning, at a cost of 1:
// "DIP" is 1 from "DIPOLE", not 3.
std::size_t nameDistance(std::string_view text, std::string_view name) {
  const std::size_t whole = editDistance(text, name);
  if (text.size() >= name.size()) return whole;
  return std::min(whole, editDistance(text, name.substr(0, text.size())) + 1);
}

std::size_t propertyNamed(std::string_view name) {
  const std::string normal = normalName(name);
  for (std::size_t position = 1; position <= kPropertyCount; ++position) {
    if (normalName(propertyAt(position).name) == normal) return position;
  }
  return 0;
}

std::vector<std::size_t> nearestProperties(std::string_view text) {
  const std::string normal = normalName(text);
  // An empty text would be at distance 1 from every longer name and so suggest the first ones.
  if (normal.empty()) return {};
  // Beyond a third of the text's length (and two), a name is another word.
  std::size_t nearest = std::max<std::size_t>(2, normal.size() / 3);
  std::vector<std::size_t> positions;
  for (std::size_t position = 1; position <= kPropertyCount; ++position) {
    const std::size_t d = nameDistance(normal, normalName(propertyAt(position).name));
    // A closer name drops those kept so far, while equals stay in position order: distances 2, 1,
    // 1, 2 keep the middle two.
    if (d < nearest) positions.clear();
    if (d <= nearest) {
      nearest = d;
      positions.push_back(position);
    }
  }
  if (positions.size() > kMostNearest) positions.resize(kMostNearest);
  return positions;
}

std::string propertiesHint(const std::vector<std::size_t>& positions) {
  if (positions.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Three names read 'A', 'B' or 'C'.
    if (i > 0) names += i + 1 == positions.size() ? " or " : ", ";
    names += '\'';
    names += propertyAt(positions[i]).name;
    names += '\'';
  }
  return messages::fill(messages::kHintNearest, {.text = names});
}

}  // namespace tabrix
