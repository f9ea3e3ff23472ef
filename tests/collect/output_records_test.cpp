/*
 * Tests for turning result entries into output text and writing it. replace_list swaps
 * '|'-separated names for values by position, and render_line fills a line template's placeholders
 * from a ResultEntry and LineFields, converting GBK and UTF-8 as asked. page_lines builds on it:
 * it numbers ranks across a keyword's pages in a KeywordLines and can leave out repeated links.
 * write_accepted_page sends a page's lines to a KeywordOutput or any LineDestination, updating the
 * run total, the previous-links text and the caption. clean_title strips markup through a
 * RegexService.
 */
#include "collect/output/output_records.h"

#include <gtest/gtest.h>

#include "tests/collect/collect_fakes.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;

// Replacements run in order over the text as it has become, so in the last case "<a>" first turns
// into "<b>", which the second name then turns into "2".
TEST(ReplaceList, NamesAndValuesPairUpByPlace) {
  struct Case {
    std::string text, names, values;
    bool match_case;
    std::string result;
  } const cases[] = {
      {"<a><b>", "<a>|<b>", "1|2", true, "12"},
      {"<a><b>", "<a>|<b>", "1", true, "1"},       // a missing value is empty
      {"<a><b>", "<a>|<b>", "1|2|3", true, "12"},  // extra values are dropped
      {"<a><b>", "<a>|<b>", "|2", true, "2"},      // an empty first value still counts
      {"<a><b>", "<a>|<b>", "1|", true, "1"},      // a trailing empty piece does not
      {"<A><b>", "<a>|<b>", "1|2", true, "<A>2"},
      {"<A><b>", "<a>|<b>", "1|2", false, "12"},
      {"<a>", "<a>|<b>", "<b>|2", true, "2"},  // later names see earlier values
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_list(c.text, c.names, c.values, c.match_case), c.result) << c.text << " / " << c.values;
  }
}

// Filled values are not searched again, so placeholder text or bars inside a title or link stay as
// they are. A placeholder's closing '#' is used up, which is why "#网址#标题#" leaves "标题#" plain. In
// titles each CR, LF or CRLF becomes one blank: "a\r\r\nb" gives two blanks. Links lose CR, LF and
// tab instead.
TEST(RenderLine, TemplateCases) {
  const std::string default_template = "<a href=\"#网址#\" target=\"_blank\">#标题#</a><br>"_gbk;
  struct Case {
    std::string name, line_template, link, title, line;
  } const cases[] = {
      {"default template", default_template, "http://a.com/", "T",
       "<a href=\"http://a.com/\" target=\"_blank\">T</a><br>"},
      {"title holding bars, whole", "#网址# #标题#"_gbk, "L", "首页 | 某某网站"_gbk, "L 首页 | 某某网站"_gbk},
      {"link holding bars, whole", "#网址# #标题#"_gbk, "L1|L2|L3", "T", "L1|L2|L3 T"},
      {"link twice", "#网址##网址#"_gbk, "L", "T", "LL"},
      {"no placeholder", "plain", "L", "T", "plain"},
      {"link holding the title placeholder, kept", "#网址#"_gbk, "x#标题#y"_gbk, "T", "x#标题#y"_gbk},
      {"title holding the link placeholder, kept", "#标题# #网址#"_gbk, "L", "#网址#"_gbk, "#网址# L"_gbk},
      {"placeholders side by side", "#标题##网址#"_gbk, "L", "T", "TL"},
      {"a placeholder's end starting the next one's name", "#网址#标题#"_gbk, "L", "T", "L标题#"_gbk},
      {"a bar in the template stays", "#网址#|#标题#"_gbk, "L", "T", "L|T"},
      {"empty link", "[#网址#][#标题#]"_gbk, "", "T", "[][T]"},
      {"empty title", "[#网址#][#标题#]"_gbk, "L", "", "[L][]"},
      {"title breaks become blanks", "[#标题#]"_gbk, "L", "a\r\nb\rc\nd\r\n\r\n", "[a b c d  ]"},
      {"lone CR before LF pair", "[#标题#]"_gbk, "L", "a\r\r\nb", "[a  b]"},
      {"link loses CR, LF and tab", "[#网址#]"_gbk, "http://a/\r\n\tb\rc\nd", "T", "[http://a/bcd]"},
      {"template line ends are the user's", "#网址#\r\n#标题#"_gbk, "L", "T", "L\r\nT"},
  };
  // The braced second argument lists the title first, then the link.
  for (const auto& c : cases) {
    EXPECT_EQ(render_line(c.line_template, {c.title, c.link}), c.line) << c.name;
  }
}

