/*
 * Turns the matched key lines of a block into the scalar fields of its record. Three small readers
 * parse a real, an integer or a text from one matched line, and give MissingReal, 0 or an empty
 * view when the key has no match. The same matches fill keysHeld, which tells a 0 that was read
 * from one that was defaulted.
 */
#include "analysis/molecule_scan.h"

#include <array>

#include "auxfile/keyword_lookup.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

double realOf(const MoleculeKeyLines& lines, MoleculeKey key) {
  const KeyMatch& match = lines[key];
  return match ? realValueOfLine(match.line) : MissingReal;
}

std::int32_t integerOf(const MoleculeKeyLines& lines, MoleculeKey key) {
  const KeyMatch& match = lines[key];
  return match ? integerValueOfLine(match.line, match.position) : 0;
}

std::string_view textOf(const MoleculeKeyLines& lines, MoleculeKey key) {
  const KeyMatch& match = lines[key];
  return match ? textValueOfLine(match.line, match.runsOn) : std::string_view{};
}

}  // namespace

std::string_view detectMethod(std::string_view keywords) {
  // PM7 is searched last: it is the calculation program's default method
  // today, and files without a METHOD line may still name it here.
  static constexpr std::array<std::string_view, 6> kLabels = {"AM1", "PM3",  "RM1",
                                                              "PM6-DH2", "MNDO", "PM7"};
  std::string_view method = "PM6";
  // The loop runs to the end so that a later label replaces an earlier one: "AM1 PM7" gives PM7.
  // Labels match anywhere in the text, and "PM6-D3H4X" holds none of them, so it stays PM6.
  for (const std::string_view label : kLabels) {
    if (keywords.find(label) != std::string_view::npos) method = label;
  }
  return method;
}

MoleculeProperties scanMolecule(const AuxLineStore& store, std::uint64_t molecule) {
  // Searches with the full key set, so no field is left at its default for want of being looked
  // for.
  return scanMolecule(findMoleculeKeyLines(store, molecule), molecule);
}

MoleculeProperties scanMolecule(const MoleculeKeyLines& lines, std::uint64_t molecule) {
  MoleculeProperties p;
  p.num = static_cast<std::int64_t>(molecule);
  for (std::size_t i = 0; i < kMoleculeKeyCount; ++i) {
    if (lines.matches[i]) p.keysHeld |= std::uint64_t{1} << i;
  }
  // A match alone is not enough: the number read from the ALPHA_ line must differ from 0.
  p.openShell = integerOf(lines, MoleculeKey::Alpha) != 0;
  p.keywords = textOf(lines, MoleculeKey::Keywords);

  // Files of the calculation program name their method in a line of its
  // own, whole (PM6-D3H4X); older files do not, and then the keywords tell.
  const std::string_view methodLine = trimBlanks(textOf(lines, MoleculeKey::Method));
  // A METHOD line with a blank value is trimmed to nothing and falls back to the keywords too.
  p.method = methodLine.empty() ? detectMethod(p.keywords) : methodLine;

  p.heatOfFormation = realOf(lines, MoleculeKey::HeatOfFormation);
  p.electronicEnergy = realOf(lines, MoleculeKey::EnergyElectronic);
  p.coreCoreRepulsion = realOf(lines, MoleculeKey::EnergyNuclear);
  p.dipole = realOf(lines, MoleculeKey::Dipole);
  p.ionizationPotential = realOf(lines, MoleculeKey::IonizationPotential);
  p.molecularWeight = realOf(lines, MoleculeKey::MolecularWeight);
  p.cosmoArea = realOf(lines, MoleculeKey::CosmoArea);
  p.cosmoVolume = realOf(lines, MoleculeKey::CosmoVolume);
  p.cpuTime = realOf(lines, MoleculeKey::CpuTime);
  p.pkaValue = realOf(lines, MoleculeKey::PkaValue);
  p.gradientNorm = realOf(lines, MoleculeKey::GradientNorm);
  p.pkaAtom = integerOf(lines, MoleculeKey::PkaAtom);
  p.scfCycles = integerOf(lines, MoleculeKey::ScfCycles);

  p.name = textOf(lines, MoleculeKey::Title);
  p.comment = textOf(lines, MoleculeKey::Comment);
  p.state = textOf(lines, MoleculeKey::State);
  p.version = textOf(lines, MoleculeKey::Version);
  p.date = textOf(lines, MoleculeKey::Date);
  p.pointGroup = textOf(lines, MoleculeKey::PointGroup);
  p.spinComponent = realOf(lines, MoleculeKey::SpinComponent);
  p.totalSpin = realOf(lines, MoleculeKey::TotalSpin);
  // The choice rests on the match, not on the text: an ERROR_MESSAGE line with a blank value still
  // hides the ERROR line. With neither line the text is empty.
  p.errorMessage = lines[MoleculeKey::ErrorMessage] ? textOf(lines, MoleculeKey::ErrorMessage)
                                                    : textOf(lines, MoleculeKey::Error);
  return p;
}

}  // namespace tabrix
