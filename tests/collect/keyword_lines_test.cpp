/*
 * Splits a keyword box into numbered KeywordLine records: CR LF, LF and CR each end a line, and
 * lines that trim to nothing are dropped but still counted. A line holding a zero byte keeps its
 * bytes and is flagged rather than cut.
 */
#include "collect/run/keyword_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

struct Line {
  int line;
  std::string keyword;
  bool zero;
  bool operator==(const Line&) const = default;
};

// Flattens each KeywordLine to its line number, keyword and zero flag, so a whole result compares
// in one EXPECT_EQ.
std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  for (const KeywordLine& k : keyword_lines(text)) lines.push_back({k.line, k.keyword, k.has_zero_byte});
  return lines;
}

TEST(KeywordLines, EndAtCrLfLfOrCrAndAreTrimmed) {
  // GBK's full-width space, trimmed like a blank or a tab when no encoding is given.
  const std::string full_width_space = "\xA1\xA1";
  struct Case {
    const char* name;
    std::string text;
    std::vector<Line> expected;
  } const cases[] = {
      {"CR LF", "a\r\nb\r\n", {{1, "a", false}, {2, "b", false}}},
      {"LF", "a\nb", {{1, "a", false}, {2, "b", false}}},
      {"CR alone", "a\rb\rc", {{1, "a", false}, {2, "b", false}, {3, "c", false}}},
      {"LF CR is two line ends", "a\n\rb", {{1, "a", false}, {3, "b", false}}},
      {"blanks, tabs and full-width spaces trimmed", " \ta b\t" + full_width_space, {{1, "a b", false}}},
      {"a line of tabs is no keyword", "\t\t\r\nx", {{2, "x", false}}},
      {"a zero byte is flagged",
       std::string("x\nb\0d", 5),
       {{1, "x", false}, {2, std::string("b\0d", 3), true}}},
      {"two-byte characters kept whole", "外星人\r2012"_gbk, {{1, "外星人"_gbk, false}, {2, "2012", false}}},
      {"a stray first byte does not take the line end", "a\x81\rb", {{1, "a", false}, {2, "b", false}}},
      {"empty", "", {}},
      {"only line ends", "\r\n\n\r", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.expected) << c.name;
}

// UTF-8 keywords are trimmed as UTF-8: a character whose last bytes look like GBK's full-width space (衡
// ends in A1 A1) stays whole, and the ideographic space is trimmed.
TEST(KeywordLines, Utf8TextIsTrimmedAsUtf8) {
  const std::vector<KeywordLine> lines =
      keyword_lines("\u3000 平衡\t\r\n 서울 여행\u3000\n😀", TextEncoding::utf8);
  ASSERT_EQ(lines.size(), 3u);
  // The first line loses its ideographic space, blank and tab; the second keeps its inner blank.
  EXPECT_EQ(lines[0].keyword, "平衡");
  EXPECT_EQ(lines[1].keyword, "서울 여행");
  EXPECT_EQ(lines[2].keyword, "😀");
}

}  // namespace
}  // namespace vd