// A fixed clock keeps #时间# output the same on every run; LineFields takes a function to call, not
// a time.
DateTime fixed_clock() { return {2013, 5, 14, 9, 5, 7}; }

// Fields go in the order title, link, abstract; the abstract defaults to empty.
ResultEntry entry_of(std::string title, std::string link, std::string abstract = {}) {
  return {std::move(title), std::move(link), std::move(abstract)};
}

TEST(RenderLine, EveryPlaceholder) {
  const ResultEntry entry{"T", "http://a/", "摘要文字"_gbk};
  // Keyword, engine, page 3, rank 27 and clock, as the #页号# and #排名# cases below show.
  const LineFields fields{"外星人"_gbk, SearchEngine::Sogou, 3, 27, fixed_clock};
  struct Case {
    std::string line_template, line;
  } const cases[] = {
      {"#关键词#"_gbk, "外星人"_gbk},
      {"#页号#"_gbk, "3"},
      {"#排名#"_gbk, "27"},
      {"#摘要#"_gbk, "摘要文字"_gbk},
      {"#引擎#"_gbk, "搜狗"_gbk},
      {"#时间#"_gbk, "2013年5月14日9时5分7秒"_gbk},
      {"#排名##排名#"_gbk, "2727"},
      {"#排名#. #标题# (#网址#) #关键词#/#页号#/#引擎# #摘要# #时间#"_gbk,
       "27. T (http://a/) 外星人/3/搜狗 摘要文字 2013年5月14日9时5分7秒"_gbk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_line(c.line_template, entry, fields), c.line) << gbk_to_utf8(c.line_template);
  }
}

TEST(RenderLine, EngineCaptions) {
  const std::pair<SearchEngine, std::string> engines[] = {
      {SearchEngine::Baidu, "百度"_gbk},  {SearchEngine::Search360, "360"}, {SearchEngine::Sogou, "搜狗"_gbk},
      {SearchEngine::Google, "谷歌"_gbk}, {SearchEngine::Bing, "必应"_gbk},
  };
  for (const auto& [engine, caption] : engines) {
    // Only the engine is set; the other LineFields members keep their defaults.
    EXPECT_EQ(render_line("[#引擎#]"_gbk, entry_of("T", "L"), {.engine = engine}), "[" + caption + "]");
  }
}

// Values from the page and the keyword box are one line each, and the summary is empty without one.
TEST(RenderLine, KeywordAndSummaryAreOneLine) {
  const ResultEntry entry{"T", "L", "one\r\ntwo\nthree"};
  // The keyword's lone CR becomes a blank just as the abstract's LF and CRLF do.
  EXPECT_EQ(render_line("#关键词#|#摘要#"_gbk, entry, {.keyword = "a\rb"}), "a b|one two three");
  EXPECT_EQ(render_line("[#摘要#]"_gbk, entry_of("T", "L")), "[]");
}

// The clock is read once per line, and not at all when the template has no #时间#.
TEST(RenderLine, TimeIsReadOncePerLine) {
  // Static so that the lambda can count without capturing anything.
  static int reads = 0;
  const auto counting_clock = [] {
    ++reads;
    return DateTime{2020, 1, 2, 0, 0, 0};
  };
  // Reset because a static keeps its value when the test is repeated.
  reads = 0;
  // A time of exactly midnight is written with the date alone.
  EXPECT_EQ(render_line("#时间# #时间#"_gbk, entry_of("T", "L"), {.clock = counting_clock}),
            "2020年1月2日 2020年1月2日"_gbk);
  EXPECT_EQ(reads, 1);
  // This template has no #时间#, so the count must stay at 1.
  render_line("#标题#"_gbk, entry_of("T", "L"), {.clock = counting_clock});
  EXPECT_EQ(reads, 1);
}

