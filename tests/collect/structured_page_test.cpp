// Reading result pages by their structure: what the XPath rules select, how texts and links come out,
// and pages that try to break the parser or the expressions.
#include "collect/reading/structured_page.h"

#include <gtest/gtest.h>

#include "collect/links/link_decoders.h"
#include "collect/reading/libxml_support.h"
#include "collect/reading/result_page.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace vd {
namespace {

using namespace vd::literals;

XPathExpression compiled(std::string_view source) {
  Result<XPathExpression> expression = XPathExpression::compile(source);
  EXPECT_TRUE(expression.ok()) << source;
  return std::move(expression).value();
}

// Results are li.r items with a heading link and a summary.
StructureRules simple_rules() {
  StructureRules rules;
  rules.items = compiled("//ol[@id='list']/li[@class='r']");
  rules.title = compiled(".//h3");
  rules.link = {compiled("@data-target"), compiled(".//h3/a/@href")};
  rules.abstract = compiled(".//p");
  return rules;
}

std::vector<StructuredItem> read(const StructureRules& rules, std::string_view page,
                                 std::string_view charset = "utf-8",
                                 std::string_view address = "https://engine.test/s?q=x") {
  const StructuredReading reading = read_structured_items(rules, {page, charset, address}).value();
  EXPECT_TRUE(!reading.over_budget || reading.items.empty());
  return reading.items;
}

TEST(StructuredPage, TitlesLinksAndSummariesAsTheyAreWritten) {
  const std::string page =
      "<html><body><ol id=list>"
      "<li class=r data-target='https://real.test/1'><h3><a href='/redirect?1'>First  <em>one</em>\n"
      "&amp; more</a></h3><p>Sum&nbsp;mary \t two</p></li>"
      "<li class=r><h3><a href='../rel/2?a=1&amp;b=2'>Second</a></h3></li>"
      "<li class=ad><h3><a href='https://ad.test/'>Ad</a></h3></li>"
      "<li class=r><h3>No link</h3></li>"
      "<li class=r><h3><a href='//cdn.test/4'>\xE4\xB8\xAD\xE6\x96\x87 title\xE2\x80\x8B</a></h3></li>"
      "</ol></body></html>";
  const std::vector<StructuredItem> items = read(simple_rules(), page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].link, "https://real.test/1");
  EXPECT_EQ(items[0].title, "First one & more");
  EXPECT_EQ(items[0].abstract, "Sum mary two");
  EXPECT_EQ(items[1].link, "https://engine.test/rel/2?a=1&b=2");
  EXPECT_EQ(items[1].title, "Second");
  EXPECT_EQ(items[1].abstract, "");
  EXPECT_EQ(items[2].link, "https://cdn.test/4");
  EXPECT_EQ(items[2].title, "中文 title"_gbk);
}

TEST(StructuredPage, TheDeclaredCharsetReadsTheBytes) {
  const std::string gbk_page =
      "<ol id=list><li class=r><h3><a href='/a'>" + "外星人"_gbk + "</a></h3></li></ol>";
  for (const char* charset : {"gbk", "gb2312", "GB18030", ""}) {
    const std::vector<StructuredItem> items = read(simple_rules(), gbk_page, ascii_lower(charset));
    ASSERT_EQ(items.size(), 1u) << charset;
    EXPECT_EQ(items[0].title, "外星人"_gbk) << charset;
  }
  // A page that declares one charset in its meta and is told another by its header keeps the header's.
  const std::string utf8_page =
      "<meta charset=gbk><ol id=list><li class=r><h3><a href='/a'>\xE5\xA4\x96</a></h3></li></ol>";
  EXPECT_EQ(read(simple_rules(), utf8_page, "utf-8").at(0).title, "外"_gbk);
}

TEST(StructuredPage, ScopeCutsThePageAtTheTagsThatHoldTheTexts) {
  const std::string page =
      "<div id=a>A</div><div ID=\"results\" class=x><p>in</p></div><div id='pager'>P</div>";
  const MarkerAlternatives scope = {{"id=\"missing\"", "x"}, {"id=\"results\"", "id='pager'"}};
  EXPECT_EQ(scoped_part(scope, page), "<div ID=\"results\" class=x><p>in</p></div>");
  EXPECT_EQ(scoped_part({{"id=\"results\"", "not there"}}, page),
            "<div ID=\"results\" class=x><p>in</p></div><div id='pager'>P</div>");
  EXPECT_EQ(scoped_part({{"nowhere", "x"}}, page), page);
  EXPECT_EQ(scoped_part({}, page), page);
}

