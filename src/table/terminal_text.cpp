#include "table/terminal_text.h"

namespace tabrix {
namespace {

void appendOctal(std::string& text, unsigned char byte) {
  text += '\\';
  text += static_cast<char>('0' + (byte >> 6));
  text += static_cast<char>('0' + ((byte >> 3) & 7));
  text += static_cast<char>('0' + (byte & 7));
}

// The length of the UTF-8 character at the start of bytes that a terminal
// shows as a character; 0 when the bytes are no such character (a control,
// a C1 control, a byte that does not begin a well-formed character).
std::size_t printableCharacter(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char first = byte(0);
  if (first < 0x20 || first == 0x7f) return 0;
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first == 0xe0) low = 0xa0;   // no overlong form
    if (first == 0xed) high = 0x9f;  // no surrogate
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first == 0xf0) low = 0x90;
    if (first == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  // U+0080 to U+009F are the C1 controls (CSI among them).
  if (first == 0xc2 && byte(1) <= 0x9f) return 0;
  return length;
}

}  // namespace

std::string escapedText(std::string_view text, std::string_view kept) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = printableCharacter(text);
    if (length == 0 && kept.find(text.front()) != std::string_view::npos) {
      shown += text.front();
      text.remove_prefix(1);
    } else if (length == 0) {
      appendOctal(shown, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    } else {
      shown += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return shown;
}

}  // namespace tabrix