TEST(RenderLine, Utf8LinesConvertTheTemplateAndEachValueOnTheirOwn) {
  const LineFields fields{"外星人"_gbk};
  // The template and each value are converted from GBK separately, not joined first.
  EXPECT_EQ(render_line("#关键词#：#标题#"_gbk, entry_of("图片"_gbk, "L"), fields, TextEncoding::utf8),
            "外星人：图片");
  // A zero byte in a title is kept, and the text after it too.
  EXPECT_EQ(render_line("[#标题#]"_gbk, entry_of(std::string("a\0b", 3), "L"), fields, TextEncoding::utf8),
            std::string("[a\0b]", 5));
  // 0x81 0x7C would be one GBK character; the title's lone lead byte must not take the template's bar.
  const std::string line =
      render_line("#标题#|#网址#"_gbk, entry_of("a\x81", "L"), fields, TextEncoding::utf8);
  // Only the ends are checked, since this test does not fix what the lone 0x81 becomes. What
  // matters is that the bar and "L" survive.
  EXPECT_TRUE(line.starts_with("a") && line.ends_with("|L")) << line;
  EXPECT_TRUE(is_valid_utf8(line));
}

// A UTF-8 template keeps what GBK lacks in UTF-8 lines and loses only that in GBK lines; its placeholders
// are found whatever precedes them ("中" ends in 0xAD, which GBK would pair with a following byte).
TEST(RenderLine, AUtf8TemplateKeepsItsOwnCharacters) {
  // The values are UTF-8 here; the fifth render_line argument below gives the template's encoding,
  // the fourth the line's.
  const LineFields fields{.keyword = "서울", .text = TextEncoding::utf8};
  const ResultEntry entry = entry_of("Café ½", "https://t.test/中");
  const struct {
    std::string line_template;
    TextEncoding encoding;
    std::string line;
  } cases[] = {
      {"😀 #关键词#|#标题#|#网址# ½", TextEncoding::utf8, "😀 서울|Café ½|https://t.test/中 ½"},
      {"中#标题#中#网址#", TextEncoding::utf8, "中Café ½中https://t.test/中"},
      {"😀 #关键词#|#标题# ½", TextEncoding::gbk, "? ??|Caf\xA8\xA6 ? ?"},
      {"#网址##标题##网址", TextEncoding::utf8, "https://t.test/中Café ½#网址"},
  };
  // In the third case characters GBK lacks become '?', and in the fourth an unclosed "#网址" is
  // copied as text.
  for (const auto& c : cases) {
    EXPECT_EQ(render_line(c.line_template, entry, fields, c.encoding, TextEncoding::utf8), c.line)
        << c.line_template;
  }
}

// Ranks continue across pages because the same KeywordLines keeps the count, while the page number
// comes from the request. With unique_links only written lines take a rank. In that case page 1
// writes a and b (ranks 1, 2), and on page 2 only c is new, so it gets rank 3 and count ends at 3.
TEST(PageLines, RanksCountAcrossPagesAndUniqueLeavesOutLinksTheKeywordHas) {
  test::FakeControls controls;
  controls.line_template = "#排名# #页号# #网址#"_gbk;
  const std::vector<ResultEntry> page1 = {entry_of("T", "a"), entry_of("T", "b"), entry_of("T", "a")};
  const std::vector<ResultEntry> page2 = {entry_of("T", "b"), entry_of("T", "c"), entry_of("T", "b\r\n")};
  struct Case {
    bool unique;
    std::string first, second;
    std::int32_t count;
  } const cases[] = {
      {false, "1 1 a\r\n2 1 b\r\n3 1 a\r\n", "4 2 b\r\n5 2 c\r\n6 2 b\r\n", 6},
      // The link is compared as it is written, so "b" with a line end is "b" again.
      {true, "1 1 a\r\n2 1 b\r\n", "3 2 c\r\n", 3},
  };
  for (const auto& c : cases) {
    // A fresh KeywordLines per case, since it carries the count and the links already seen.
    KeywordLines lines;
    lines.style.unique_links = c.unique;
    EXPECT_EQ(page_lines(controls, lines, {"kw", SearchEngine::Baidu, 1}, page1), c.first) << c.unique;
    EXPECT_EQ(page_lines(controls, lines, {"kw", SearchEngine::Baidu, 2}, page2), c.second) << c.unique;
    EXPECT_EQ(lines.count, c.count);
  }
}

