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

std::vector<KeywordLine> keyword_lines(std::string_view text) {
  std::vector<KeywordLine> keywords;
  int number = 0;
  for (const std::string_view line : text_lines(text)) {
    ++number;
    std::string keyword = trim_spaces_and_tabs(line);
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
