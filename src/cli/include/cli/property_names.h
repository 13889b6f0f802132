// Properties found by the names users write: on the command line, where
// letter case and runs of blanks do not matter, and the names nearest to
// one that names no property, for the hints of messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

// The catalogue position of the property of that name, letter case and runs
// of blanks ignored ("heat of  formation (kcal/mol)"); 0 when none has it.
std::size_t propertyNamed(std::string_view name);

// The catalogue positions of the properties whose names are nearest to a
// text that names none, nearest first, at most three; none when no name is
// near enough to be meant. Letter case and runs of blanks do not count, a
// text that begins a name is near it ("HEAT OF FORMATION"), and so is one a
// few typing errors away ("DIPOL", "HOMO-LUMO GAP").
std::vector<std::size_t> nearestProperties(std::string_view text);

// How far a text a user wrote is from a name (both as written): the
// characters to insert, remove or replace, or one more than that to turn it
// into the name's beginning, whichever is less.
std::size_t nameDistance(std::string_view text, std::string_view name);

// The hint that names properties ("; did you mean 'HOMO'?"); empty for
// none.
std::string propertiesHint(const std::vector<std::size_t>& positions);

}  // namespace tabrix