// The default FakeControls template gives "link|title". CSV quotes text fields but not the page
// and rank numbers, keeps the comma inside the quoted link, and ends with CRLF; JSON lines end
// with LF alone.
TEST(PageLines, FormatsAndTheirLineEnds) {
  test::FakeControls controls;
  const std::vector<ResultEntry> entries = {{"外星人"_gbk, "http://a/?x=1,2", "s"}};
  struct Case {
    RecordFormat format;
    std::string text;
  } const cases[] = {
      {RecordFormat::template_line, "http://a/?x=1,2|外星人\r\n"_gbk},
      {RecordFormat::csv, "\"kw\",\"百度\",2,1,\"外星人\",\"http://a/?x=1,2\",\"s\"\r\n"},
      {RecordFormat::jsonl,
       "{\"keyword\":\"kw\",\"engine\":\"百度\",\"page\":2,\"rank\":1,\"title\":\"外星人\","
       "\"link\":\"http://a/?x=1,2\",\"abstract\":\"s\"}\n"},
  };
  for (const auto& c : cases) {
    KeywordLines lines;
    lines.style.format = c.format;
    EXPECT_EQ(page_lines(controls, lines, {"kw", SearchEngine::Baidu, 2}, entries), c.text);
  }
}

// A '<' through the next '>' counts as markup even around plain text, while a '<' with no '>' is
// kept. Named and decimal references go regardless of case, but the hex form "&#x27;" stays.
// Blanks at either end are not trimmed.
TEST(CleanTitle, MarkupAndReferencesGo) {
  RegexService titles;
  titles.set_pattern(markup_pattern());
  struct Case {
    std::string title, cleaned;
  } const cases[] = {
      {"Tom &amp; Jerry", "Tom  Jerry"},
      {"A&nbsp;B&#39;C", "ABC"},
      {"x&AMP;y", "xy"},
      {"&#x27;", "&#x27;"},
      {"a < b > c", "a  c"},
      {"<em>外星人</em>图片"_gbk, "外星人图片"_gbk},
      {"a<b", "a<b"},
      {" spaced ", " spaced "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_title(titles, c.title), c.cleaned) << c.title;
  }
}

// total and previous start non-empty so the tests can see whether they change.
class WriteAcceptedPage : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::FakeControls controls;
  std::int32_t total = 5;
  std::string previous = "old\r\n";
};

TEST_F(WriteAcceptedPage, WritesOneLinePerEntryAndShowsTheTotal) {
  KeywordOutput output(dir.file("out.htm"));
  ASSERT_TRUE(output.is_open());
  controls.line_template = "#标题#=#网址#"_gbk;
  // The second entry has an empty link and still gets its own line.
  const PageEntries page{{{"A", "http://a/"}, {"B", ""}}, "http://a/\r\n\r\n"};
  write_accepted_page(controls, output, total, page, previous);
  output.close();
  EXPECT_EQ(test::read_file(dir.file("out.htm")), "A=http://a/\r\nB=\r\n");
  EXPECT_EQ(previous, page.page_links);
  // 5 before, plus the two lines written.
  EXPECT_EQ(total, 7);
  EXPECT_EQ(controls.caption, "已采集数 7"_gbk);
  EXPECT_FALSE(output.failed());
}

