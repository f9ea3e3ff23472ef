/*
 * Measures how many terminal columns UTF-8 text takes and trims text to a column count. ICU
 * decodes one character at a time, and each character's width comes from its general category and
 * its East Asian Width property. The cut walks the text a second time and keeps whole characters
 * until the next would pass the room left for the ellipsis. The terminal's width comes from the
 * window size, else COLUMNS, else 80.
 */
#include "cli/terminal_line.h"

#include <sys/ioctl.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>

namespace vd {
namespace {

std::size_t char_width(UChar32 c) {
  if (c < 0) return 1;  // a byte that is no UTF-8: the terminal shows something one column wide
  if (c == 0x200B || c == 0xFEFF) return 0;
  // Marks, format characters and controls add no column: "e" followed by U+0301 counts 1.
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
      return 0;
    default:
      break;
  }
  const int east_asian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  // Only Wide and Fullwidth count 2, so "ab中" totals 1+1+2 = 4, while Ambiguous and Narrow
  // characters count 1.
  return east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH ? 2 : 1;
}

// The character at offset (advancing it) and its width.
std::size_t next_width(std::string_view text, std::int32_t& offset) {
  UChar32 c = 0;
  // U8_NEXT moves offset past the character, or past at least one byte of an ill-formed sequence
  // with c set negative, so every caller's loop advances.
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()),
          c);
  return char_width(c);
}

}  // namespace

std::size_t display_width(std::string_view utf8) {
  std::size_t width = 0;
  for (std::int32_t offset = 0; offset < static_cast<std::int32_t>(utf8.size());)
    width += next_width(utf8, offset);
  return width;
}

std::string cut_to_width(std::string_view utf8, std::size_t columns) {
  if (display_width(utf8) <= columns) return std::string(utf8);
  constexpr std::string_view kEllipsis = "…";
  // One column is held back for the ellipsis; for "ab中文" (6 columns) cut to 4, room is 3, "中"
  // would make 4 and stops the walk, and the result is "ab…". With 0 columns the result is empty.
  const std::size_t room = columns >= 1 ? columns - 1 : 0;
  std::size_t width = 0;
  std::int32_t end = 0;
  for (std::int32_t offset = 0; offset < static_cast<std::int32_t>(utf8.size());) {
    const std::size_t w = next_width(utf8, offset);
    if (width + w > room) break;
    width += w;
    // end is a byte offset just after a whole character, so the substring never splits a UTF-8
    // sequence.
    end = offset;
  }
  std::string cut(utf8.substr(0, static_cast<std::size_t>(end)));
  if (columns >= 1) cut += kEllipsis;
  return cut;
}

std::size_t terminal_columns(int fd) {
  winsize size{};
  // A descriptor that is not a terminal fails the ioctl or reports 0 columns, and falls through to
  // COLUMNS.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    // COLUMNS counts only when it is wholly a decimal number from 1 to 9999; "120x" or "0" is
    // ignored.
    if (end != columns && *end == '\0' && value > 0 && value < 10000) return static_cast<std::size_t>(value);
  }
  return 80;
}

}  // namespace vd
