// The keywords of a keyword text (the window's box, or what the command line read): one per line.
//
// Texts are GBK or UTF-8 (a run of a UTF-8 table). A line ends at CR LF, at LF or at CR alone, so a file with
// old Mac line ends, or a keyword argument holding a line feed, gives one keyword per line rather than one
// keyword with line breaks in it (which would reach the file name). Each line is trimmed of blanks at both
// ends: spaces, tabs and full-width spaces (trim_spaces_and_tabs); a line left empty is no keyword. A line
// holding a zero byte is refused: the byte would cut the keyword short wherever it is handed on as a C string
// (a file name, a request).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace vd {

struct KeywordLine {
  int line = 0;         // 1-based number of the line in the text
  std::string keyword;  // trimmed; never empty
  bool has_zero_byte = false;
};

// The non-empty lines of the text, trimmed of blanks, tabs and ideographic spaces, in order; GBK text, or
// UTF-8 as encoding says.
std::vector<KeywordLine> keyword_lines(std::string_view text, TextEncoding encoding = TextEncoding::gbk);

// The text cut at CR LF, LF and CR; a line end at the very end starts no further line.
std::vector<std::string_view> text_lines(std::string_view text);

// The lines of a text (text_lines) in GBK: converted from UTF-8 when the whole text is valid UTF-8, else
// taken as GBK.
std::vector<std::string> gbk_text_lines(std::string_view text);

// Splits keyword file bytes into lines (text_lines): UTF-16 with its byte order mark (little or big
// endian), UTF-8 (with or without its byte order mark) when valid, else GBK. Lines are neither trimmed nor
// dropped.
std::vector<std::string> keyword_file_lines(const std::string& bytes);

}  // namespace vd
