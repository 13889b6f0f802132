#include "initialization_file.h"

#include "auxfile/line_text.h"
#include "driver/file_system.h"
#include "driver/messages.h"

namespace tabrix {

const std::array<std::string_view, 39> kTemplateLines = {
    "          Tabrix initialization file",
    " ",
    " The selection and order of properties is determined by the lines in this file",
    " To select a property to be included in the table, remove the asterisk at the start of the line",
    " The order of properties is determined by the order of occurrence in this file",
    " ",
    " START - do not edit or remove this line",
    "* NUM                          = The number of the molecules (the first molecule is number 1) ",
    "  NAME                         = Name of the molecule",
    "  COMMENT                      = Text on line of data-set before Z-matrix",
    "* HEAT OF FORMATION (Kcal/mol) = Heat of formation, in kcal/mol",
    "* HEAT OF FORMATION (KJ/mol)   = Heat of formation, in KJ/mol",
    "* GRADIENT_NORM                = Gradient norm in kcal/mol/Angstrom",
    "* KEYWORDS                     = All keywords used in this calculation",
    "* TOTAL ENERGY                 = Total electronic plus nuclear energy",
    "* ELECTRONIC ENERGY            = Electronic energy",
    "* CORE-CORE REPULSION          = Nuclear or core-core repulsion energy",
    "* DIPOLE                       = Dipole moment",
    "* NO. OF FILLED LEVELS",
    "* IONIZATION POTENTIAL         = minimum energy required to remove an electron",
    "* HOMO                         = Highest Occupied Molecular Orbital energy",
    "* LUMO                         = Lowest Unoccupied Molecular Orbital energy",
    "* HOMO LUMO GAP                = Energy difference LUMO - HOMO",
    "* <S>                          = Magnetic component of spin",
    "* <S^2>                        = Total spin moment",
    "* SOMO                         = Singly occupied molecular orbital energy",
    "* COSMO AREA                   = Solvent-accessible molecular surface area",
    "* COSMO VOLUME                 = Volume of molecule",
    "* MOLECULAR WEIGHT             = Molecular weight (water = 18)",
    "* NO. OF OPEN LEVELS           = Number of M.O.s used in active space work",
    "* STATE                        = Electronic State irreducible representation",
    "* POINT GROUP                  = Molecular or nuclear point-group",
    "* PKA                          = pKa, most ionizable hydrogen only",
    "* VERSION                      = Version of KYRAL used",
    "* DATE                         = Calendar date the KYRAL job was run on",
    "* METHOD                       = Semiempirical method used",
    "* # SCF                        = Number of SCF calculations used",
    "* CPU time                     = Central processor time used",
    " STOP - do not edit or remove this line",
};

std::string templateFileText() {
  std::string text;
  for (const std::string_view line : kTemplateLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

// The catalogue position of the longest name the line holds, the lower
// position among names of equal length; 0 when it holds none.
std::size_t selectedPosition(std::string_view line) {
  std::size_t best = 0;
  std::size_t bestLength = 0;
  for (std::size_t position = 1; position <= PropertyCatalogue::kCount; ++position) {
    const std::string_view name = PropertyCatalogue::name(position);
    if (name.size() > bestLength && line.find(name) != std::string_view::npos) {
      best = position;
      bestLength = name.size();
    }
  }
  return best;
}

// Splits the file into lines (a CR before the LF is part of the line end)
// and hands each line's first 120 characters to visit until it returns false.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!visit(first120(line))) return;
    if (feed == std::string_view::npos) return;
    text.remove_prefix(feed + 1);
  }
}

}  // namespace

PropertySelection selectProperties(std::string_view fileText, SelectionProblem& problem) {
  PropertySelection selection;
  enum class Phase { BeforeStart, InList, Stopped } phase = Phase::BeforeStart;
  forEachLine(fileText, [&](std::string_view line) {
    if (phase == Phase::BeforeStart) {
      if (line.find("START") != std::string_view::npos) phase = Phase::InList;
      return true;
    }
    // STOP ends the list even on a line switched off with an asterisk.
    if (line.find("STOP") != std::string_view::npos) {
      phase = Phase::Stopped;
      return false;
    }
    // Only the very first character switches a line off.
    if (!line.empty() && line.front() == '*') return true;
    if (const std::size_t position = selectedPosition(line); position != 0) {
      selection.positions.push_back(position);
    }
    return true;
  });
  problem = phase == Phase::BeforeStart ? SelectionProblem::NoStartLine
            : phase == Phase::InList    ? SelectionProblem::NoStopLine
                                        : SelectionProblem::None;
  return selection;
}

std::string writeTemplateIfMissing() {
  const std::string name(kInitializationFileName);
  if (fileExists(name)) return {};
  int error = 0;
  if (createFileIfAbsent(name, templateFileText(), error)) return {};
  return messages::fill(messages::kIniCannotCreate, {.reason = systemErrorText(error)});
}

std::string readPropertySelection(PropertySelection& selection) {
  const std::string name(kInitializationFileName);
  std::string text;
  int error = 0;
  if (!readWholeFile(name, text, error)) {
    return messages::fill(messages::kIniCannotRead, {.reason = systemErrorText(error)});
  }
  SelectionProblem problem = SelectionProblem::None;
  selection = selectProperties(text, problem);
  switch (problem) {
    case SelectionProblem::NoStartLine:
      return std::string(messages::kIniNoStart);
    case SelectionProblem::NoStopLine:
      return std::string(messages::kIniNoStop);
    case SelectionProblem::None:
      break;
  }
  return {};
}

}  // namespace tabrix
