// The command line: options and aux files in any order, as GNU tools take
// them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/column_table.h"
#include "table/table_format.h"

namespace tabrix {

// The name that stands for standard input as an aux file or a list of
// files, and for standard output as the table.
inline constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  enum class Action {
    Convert,      // convert auxFiles (and those of the list)
    Help,         // --help, -h
    Version,      // --version
    ListColumns,  // --list-columns
    Template,     // --template
    Usage,        // a command line that names no aux file
    Mistake,      // an option Tabrix does not know, or a value it cannot take
  };
  Action action = Action::Usage;
  // As given, blanks and all.
  std::vector<std::string> auxFiles;
  // -o FILE or --output FILE: one table for every aux file instead of a
  // table each; "-" writes it to standard output.
  std::optional<std::string> output;
  // --files-from LIST: more aux file names, one per line (separated by NUL
  // bytes with --null); "-" reads them from standard input.
  std::optional<std::string> filesFrom;
  bool nullSeparated = false;
  // --ini FILE: the initialization file instead of Tabrix.ini.
  std::optional<std::string> ini;
  // -c NAME,... or --columns NAME,...: the columns, instead of those of an
  // initialization file.
  std::optional<PropertySelection> columns;
  // --format: the table's form; without it, the table's name says it
  // (-o x.csv), else mgx.
  std::optional<TableFormat> format;
  // -j N or --jobs N: how many threads convert; 0 when not given, for as
  // many as the machine has cores.
  unsigned jobs = 0;
  // -q or --quiet: no notes or warnings, nor the count of the jobs at the
  // end; errors are told all the same.
  bool quiet = false;
  // For Mistake: the message.
  std::string mistake;
};

// Reads the arguments (the program name excluded). Options may stand
// anywhere before "--", which ends them, for a file whose name begins with
// "-"; "-" alone is standard input. --help, --version, --list-columns and
// --template win wherever they stand: the first of them is done. Otherwise
// the first mistake is the command line's.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

}  // namespace tabrix
