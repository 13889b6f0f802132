#include "cli/initialization_file.h"

#include <algorithm>
#include <utility>

#include "auxfile/line_text.h"
#include "cli/property_names.h"
#include "input/content_kind.h"
#include "system/input_files.h"
#include "system/new_file.h"
#include "system/system_errors.h"
#include "cli/messages.h"

namespace tabrix {

namespace {

// The lines of the template before and after the property lines.
constexpr std::array<std::string_view, 7> kTemplateHead = {
    "          Tabrix initialization file",
    " ",
    " The selection and order of properties is determined by the lines in this file",
    " To select a property to be included in the table, remove the asterisk at the start of the line",
    " The order of properties is determined by the order of occurrence in this file",
    " ",
    " START - do not edit or remove this line",
};
constexpr std::string_view kTemplateTail = " STOP - do not edit or remove this line";

}  // namespace

std::vector<std::string_view> templateLines() {
  std::vector<std::string_view> lines(kTemplateHead.begin(), kTemplateHead.end());
  lines.resize(kTemplateHead.size() + kPropertyCount);
  for (const Property& property : kColumnTable) lines[property.templateLineNumber - 1] = property.templateLine;
  lines.push_back(kTemplateTail);
  return lines;
}

std::string templateFileText() {
  std::string text;
  for (const std::string_view line : templateLines()) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string columnListText() {
  std::vector<const Property*> properties;
  for (const Property& property : kColumnTable) properties.push_back(&property);
  std::ranges::sort(properties, {}, &Property::templateLineNumber);
  std::string text;
  for (const Property* property : properties) {
    text += property->name;
    text += '\t';
    for (std::size_t i = 0; i < property->columnCount; ++i) {
      const Column& column = property->columns[i];
      if (i > 0) text += ", ";
      text += column.columnName;
      if (column.unitText != "-") text += " (" + std::string(column.unitText) + ")";
    }
    text += '\t';
    const std::size_t equals = property->templateLine.find('=');
    if (equals != std::string_view::npos) {
      text += trimBlanks(property->templateLine.substr(equals + 1));
    }
    text += '\n';
  }
  return text;
}

namespace {

// The catalogue position of the longest name the line holds, the lower
// position among names of equal length; 0 when it holds none.
std::size_t selectedPosition(std::string_view line) {
  std::size_t best = 0;
  std::size_t bestLength = 0;
  for (std::size_t position = 1; position <= kPropertyCount; ++position) {
    const std::string_view name = propertyAt(position).name;
    if (name.size() > bestLength && line.find(name) != std::string_view::npos) {
      best = position;
      bestLength = name.size();
    }
  }
  return best;
}

// Bytes of the initialization file read at a time.
constexpr std::size_t kReadPiece = 1 << 16;

}  // namespace

bool SelectionReader::feed(std::string_view bytes) {
  while (!bytes.empty() && (phase_ == Phase::BeforeStart || phase_ == Phase::InList)) {
    // A CR LF ends one line: the LF after a CR is the same line end.
    if (std::exchange(afterCarriageReturn_, false) && bytes.front() == '\n') {
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view piece = bytes.substr(0, end);
    // A text file holds no NUL byte; a file that does (a binary file, a
    // device such as /dev/zero) would otherwise be read without end.
    if (piece.find('\0') != std::string_view::npos) {
      phase_ = Phase::NotText;
      break;
    }
    if (line_.size() < kLineWidth) line_ += piece.substr(0, kLineWidth - line_.size());
    lineLength_ += piece.size();
    if (end == std::string_view::npos) break;
    afterCarriageReturn_ = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
    takeLine(line_);
    line_.clear();
    lineLength_ = 0;
  }
  return phase_ == Phase::BeforeStart || phase_ == Phase::InList;
}

void SelectionReader::finish() {
  // A last line without a line end is still a line.
  if (lineLength_ > 0 && (phase_ == Phase::BeforeStart || phase_ == Phase::InList)) {
    takeLine(line_);
  }
  line_.clear();
  lineLength_ = 0;
}

void SelectionReader::takeLine(std::string_view line) {
  ++lineNumber_;
  if (phase_ == Phase::BeforeStart) {
    if (line.find("START") != std::string_view::npos) phase_ = Phase::InList;
    return;
  }
  // STOP ends the list even on a line switched off with an asterisk.
  if (line.find("STOP") != std::string_view::npos) {
    phase_ = Phase::Stopped;
    return;
  }
  // Only the very first character switches a line off.
  if (!line.empty() && line.front() == '*') return;
  if (const std::size_t position = selectedPosition(line); position != 0) {
    selection_.positions.push_back(position);
    // The name is what stands before the "=" of the template's lines.
    const std::string_view name = trimBlanks(line.substr(0, line.find('=')));
    if (name != propertyAt(position).name) {
      if (otherName_.size() < kNotedLinesKept) {
        otherName_.push_back({lineNumber_, std::string(name), position});
      }
      ++otherNameCount_;
    }
    return;
  }
  // A blank line selects nothing on purpose.
  const std::string_view text = trimTrailingBlanks(line);
  if (text.empty()) return;
  if (unselecting_.size() < kNotedLinesKept) {
    unselecting_.push_back({lineNumber_, std::string(text)});
  }
  ++unselectingCount_;
}

SelectionProblem SelectionReader::problem() const {
  switch (phase_) {
    case Phase::BeforeStart: return SelectionProblem::NoStartLine;
    case Phase::InList: return SelectionProblem::NoStopLine;
    case Phase::NotText: return SelectionProblem::NotText;
    case Phase::Stopped: break;
  }
  return SelectionProblem::None;
}

PropertySelection templateSelection() {
  SelectionProblem problem = SelectionProblem::None;
  return selectProperties(templateFileText(), problem);
}

PropertySelection selectProperties(std::string_view fileText, SelectionProblem& problem) {
  SelectionReader reader;
  reader.feed(fileText);
  reader.finish();
  problem = reader.problem();
  return reader.selection();
}

std::string writeTemplateIfMissing(const std::string& name, bool& written) {
  written = false;
  if (fileExists(name)) return {};
  int error = 0;
  if (createFileIfAbsent(name, templateFileText(), written, error)) return {};
  return messages::fill(messages::kIniNotCreated, {.reason = systemErrorText(error), .ini = name});
}

std::string readPropertySelection(const std::string& name, PropertySelection& selection,
                                  std::vector<std::string>& warnings) {
  SelectionReader reader;
  int error = 0;
  // Its first bytes, which tell UTF-16 text from another file of NUL bytes.
  std::string first;
  const bool read = readInPieces(
      name, kReadPiece,
      [&](std::string_view bytes) {
        if (first.size() < kContentSample) {
          first.append(bytes.substr(0, kContentSample - first.size()));
        }
        return reader.feed(bytes);
      },
      error);
  const auto message = [&](std::string_view text, messages::Fill with = {}) {
    with.ini = name;
    return messages::fill(text, with);
  };
  if (!read) return message(messages::kIniCannotRead, {.reason = systemErrorText(error)});
  reader.finish();
  switch (reader.problem()) {
    case SelectionProblem::NoStartLine:
      return message(messages::kIniNoStart);
    case SelectionProblem::NoStopLine:
      return message(messages::kIniNoStop);
    case SelectionProblem::NotText:
      return message(messages::kIniNotText,
                     {.hint = recognizeContent(first) == ContentKind::Utf16 ? messages::kHintIniUtf16
                                                                          : std::string_view{}});
    case SelectionProblem::None:
      break;
  }
  selection = reader.selection();
  // In the order of the file: the lines that select nothing and those that
  // select another property than they name.
  std::vector<NotedLine> noted = reader.unselectingLines();
  noted.insert(noted.end(), reader.otherNameLines().begin(), reader.otherNameLines().end());
  std::stable_sort(noted.begin(), noted.end(), [](const auto& a, const auto& b) {
    return a.lineNumber < b.lineNumber;
  });
  for (const NotedLine& line : noted) {
    const std::string number = std::to_string(line.lineNumber);
    if (line.position == 0) {
      const std::string_view text = line.text;
      const std::string_view name = trimBlanks(text.substr(0, text.find('=')));
      warnings.push_back(message(messages::kIniLineSelectsNothing,
                                 {.line = number, .text = line.text,
                                  .hint = propertiesHint(nearestProperties(name))}));
      continue;
    }
    const std::string_view selected = propertyAt(line.position).name;
    // Commented out as other .ini files are, or with an asterisk after
    // blanks.
    if (line.text.starts_with('#') || line.text.starts_with(';') || line.text.starts_with('*')) {
      warnings.push_back(message(messages::kIniLineCommentedOut,
                                 {.line = number, .text = line.text, .property = selected}));
      continue;
    }
    // A hint only when the names nearest to the line's are others than the
    // one it selects.
    const std::vector<std::size_t> nearest = nearestProperties(line.text);
    const bool selectedIsNear = std::ranges::find(nearest, line.position) != nearest.end();
    warnings.push_back(message(messages::kIniLineSelectsAnother,
                               {.line = number, .text = line.text,
                                .hint = selectedIsNear ? "" : propertiesHint(nearest),
                                .property = selected}));
  }
  const auto more = [&](std::string_view text, std::uint64_t count, std::size_t shown) {
    if (count > shown) warnings.push_back(message(text, {.line = std::to_string(count - shown)}));
  };
  more(messages::kIniMoreLinesSelectNothing, reader.unselectingLineCount(),
       reader.unselectingLines().size());
  more(messages::kIniMoreLinesSelectAnother, reader.otherNameLineCount(),
       reader.otherNameLines().size());
  if (selection.positions.empty()) warnings.push_back(message(messages::kIniSelectsNothing));
  return {};
}

}  // namespace tabrix
