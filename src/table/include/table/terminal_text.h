// Text as a terminal may show it, for messages and for a table written to
// a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tabrix {

// The text as a terminal may show it: every byte that a terminal would take
// for a command instead of a character (control characters such as ESC,
// the C1 controls, bytes that are not UTF-8) is written as a backslash and
// three octal digits, as GNU tar shows names ("\033"), but for the control
// characters of kept, which stay as they are (a table's tabs and line
// ends). A name or a title cannot set the terminal's title or clear its
// screen.
std::string escapedText(std::string_view text, std::string_view kept = {});

}  // namespace tabrix
