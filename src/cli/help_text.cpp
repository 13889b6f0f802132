/*
 * Builds the help text as separate lines: usage, a paragraph on the inputs, then the options.
 * Usage and option lines keep their own line breaks, while the paragraph varies in length with the
 * build's abilities, so it alone is wrapped.
 */
#include "cli/help_text.h"

#include <algorithm>

#include "cli/messages.h"

namespace tabrix {

std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t indent = 0;  // of the line being filled: 0 for the first, 2 after
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    // The last word has no blank after it, so the cut must stop at the text's end.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (word.empty()) continue;
    // A line without a word takes the next one whatever its length. At width 10, "aaaa bbbb" (9)
    // fits, but adding "cc" makes 12 and starts a new line.
    if (line.size() > indent && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.assign(2, ' ');
      indent = 2;
    }
    if (line.size() > indent) line += ' ';
    line += word;
  }
  if (line.size() > indent) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> helpLines(std::string_view program, std::string_view compressedForms,
                                   bool archives, bool expandsPatterns) {
  std::vector<std::string> lines;
  for (const std::string_view text : messages::kUsageLines) {
    lines.push_back(messages::fill(text, {.program = program}));
  }
  std::string forms;
  if (!compressedForms.empty()) {
    forms = messages::fill(messages::kCompressedForms, {.text = compressedForms});
  }
  if (archives) forms += messages::kArchivesOfThem;
  std::string paragraph = messages::fill(messages::kInputsParagraph, {.text = forms});
  // Added before wrapping, so that it flows on in the same paragraph.
  if (expandsPatterns) paragraph += messages::kPatternsExpanded;
  for (std::string& line : wrapParagraph(paragraph, messages::kHelpWidth)) {
    lines.push_back(std::move(line));
  }
  for (const std::string_view text : messages::kOptionLines) {
    lines.push_back(messages::fill(text, {.program = program}));
  }
  return lines;
}

}  // namespace tabrix
