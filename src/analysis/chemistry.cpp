#include "analysis/chemistry.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "auxfile/array_lookup.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The elements of an array whose count stands in brackets after its key:
// the count is read from the bracket on, as a key of digits of its own
// (VIB._FREQ:CM(-1)) would give its own number for the count.
ArrayElements arrayOf(const AuxLineStore& store, const MoleculeKeyLines& lines, MoleculeKey key) {
  KeyMatch match = lines[key];
  const std::size_t bracket = match.line.find('[', match.position - 1);
  if (bracket != std::string_view::npos) match.position = static_cast<std::uint32_t>(bracket + 1);
  return ArrayElements(store, match, lines.end);
}

// The first element of an array; false without the array or its elements.
bool firstElement(const AuxLineStore& store, const MoleculeKeyLines& lines, MoleculeKey key,
                  double& value) {
  if (!lines[key]) return false;
  ArrayElements elements = arrayOf(store, lines, key);
  return elements.next(value);
}

// EMPIRICAL_FORMULA="C6 H6  =    12 atoms": the formula is the text before
// its "=", blanks removed; the atoms, the whole number before "atoms".
void readFormula(MoleculeProperties& p, const MoleculeKeyLines& lines) {
  const KeyMatch& match = lines[MoleculeKey::EmpiricalFormula];
  if (!match) return;
  const std::string_view text = textValueOfLine(match.line, match.runsOn);
  const std::size_t equals = text.find('=');
  for (const char c : text.substr(0, equals)) {
    if (c != ' ' && c != '\t' && p.formulaLength < p.formula.size()) p.formula[p.formulaLength++] = c;
  }
  if (equals == std::string_view::npos) return;
  const std::string_view after = text.substr(equals + 1);
  const std::size_t word = after.find("atoms");
  if (word == std::string_view::npos) return;
  std::size_t end = word;
  while (end > 0 && after[end - 1] == ' ') --end;
  std::size_t start = end;
  while (start > 0 && after[start - 1] >= '0' && after[start - 1] <= '9') --start;
  if (start == end || end - start > 18) return;
  std::int64_t atoms = 0;
  for (std::size_t i = start; i < end; ++i) atoms = atoms * 10 + (after[i] - '0');
  p.atoms = atoms;
  p.hasAtoms = true;
}

// The charge: the sum of the cores' charges (rounded) less the electrons.
void readCharge(MoleculeProperties& p, const AuxLineStore& store, const MoleculeKeyLines& lines) {
  const KeyMatch& cores = lines[MoleculeKey::AtomCore];
  const KeyMatch& electrons = lines[MoleculeKey::NumElectrons];
  if (!cores || !electrons) return;
  ArrayElements elements = arrayOf(store, lines, MoleculeKey::AtomCore);
  double sum = 0.0;
  for (double core = 0.0; elements.next(core);) sum += core;
  p.charge = static_cast<std::int64_t>(roundToInt32(sum)) -
             integerValueOfLine(electrons.line, electrons.position);
  p.hasCharge = true;
}

// 2S+1: from a spin word of the keywords, else from the alpha and beta
// electrons, else from the electrons' parity.
void readMultiplicity(MoleculeProperties& p, const MoleculeKeyLines& lines) {
  if (const int named = spinWordMultiplicity(p.keywords); named != 0) {
    p.multiplicity = named;
    p.hasMultiplicity = true;
    return;
  }
  const KeyMatch& alpha = lines[MoleculeKey::NumAlphaElectrons];
  const KeyMatch& beta = lines[MoleculeKey::NumBetaElectrons];
  if (alpha && beta) {
    const std::int64_t difference = std::int64_t{integerValueOfLine(alpha.line, alpha.position)} -
                                    integerValueOfLine(beta.line, beta.position);
    p.multiplicity = std::llabs(difference) + 1;
    p.hasMultiplicity = true;
    return;
  }
  const KeyMatch& electrons = lines[MoleculeKey::NumElectrons];
  if (!electrons) return;
  p.multiplicity = integerValueOfLine(electrons.line, electrons.position) % 2 != 0 ? 2 : 1;
  p.hasMultiplicity = true;
}

// The first frequency, and how many at the start are negative (imaginary):
// 0 for a minimum, 1 for a transition state.
void readFrequencies(MoleculeProperties& p, const AuxLineStore& store,
                     const MoleculeKeyLines& lines) {
  const KeyMatch& match = lines[MoleculeKey::Frequencies];
  if (!match) return;
  ArrayElements elements = arrayOf(store, lines, MoleculeKey::Frequencies);
  p.hasFrequencies = true;
  double frequency = 0.0;
  while (elements.next(frequency)) {
    if (!p.hasLowestFrequency) p.lowestFrequency = frequency;
    p.hasLowestFrequency = true;
    if (!(frequency < 0.0)) break;
    ++p.imaginaryFrequencies;
  }
}

double realOf(const MoleculeKeyLines& lines, MoleculeKey key) {
  const KeyMatch& match = lines[key];
  return match ? realValueOfLine(match.line) : MissingReal;
}

}  // namespace

int spinWordMultiplicity(std::string_view keywords) {
  static constexpr std::array<std::string_view, 9> kSpinWords = {
      "SINGLET", "DOUBLET", "TRIPLET", "QUARTET", "QUINTET", "SEXTET", "SEPTET", "OCTET", "NONET"};
  std::size_t firstAt = std::string_view::npos;
  int multiplicity = 0;
  for (std::size_t i = 0; i < kSpinWords.size(); ++i) {
    const std::string_view word = kSpinWords[i];
    for (std::size_t at = keywords.find(word); at != std::string_view::npos && at < firstAt;
         at = keywords.find(word, at + 1)) {
      const bool startsWord = at == 0 || !isWordCharacter(keywords[at - 1]);
      const std::size_t end = at + word.size();
      const bool endsWord = end == keywords.size() || !isWordCharacter(keywords[end]);
      if (startsWord && endsWord) {
        firstAt = at;
        multiplicity = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  return multiplicity;
}

void summarizeChemistry(MoleculeProperties& p, const AuxLineStore& store,
                        const MoleculeKeyLines& lines) {
  readFormula(p, lines);
  readCharge(p, store, lines);
  readMultiplicity(p, lines);
  p.polarizability = realOf(lines, MoleculeKey::Polarizability);
  p.zeroPointEnergy = realOf(lines, MoleculeKey::ZeroPointEnergy);
  p.hasTemperature = firstElement(store, lines, MoleculeKey::ThermoTemperatures, p.temperature);
  p.hasHeatOfFormationAtT =
      firstElement(store, lines, MoleculeKey::HeatOfFormationAtT, p.heatOfFormationAtT);
  p.hasEnthalpy = firstElement(store, lines, MoleculeKey::Enthalpy, p.enthalpy);
  p.hasEntropy = firstElement(store, lines, MoleculeKey::Entropy, p.entropy);
  p.hasHeatCapacity = firstElement(store, lines, MoleculeKey::HeatCapacity, p.heatCapacity);
  readFrequencies(p, store, lines);
}

}  // namespace tabrix
