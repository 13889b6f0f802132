// The initialization file "Tabrix.ini": the commented template written on
// the first run, and the column selection read from it on every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/column_table.h"

namespace tabrix {

inline constexpr std::string_view kInitializationFileName = "Tabrix.ini";

// The template: its head (the title, the explanation and the START line),
// the property lines of the column table in the order of their template
// line numbers, and its STOP line; each line ends with CR LF.
std::vector<std::string_view> templateLines();

// The template's bytes as written to the file.
std::string templateFileText();

// What the template selects (NAME and COMMENT).
PropertySelection templateSelection();

// Every property in the order of the template, one a line of three fields
// separated by tabs: its name, its columns (each with its unit in
// parentheses, unless the unit is "-"), and its description, the text after
// the "=" of its template line.
std::string columnListText();

enum class SelectionProblem { None, NoStartLine, NoStopLine, NotText };

// A line between START and STOP that the user should hear of: one that
// selects nothing although it is neither switched off nor blank (most
// likely a typing error), or one whose name is not the name of the property
// it selects ("HOMO-LUMO GAP" selects HOMO).
struct NotedLine {
  std::uint64_t lineNumber = 0;
  // For a line that selects nothing, its first 120 characters without
  // trailing blanks; for one that selects another property, its name: the
  // text before its "=", without blanks around it.
  std::string text;
  std::size_t position = 0;  // the property it selects; 0 for none
};

// Reads the selection from the bytes of an initialization file, fed in
// pieces of any size: the lines after the first line holding "START" up to
// the next line holding "STOP"; a line whose first character is "*" selects
// nothing, any other selects the longest catalogue name it holds (the lower
// position among equals). A line ends with LF, CR LF or CR alone. Only the
// first 120 characters of a line count, and only they are held, however
// long the line. A NUL byte before the end of the list shows that the file
// is not text.
class SelectionReader {
 public:
  // Takes the next bytes; false once nothing more is needed (the list has
  // ended, or the file is not text).
  bool feed(std::string_view bytes);
  // Ends the reading after the last bytes.
  void finish();

  const PropertySelection& selection() const { return selection_; }
  SelectionProblem problem() const;
  // The first few lines that select nothing, and how many there were; the
  // same of the lines that select a property they do not name exactly.
  static constexpr std::size_t kNotedLinesKept = 5;
  const std::vector<NotedLine>& unselectingLines() const { return unselecting_; }
  std::uint64_t unselectingLineCount() const { return unselectingCount_; }
  const std::vector<NotedLine>& otherNameLines() const { return otherName_; }
  std::uint64_t otherNameLineCount() const { return otherNameCount_; }

 private:
  enum class Phase { BeforeStart, InList, Stopped, NotText };
  void takeLine(std::string_view line);

  PropertySelection selection_;
  Phase phase_ = Phase::BeforeStart;
  std::string line_;  // the current line's first 120 bytes
  std::uint64_t lineLength_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool afterCarriageReturn_ = false;  // a LF next ends no other line
  std::vector<NotedLine> unselecting_;
  std::uint64_t unselectingCount_ = 0;
  std::vector<NotedLine> otherName_;
  std::uint64_t otherNameCount_ = 0;
};

// The selection made by the whole text of an initialization file.
PropertySelection selectProperties(std::string_view fileText, SelectionProblem& problem);

// Creates the initialization file "Tabrix.ini" in the working directory
// with the template when no file of that name exists; an existing file is
// never changed. Returns an empty text when the file exists afterwards,
// else the warning that it could not be created; written tells whether the
// template was written by this call.
std::string writeTemplateIfMissing(const std::string& name, bool& written);

// Reads the selection from the initialization file. Returns an empty text
// on success, else the message. warnings receives what the user should know
// of a file that was read: lines that select nothing (with the property
// names nearest to theirs), lines that select a property they do not name
// exactly, or no selection at all.
std::string readPropertySelection(const std::string& name, PropertySelection& selection,
                                  std::vector<std::string>& warnings);

}  // namespace tabrix