TEST_F(WriteAcceptedPage, EmptyPageStillShowsTheTotal) {
  KeywordOutput output(dir.file("out.htm"));
  // Even an empty page replaces previous with its own empty links and sets the caption.
  write_accepted_page(controls, output, total, PageEntries{}, previous);
  output.close();
  EXPECT_EQ(test::read_file(dir.file("out.htm")), "");
  EXPECT_EQ(previous, "");
  EXPECT_EQ(controls.caption, "已采集数 5"_gbk);
}

TEST_F(WriteAcceptedPage, TemplateIsReadForEveryLine) {
  KeywordOutput output(dir.file("out.htm"));
  int reads = 0;
  struct CountingControls : test::FakeControls {
    int* reads;
    // Each call returns the next number, so the file's "1" and "2" show the template is fetched
    // once per entry.
    std::string template_text() override { return std::to_string(++*reads); }
  } counting;
  counting.reads = &reads;
  write_accepted_page(counting, output, total, PageEntries{{{"A", "a"}, {"B", "b"}}, "a\r\nb\r\n"}, previous);
  output.close();
  EXPECT_EQ(test::read_file(dir.file("out.htm")), "1\r\n2\r\n");
}

// One write per page: a destination shared by several keywords gets each page whole.
TEST_F(WriteAcceptedPage, APageIsOneWriteAndUniqueLinesCountInTheTotal) {
  // Records every write_lines call, to check that a page reaches the destination as one call.
  struct RecordingDestination : LineDestination {
    std::vector<std::string> writes;
    std::string name = "dest";
    bool write_lines(std::string_view text) override {
      writes.emplace_back(text);
      return true;
    }
    bool failed() const override { return false; }
    const std::string& path() const override { return name; }
  } destination;
  controls.line_template = "#网址#"_gbk;
  KeywordLines lines;
  lines.style.unique_links = true;
  const PageEntries page{{entry_of("A", "a"), entry_of("B", "b"), entry_of("A", "a")}, "a\r\nb\r\na\r\n"};
  // Passing the keyword fields and a KeywordLines turns on the unique filter, so the second "a" is
  // dropped and the total grows by 2, not 3.
  write_accepted_page(controls, destination, total, page, previous, {"kw"}, &lines);
  EXPECT_EQ(destination.writes, std::vector<std::string>{"a\r\nb\r\n"});
  EXPECT_EQ(total, 7);
  EXPECT_EQ(controls.caption, "已采集数 7"_gbk);
  // A page whose links the keyword all has writes nothing.
  write_accepted_page(controls, destination, total, PageEntries{{entry_of("B", "b")}, "b\r\n"}, previous,
                      {"kw"}, &lines);
  EXPECT_EQ(destination.writes.size(), 1u);
  EXPECT_EQ(total, 7);
}

TEST_F(WriteAcceptedPage, LinesThatCannotBeWrittenAreReported) {
  // The folder does not exist, so the file cannot be opened.
  KeywordOutput output(dir.file("missing/out.htm"));
  ASSERT_FALSE(output.is_open());
  write_accepted_page(controls, output, total, PageEntries{{{"A", "a"}}, "a\r\n"}, previous);
  EXPECT_TRUE(output.failed());
  EXPECT_EQ(total, 5);  // the total counts lines that reached a file
  EXPECT_EQ(controls.caption, "已采集数 5"_gbk);
  // Status pane 1 names the path that could not be written.
  EXPECT_EQ(controls.status[1].back(), "文件无法写入："_gbk + dir.file("missing/out.htm"));
}

// An output file is created anew and never opened where something is (here a device); a line that could
// not be written is remembered (KeywordOutputTest.ALostLineLeavesNoTornPieceAndIsRemembered).
TEST(KeywordOutputFile, FailedWriteIsRemembered) {
  // /dev/full already exists, so the output refuses to open it, and the write that follows fails
  // and is remembered.
  KeywordOutput output("/dev/full");
  EXPECT_FALSE(output.is_open());
  EXPECT_FALSE(output.write_line("x"));
  EXPECT_TRUE(output.failed());
}

}  // namespace
}  // namespace vd