// The current table's entries read the same results from the part they parse as from the whole page.
TEST(StructuredPage, ScopedAndWholeRealPagesGiveTheSameResults) {
  const std::string folder = std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/";
  const std::pair<const char*, SearchEngine> pages[] = {
      {"baidu-2022-wodeip.html", SearchEngine::Baidu},
      {"360-2022-sichuan-dizhen.html", SearchEngine::Search360},
      {"sogou-2023-vue.html", SearchEngine::Sogou},
      {"google-2025-ai-tools.html", SearchEngine::Google},
      {"bing-2026-caffeine-sleep.html", SearchEngine::Bing},
  };
  for (const auto& [file, engine] : pages) {
    SCOPED_TRACE(file);
    const std::string bytes = test::read_file(folder + file);
    StructureRules rules = current_profiles()[static_cast<int>(engine)].structure;
    ASSERT_FALSE(rules.scope.empty());
    EXPECT_LT(scoped_part(rules.scope, bytes).size(), bytes.size());
    const std::vector<StructuredItem> scoped = read(rules, bytes, "");
    rules.scope.clear();
    const std::vector<StructuredItem> whole = read(rules, bytes, "");
    ASSERT_EQ(scoped.size(), whole.size());
    ASSERT_FALSE(scoped.empty());
    for (std::size_t i = 0; i < scoped.size(); ++i) {
      EXPECT_EQ(scoped[i].link, whole[i].link);
      EXPECT_EQ(scoped[i].title, whole[i].title);
    }
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Pages that try to break the parser or the expressions give an empty or a partial result, never a crash
// or a run of minutes.
TEST(StructuredPage, HostilePagesGiveEmptyOrPartialResults) {
  const StructureRules rules = simple_rules();
  const std::string one_result = "<ol id=list><li class=r><h3><a href='/ok'>ok</a></h3></li></ol>";
  const struct {
    const char* name;
    std::string page;
    std::size_t at_most;
  } cases[] = {
      {"empty", "", 0},
      {"zero bytes", std::string(100000, '\0'), 0},
      {"zero byte inside a result", "<ol id=list><li class=r><h3><a href='/a\0b'>t\0x</a></h3></li></ol>", 1},
      {"invalid UTF-8", "<ol id=list><li class=r><h3><a href='/a'>\xC3\x28\xFF\xFE</a></h3></li></ol>", 1},
      {"invalid GBK told as GBK", "<ol id=list><li class=r><h3><a href='/a'>\x81\x20\xFF</a></h3></li></ol>",
       1},
      {"unclosed markup", "<ol id=list><li class=r><h3><a href='/a'>open <b><i><u", 1},
      {"100,000 levels of nesting", repeated("<div>", 100000) + one_result + repeated("</div>", 100000), 1},
      {"100,000 results",
       "<ol id=list>" + repeated("<li class=r><h3><a href='/x'>x</a></h3></li>", 100000) + "</ol>", 100000},
      {"50 MB page",
       "<ol id=list>" +
           repeated("<li class=r><h3><a href='/x'>" + std::string(400, 'y') + "</a></h3></li>",
                    50'000'000 / 440) +
           "</ol>",
       50'000'000 / 440},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* charset : {"utf-8", "gbk"}) {
      const std::vector<StructuredItem> items = read(rules, c.page, charset);
      EXPECT_LE(items.size(), c.at_most);
      for (const StructuredItem& item : items) EXPECT_FALSE(item.link.empty());
    }
  }
}

// A page whose tree would hold more nodes than any result page has (empty elements, bare texts,
// attributes) is not read: no items, and the reading says it was too large. A page of the same kind but
// of a result page's size is read as usual.
TEST(StructuredPage, APageWhoseTreeWouldBeHugeIsNotRead) {
  const std::string results = "<ol id=list><li class=r><h3><a href='https://r.test/'>R</a></h3></li></ol>";
  const auto filled = [](std::string_view unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
  };
  const struct {
    const char* name;
    std::string page;
    bool too_large;
  } cases[] = {
      {"a few thousand empty elements", results + filled("<a>", 5000), false},
      {"a million empty elements", results + filled("<a>", 1'000'000), true},
      {"elements and texts", results + filled("<b>x</b>", 400'000), true},
      {"attributes", results + filled("<p a b c d e f g h>", 100'000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<StructuredReading> reading =
        read_structured_items(simple_rules(), {c.page, "utf-8", "https://engine.test/s"}, kStepBudget);
    const bool too_large = reading.code() == ErrorCode::too_large;
    const std::vector<StructuredItem>& items = reading->items;
    EXPECT_EQ(too_large, c.too_large);
    EXPECT_EQ(items.size(), c.too_large ? 0u : 1u);
  }
}

// An expression that meets a page it makes expensive (every item searches the whole page again) stops at
// its budget, and the page is said to be over it.
TEST(StructuredPage, AnExpensiveExpressionEndsWithinItsBudget) {
  StructureRules rules;
  rules.items = compiled("//li");
  rules.title = compiled("string(count(preceding::li))");
  rules.link = {compiled("'https://x.test/'")};
  const std::string page = "<ul>" + repeated("<li>x</li>", 50000) + "</ul>";
  const StructuredReading reading =
      read_structured_items(rules, {page, "utf-8", "https://engine.test/"}).value();
  EXPECT_TRUE(reading.over_budget);
  EXPECT_TRUE(reading.items.empty());
}

// A page is read whole or not at all: when the budget runs out at any expression (the items, a link, a
// title, a summary), no item of the page is kept, not even those read before.
TEST(StructuredPage, APageOverItsBudgetGivesNoItems) {
  const std::string plain = "<li class=r><h3><a href='/x'>x</a></h3><p>s</p></li>";
  const auto page_with = [&](std::string_view second) {
    return "<ol id=list>" + plain + std::string(second) + repeated(plain, 8) + "</ol>";
  };
  const std::string empty_elements = repeated("<i></i>", 20000);
  const struct {
    const char* name;
    std::string page;
    std::size_t items;  // with the budget below; 0: over it
  } cases[] = {
      {"plain results", page_with(plain), 10},
      {"elements after the second summary",
       page_with("<li class=r><h3><a href='/2'>2</a></h3><p>s</p>" + empty_elements + "</li>"), 0},
      {"elements in the second title",
       page_with("<li class=r><h3><a href='/2'>2" + empty_elements + "</a></h3></li>"), 0},
      {"elements before the second link",
       page_with("<li class=r><div>" + empty_elements + "</div><h3><a href='/2'>2</a></h3></li>"), 0},
      {"items by the thousand", "<ol id=list>" + repeated(plain, 20000) + "</ol>", 0},
  };
  constexpr unsigned long kBudget = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StructuredReading reading =
        read_structured_items(simple_rules(), {c.page, "utf-8", "https://e.test/"}, kBudget).value();
    EXPECT_EQ(reading.items.size(), c.items);
    EXPECT_EQ(reading.over_budget, c.items == 0);
    // The default budget reads each of them whole.
    const StructuredReading whole =
        read_structured_items(simple_rules(), {c.page, "utf-8", "https://e.test/"}).value();
    EXPECT_FALSE(whole.over_budget);
    EXPECT_GE(whole.items.size(), 10u);
  }
}

TEST(XPathExpression, CompilesOnceAndSaysWhyNot) {
  const Result<XPathExpression> unclosed = XPathExpression::compile("//div[@id='x'");
  EXPECT_EQ(unclosed.code(), ErrorCode::invalid);
  EXPECT_FALSE(unclosed.message().empty());
  EXPECT_EQ(unclosed.message().find('\n'), std::string::npos);
  // Faults that libxml2 only finds when it evaluates are found at compile time too.
  for (const char* source : {"count(", "frobnicate(1)", "count(1, 2, 3)"}) {
    const Result<XPathExpression> compiled = XPathExpression::compile(source);
    EXPECT_FALSE(compiled.ok()) << source;
    EXPECT_FALSE(compiled.message().empty()) << source;
  }
  EXPECT_TRUE(XPathExpression::compile("").value().empty());
  const XPathExpression a = XPathExpression::compile("//a[contains(., '外')]"_gbk).value();
  const XPathExpression b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.compiled(), b.compiled());
  EXPECT_FALSE(a.empty());
}

// The owner of a compiled expression frees it once: it cannot be copied, and a move leaves the source
// empty.
TEST(XPathExpression, ACompiledExpressionHasOneOwner) {
  static_assert(!std::is_copy_constructible_v<CompiledXPath> && !std::is_copy_assignable_v<CompiledXPath>);
  libxml_ready();
  CompiledXPath first(xmlXPathCompile(reinterpret_cast<const xmlChar*>("//a")));
  ASSERT_NE(first.expression, nullptr);
  const xmlXPathCompExprPtr expression = first.expression;
  CompiledXPath second(std::move(first));
  EXPECT_EQ(first.expression, nullptr);
  EXPECT_EQ(second.expression, expression);
  CompiledXPath third(xmlXPathCompile(reinterpret_cast<const xmlChar*>("//b")));
  third = std::move(second);
  EXPECT_EQ(second.expression, nullptr);
  EXPECT_EQ(third.expression, expression);
}

TEST(LinkDecoders, TakeTheTargetOutOfTheirOwnFormOnly) {
  const struct {
    LinkDecoder decoder;
    const char* link;
    const char* expected;
  } cases[] = {
      {LinkDecoder::google_url, "https://www.google.com/url?q=http://t.test/a%3Fb%3D1&sa=U",
       "http://t.test/a?b=1"},
      {LinkDecoder::google_url, "/url?sa=t&url=https://t.test/&ved=x", "https://t.test/"},
      {LinkDecoder::google_url,
       "https://www.google.com.hk/url?q=http://www.hudong.com/wiki/%25E7%258E%258B&sa=U",
       "http://www.hudong.com/wiki/%E7%8E%8B"},
      {LinkDecoder::google_url, "https://www.google.com/url?q=javascript:alert(1)",
       "https://www.google.com/url?q=javascript:alert(1)"},
      {LinkDecoder::google_url, "https://evil.test/url?q=http://t.test/",
       "https://evil.test/url?q=http://t.test/"},
      {LinkDecoder::google_url, "https://t.test/page", "https://t.test/page"},
      {LinkDecoder::bing_ck,
       "https://www.bing.com/ck/"
       "a?!&&p=abc&u=a1aHR0cHM6Ly93d3cuc2xlZXBmb3VuZGF0aW9uLm9yZy9udXRyaXRpb24vY2FmZmVpbmUtYW5kLXNsZWVw&ntb="
       "1",
       "https://www.sleepfoundation.org/nutrition/caffeine-and-sleep"},
      {LinkDecoder::bing_ck, "https://cn.bing.com/ck/a?u=a1aHR0cDovL3gudGVzdC8_YT0x", "http://x.test/?a=1"},
      {LinkDecoder::bing_ck, "https://www.bing.com/ck/a?u=a1!!!", "https://www.bing.com/ck/a?u=a1!!!"},
      {LinkDecoder::bing_ck, "https://www.bing.com/ck/a?u=a1amF2YXNjcmlwdDp4",
       "https://www.bing.com/ck/a?u=a1amF2YXNjcmlwdDp4"},
      {LinkDecoder::bing_ck, "https://notbing.com/ck/a?u=a1aHR0cDovL3gudGVzdC8",
       "https://notbing.com/ck/a?u=a1aHR0cDovL3gudGVzdC8"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_link(c.decoder, c.link), c.expected) << c.link;
}

// A wrapped target's escaped bytes are UTF-8: kept in a UTF-8 run, made GBK in a GBK run where GBK
// holds them; what the run's text cannot carry stays escaped, the same address.
TEST(LinkDecoders, TargetsComeInTheRunsText) {
  const struct {
    std::string link;
    TextEncoding text;
    std::string expected;
  } cases[] = {
      {"/url?q=http://t1.test/%E4%B8%AD%E6%96%87&sa=U", TextEncoding::utf8, "http://t1.test/中文"},
      {"/url?q=http://t1.test/%E4%B8%AD%E6%96%87&sa=U", TextEncoding::gbk, "http://t1.test/中文"_gbk},
      {"/url?q=http://t.test/%F0%9F%98%80%E6%96%87", TextEncoding::utf8, "http://t.test/😀文"},
      {"/url?q=http://t.test/%F0%9F%98%80%E6%96%87", TextEncoding::gbk,
       "http://t.test/%F0%9F%98%80%E6%96%87"},
      {"/url?q=http://t.test/%D6%D0", TextEncoding::utf8, "http://t.test/%D6%D0"},
      {"/url?q=http://t.test/%D6%D0", TextEncoding::gbk, "http://t.test/%D6%D0"},
      {"https://www.bing.com/ck/a?u=a1aHR0cDovL3QudGVzdC_kuK0", TextEncoding::utf8, "http://t.test/中"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_link({LinkDecoder::google_url, LinkDecoder::bing_ck}, c.link, c.text), c.expected)
        << c.link;
  }
}

// An escape is decoded wherever it stands, the last three characters of a value included; a "%" without
// two hex digits after it stays as it is.
TEST(LinkDecoders, PercentEscapesUpToTheLastCharacter) {
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"%41", "A"},     {"a%2F", "a/"},   {"ab%2f", "ab/"}, {"%E7%8E%8B", "\xE7\x8E\x8B"},
      {"a%2", "a%2"},   {"a%", "a%"},     {"%", "%"},       {"a%%41", "a%A"},
      {"a%4G", "a%4G"}, {"a%G4", "a%G4"}, {"%2541", "%41"}, {"a+b", "a+b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decoded(c.text), c.decoded) << c.text;
  // A Google target that ends in an escape.
  EXPECT_EQ(decode_link(LinkDecoder::google_url, "/url?q=http://t.test/a%2F"), "http://t.test/a/");
  EXPECT_EQ(decode_link(LinkDecoder::google_url, "/url?q=http://t.test/%E7%8E%8B&sa=U", TextEncoding::utf8),
            "http://t.test/\xE7\x8E\x8B");
}

}  // namespace
}  // namespace vd
