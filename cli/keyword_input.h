// Keywords for the command line: its arguments, then the lines of a keyword file, joined by CR LF as the
// window's keyword box holds them.
#pragma once

#include <string>
#include <vector>

#include "collect/run/keyword_lines.h"
#include "system/result.h"

namespace vd {

struct KeywordText {
  std::string text;  // GBK, keywords joined by CR LF
  std::string utf8;  // the same keywords as given, in UTF-8, for a run whose table carries UTF-8
};

// The keywords of the arguments (as given: UTF-8, or GBK bytes when not valid UTF-8), then those of the
// file at path ("-" reads standard input; an empty path
// reads nothing): every argument and file line split at CR LF, LF and CR, trimmed of blanks and tabs,
// empty lines dropped. An error (a UTF-8 one-line message) when the file cannot be opened or read, names
// a folder, or standard input is to be read but was not open when the program started, or when a line
// holds a zero byte (invalid; the message names the line).
Result<KeywordText> read_keywords(const std::vector<std::string>& keyword_args, const std::string& path,
                                  bool standard_input_open = true);

}  // namespace vd
