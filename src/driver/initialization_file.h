// The initialization file "Tabrix.ini": the commented template written on
// the first run, and the column selection read from it on every run.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "driver/property_catalogue.h"

namespace tabrix {

inline constexpr std::string_view kInitializationFileName = "Tabrix.ini";

// The template, one entry per line, each written with a CR LF line end.
extern const std::array<std::string_view, 39> kTemplateLines;

// The template's bytes as written to the file.
std::string templateFileText();

enum class SelectionProblem { None, NoStartLine, NoStopLine };

// The selection made by the text of an initialization file: the lines after
// the first line holding "START" up to the next line holding "STOP"; a line
// whose first character is "*" selects nothing, any other selects the
// longest catalogue name it holds (the lower position among equals).
PropertySelection selectProperties(std::string_view fileText, SelectionProblem& problem);

// Creates "Tabrix.ini" in the working directory with the template when no
// file of that name exists; an existing file is never changed. Returns an
// empty text on success, else the console message.
std::string writeTemplateIfMissing();

// Reads the selection from "Tabrix.ini". Returns an empty text on success,
// else the console message.
std::string readPropertySelection(PropertySelection& selection);

}  // namespace tabrix
