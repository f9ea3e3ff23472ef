#include "collect/run/keyword_lines.h"

#include "text/encoding.h"
#include "text/text_ops.h"

namespace vd {

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // CR and LF are below 0x40, never the second byte of a character, so a byte-wise search finds only line
  // ends.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

namespace {

// Blanks, tabs and ideographic spaces (U+3000) cut from both ends of UTF-8 text.
std::string trimmed_utf8(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (text.starts_with(kIdeographicSpace)) {
      text.remove_prefix(kIdeographicSpace.size());
    } else if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      return std::string(text);
    }
  }
}

}  // namespace

std::vector<KeywordLine> keyword_lines(std::string_view text, TextEncoding encoding) {
  std::vector<KeywordLine> keywords;
  int number = 0;
  for (const std::string_view line : text_lines(text)) {
    ++number;
    std::string keyword = encoding == TextEncoding::utf8 ? trimmed_utf8(line) : trim_spaces_and_tabs(line);
    if (keyword.empty()) continue;
    const bool zero = keyword.find('\0') != std::string::npos;
    keywords.push_back({number, std::move(keyword), zero});
  }
  return keywords;
}

std::vector<std::string> gbk_text_lines(std::string_view text) {
  const bool utf8 = is_valid_utf8(text);
  std::vector<std::string> lines;
  for (const std::string_view line : text_lines(text))
    lines.push_back(utf8 ? utf8_to_gbk(line) : std::string(line));
  return lines;
}

std::vector<std::string> keyword_file_lines(const std::string& bytes) {
  return gbk_text_lines(text_without_byte_order_mark(bytes));
}

}  // namespace vd
