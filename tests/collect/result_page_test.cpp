/*
 * Tests the reading of a result page in three layers. cut_result_block takes the text between an
 * engine's start marker and its end marker, trying a second end marker where the profile has one.
 * walk_entries takes a link and a raw title from each heading's first anchor, hands each to a
 * sink, and stops at the first heading that does not fit or when the sink returns false. The
 * ResultPageRead fixture then runs the page step's reading stages through fakes: it stores a page
 * in FakeWeb under the page-1 request address, resolves Baidu redirect links through FakeWeb's
 * redirects, cleans titles with a regex, and records status lines in FakeControls.
 */
#include "collect/reading/result_page.h"

#include <gtest/gtest.h>

#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::PageResult;

struct BlockCase {
  std::string name;
  SearchEngine engine;
  std::string page;
  std::string block;
};

// The second try is a fallback end marker without the blank before ">". Baidu and Sogou have one.
// 360 has none, so `<div id="page" >` leaves 360 with an empty block. A block with no end marker
// is empty rather than running to the page's end. Google's block starts right after its start
// marker, so the ">" of "<ol>" stays in it and the block ends before "</ol>".
TEST(ResultBlock, EachEngineAndItsSecondTry) {
  const BlockCase cases[] = {
      {"baidu", SearchEngine::Baidu, "x<div id=\"content_left\">R<p id=\"page\" >y", "R"},
      {"baidu second try", SearchEngine::Baidu, "<div id=\"content_left\">R<p id=\"page\">", "R"},
      {"baidu unquoted", SearchEngine::Baidu, "<div id=content_left>R<p id=page >", "R"},
      {"baidu unquoted second try", SearchEngine::Baidu, "<div id=content_left>R<p id=page>", "R"},
      {"baidu without page marker", SearchEngine::Baidu, "<div id=\"content_left\">R", ""},
      {"360", SearchEngine::Search360, "<ul id=\"m-result\" class=\"result\">R<div id=\"page\">", "R"},
      {"360 upper case", SearchEngine::Search360, "<UL ID=\"m-result\" CLASS=\"result\">R<DIV ID=\"page\">",
       "R"},
      {"360 unquoted", SearchEngine::Search360, "<ul id=m-result class=result>R<div id=page>", "R"},
      {"360 has no second try", SearchEngine::Search360,
       "<ul id=\"m-result\" class=\"result\">R<div id=\"page\" >", ""},
      {"sogou", SearchEngine::Sogou, "<div class=\"results\" >R<table id=\"hint_container\">", "R"},
      {"sogou second try", SearchEngine::Sogou, "<div class=\"results\">R<table id=\"hint_container\">", "R"},
      {"google", SearchEngine::Google, "<div><ol>R</ol>", ">R"},
      {"no result list", SearchEngine::Google, "<html>nothing</html>", ""},
      {"empty page", SearchEngine::Baidu, "", ""},
  };
  // Each case uses the built-in profile of its engine.
  for (const auto& c : cases) {
    EXPECT_EQ(cut_result_block(c.page, engine_profile(c.engine)), c.block) << c.name;
  }
}

// The sink returns true each time, so the walk goes on until the markup stops fitting.
std::vector<RawEntry> walk(std::string_view block, SearchEngine engine) {
  std::vector<RawEntry> entries;
  walk_entries(block, engine_profile(engine), [&](RawEntry&& e) {
    entries.push_back(std::move(e));
    return true;
  });
  return entries;
}

struct WalkCase {
  std::string name;
  SearchEngine engine;
  std::string block;
  // These are the raw values the walk gives. Redirect resolution and title cleaning happen later,
  // in the page step.
  std::vector<PageResult> expected;  // link before any redirect query, raw title
};

// The walk stops at the first heading it cannot read; it does not skip it. So a plain heading, a
// single-quoted or unquoted href, or a Google link not wrapped as "/url?q=…&amp;" loses every
// later result. Baidu headings must be "<h3 " with the blank. Google's target is cut at "&amp;"
// and stays percent-encoded. 360 links keep "&amp;" as found.
TEST(EntryWalk, Cases) {
  const WalkCase cases[] = {
      {"entries in page order",
       SearchEngine::Baidu,
       "<h3 class=t><a href=\"L1\" target=\"_blank\">T1</a></h3><h3 class=t><a href=\"L2\">T2</a></h3>",
       {{"L1", "T1"}, {"L2", "T2"}}},
      {"upper-case tags and attribute",
       SearchEngine::Baidu,
       "<H3 class=t><A HREF=\"L\">T</A></H3>",
       {{"L", "T"}}},
      {"inner markup reaches the cleaning",
       SearchEngine::Baidu,
       "<h3 ><a href=\"L\"><em>外星人</em>图片</a></h3>"_gbk,
       {{"L", "<em>外星人</em>图片"_gbk}}},
      {"first anchor of a heading only",
       SearchEngine::Search360,
       "<h3><a href=\"L1\">T1</a> <a href=\"L2\">T2</a></h3>",
       {{"L1", "T1"}}},
      {"heading without anchor ends the walk",
       SearchEngine::Baidu,
       "<h3 ><a href=\"L1\">T1</a></h3><h3 >plain</h3><h3 ><a href=\"L3\">T3</a></h3>",
       {{"L1", "T1"}}},
      {"single-quoted href ends the walk",
       SearchEngine::Baidu,
       "<h3 ><a href=\"L1\">T1</a></h3><h3 ><a href='L2'>T2</a></h3><h3 ><a href=\"L3\">T3</a></h3>",
       {{"L1", "T1"}}},
      {"unquoted href ends the walk", SearchEngine::Search360, "<h3><a href=L1>T1</a></h3>", {}},
      {"baidu heading needs its space", SearchEngine::Baidu, "<h3><a href=\"L\">T</a></h3>", {}},
      {"sogou anchor without space", SearchEngine::Sogou, "<h3><a\nhref=\"L\">T</a></h3>", {{"L", "T"}}},
      {"empty title kept", SearchEngine::Sogou, "<h3><a href=\"L\"></a></h3>", {{"L", ""}}},
      {"google wrapped target",
       SearchEngine::Google,
       "<h3 class=r><a href=\"/url?q=http://a.com/%E4%B8%AD&amp;sa=U&amp;ei=x\">T</a></h3>",
       {{"http://a.com/%E4%B8%AD", "T"}}},
      {"google direct link ends the walk",
       SearchEngine::Google,
       "<h3><a href=\"/url?q=http://a.com/&amp;sa=U\">T1</a></h3><h3><a href=\"http://b.com/\">T2</a></h3>"
       "<h3><a href=\"/url?q=http://c.com/&amp;sa=U\">T3</a></h3>",
       {{"http://a.com/", "T1"}}},
      {"google wrapped target without &amp; ends the walk",
       SearchEngine::Google,
       "<h3><a href=\"/url?q=http://a.com/\">T</a></h3>",
       {}},
      {"360 links kept as found",
       SearchEngine::Search360,
       "<h3><a href=\"/link?a=1&amp;b=2\">T</a></h3>",
       {{"/link?a=1&amp;b=2", "T"}}},
      // A first byte pairs only with a byte that can be a second byte, never with "<" or a quote.
      {"a title ending in a stray first byte keeps its end and the later results",
       SearchEngine::Baidu,
       "<h3 ><a href=\"L1\">T1\x81</a></h3><h3 ><a href=\"L2\">T2</a></h3>",
       {{"L1", "T1\x81"}, {"L2", "T2"}}},
      {"a link ending in a stray first byte keeps its closing quote",
       SearchEngine::Search360,
       "<h3><a href=\"L1\xFE\">T1</a></h3><h3><a href=\"L2\">T2</a></h3>",
       {{"L1\xFE", "T1"}, {"L2", "T2"}}},
  };
  for (const auto& c : cases) {
    const auto entries = walk(c.block, c.engine);
    // A size mismatch stops the case before the indexed loop, which would otherwise read past the
    // shorter vector.
    ASSERT_EQ(entries.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].link, c.expected[i].href) << c.name;
      EXPECT_EQ(entries[i].title, c.expected[i].title) << c.name;
    }
  }
}

// With `++seen < 2`, the second call returns false, so the third heading is never handed over and
// seen stays at 2.
TEST(EntryWalk, TakesEveryHeadingAndStopsWhenTheSinkSaysSo) {
  const std::string block =
      "<h3 ><a href=\"1\">a</a></h3><h3 ><a href=\"2\">b</a></h3><h3 ><a href=\"3\">c</a></h3>";
  int seen = 0;
  walk_entries(block, engine_profile(SearchEngine::Baidu), [&](RawEntry&&) {
    ++seen;
    return true;
  });
  EXPECT_EQ(seen, 3);

  seen = 0;
  walk_entries(block, engine_profile(SearchEngine::Baidu), [&](RawEntry&&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
}

// The page step's reading half: links resolved, titles cleaned, status per entry.
class ResultPageRead : public ::testing::Test {
 protected:
  // The title cleaning uses markup_pattern. The tests below show it removing tags and "&amp;":
  // "<em>A</em>" becomes "A", and "B&amp;b" becomes "Bb".
  ResultPageRead() { titles.set_pattern(markup_pattern()); }

  // The page is only found if it is stored under the exact request address that the step fetches
  // for page 1 of this keyword.
  PageEntries read(SearchEngine engine, const std::string& page_text, std::string_view keyword = "k") {
    web.pages[build_request_url(engine, keyword, 1)] = page_text;
    test::StagedStep step{controls, web, titles, output, total};
    return test::read_page_in_stages(step, engine_profile(engine), keyword, 1);
  }

  test::FakeControls controls;
  test::FakeWeb web;
  // Gets its pattern in the constructor, before any read.
  RegexService titles;
  KeywordOutput output;
  // A running count the step is given. These tests do not check it.
  std::int32_t total = 0;
};

// A link is Baidu's redirect link when it begins with the prefix, scheme and letter case aside; a link
// that only holds the prefix further in is a link of its own (a page could otherwise make the program
// query any address it likes).
TEST_F(ResultPageRead, BaiduRedirectsAreResolvedWhenTheLinkBeginsWithThePrefix) {
  // All five links have a redirect answer, but only the first three may be queried. Those begin
  // with the prefix, in any letter case and with http or https. C has text before the prefix, and
  // D holds the prefix inside its query, so both are kept as links of their own.
  web.redirects["http://www.baidu.com/link?url=A"] = "http://a.com/";
  web.redirects["HTTP://WWW.BAIDU.COM/LINK?URL=B"] = "http://b.com/";
  web.redirects["https://www.baidu.com/link?url=S"] = "http://s.com/";
  web.redirects["x http://www.baidu.com/link?url=C"] = "http://c.com/";
  web.redirects["http://127.0.0.1:9/?http://www.baidu.com/link?url=D"] = "http://d.com/";
  const auto page = read(SearchEngine::Baidu,
                         test::baidu_page({{"http://www.baidu.com/link?url=A", "<em>A</em>"},
                                           {"HTTP://WWW.BAIDU.COM/LINK?URL=B", "B&amp;b"},
                                           {"https://www.baidu.com/link?url=S", "S"},
                                           {"x http://www.baidu.com/link?url=C", "C"},
                                           {"http://127.0.0.1:9/?http://www.baidu.com/link?url=D", "D"},
                                           {"http://direct.com/", "E"}}));
  ASSERT_EQ(page.entries.size(), 6u);
  EXPECT_EQ(page.entries[0].link, "http://a.com/");
  EXPECT_EQ(page.entries[0].title, "A");
  EXPECT_EQ(page.entries[1].link, "http://b.com/");
  EXPECT_EQ(page.entries[1].title, "Bb");
  EXPECT_EQ(page.entries[2].link, "http://s.com/");
  EXPECT_EQ(page.entries[3].link, "x http://www.baidu.com/link?url=C");
  EXPECT_EQ(page.entries[4].link, "http://127.0.0.1:9/?http://www.baidu.com/link?url=D");
  EXPECT_EQ(page.entries[5].link, "http://direct.com/");
  // Queries go out in page order, one per redirect link.
  EXPECT_EQ(web.queried,
            (std::vector<std::string>{"http://www.baidu.com/link?url=A", "HTTP://WWW.BAIDU.COM/LINK?URL=B",
                                      "https://www.baidu.com/link?url=S"}));
  EXPECT_FALSE(page.redirect_failed);
  ASSERT_FALSE(controls.status[1].empty());
  // Each entry gets a status line with its cleaned title and final link, in GBK.
  EXPECT_EQ(controls.status[1].back(), "标题：E(网址：http://direct.com/)"_gbk);
}

// A redirect query without a target keeps the engine's own link, says so, and the page goes on.
TEST_F(ResultPageRead, FailedBaiduRedirectKeepsTheLinkAndThePageGoesOn) {
  // "lost" has no entry in FakeWeb's redirects, so its query gives no target.
  web.redirects["http://www.baidu.com/link?url=A"] = "http://a.com/";
  web.redirects["http://www.baidu.com/link?url=C"] = "http://c.com/";
  const auto page = read(SearchEngine::Baidu, test::baidu_page({{"http://www.baidu.com/link?url=A", "A"},
                                                                {"http://www.baidu.com/link?url=lost", "B"},
                                                                {"http://www.baidu.com/link?url=C", "C"}}));
  ASSERT_EQ(page.entries.size(), 3u);
  EXPECT_EQ(page.entries[1].link, "http://www.baidu.com/link?url=lost");
  EXPECT_EQ(page.entries[1].title, "B");
  // page_links joins the final links of the page, each followed by CRLF. The failed link stands in
  // its own place.
  EXPECT_EQ(page.page_links, "http://a.com/\r\nhttp://www.baidu.com/link?url=lost\r\nhttp://c.com/\r\n");
  // A failed query does not stop the queries of the later entries.
  EXPECT_EQ(web.queried.size(), 3u);
  EXPECT_TRUE(page.redirect_failed);
  const std::vector<std::string>& shown = controls.status[1];
  EXPECT_NE(std::find(shown.begin(), shown.end(), "重定向查询失败：http://www.baidu.com/link?url=lost"_gbk),
            shown.end());
}

TEST_F(ResultPageRead, OtherEnginesMakeNoRedirectQuery) {
  // The link looks like a Baidu redirect, but only Baidu's profile queries redirects.
  const auto page = read(SearchEngine::Sogou, test::sogou_page({{"http://www.baidu.com/link?url=A", "A"}}));
  ASSERT_EQ(page.entries.size(), 1u);
  EXPECT_EQ(page.entries[0].link, "http://www.baidu.com/link?url=A");
  EXPECT_TRUE(web.queried.empty());
}

// An empty answer and a text without a result block both give no entries. The page is still
// fetched each time, so the fake records two fetches.
TEST_F(ResultPageRead, FailedOrTimedOutRequestGivesNoEntries) {
  EXPECT_TRUE(read(SearchEngine::Baidu, "").entries.empty());
  EXPECT_TRUE(read(SearchEngine::Google, "request timed out").entries.empty());
  EXPECT_EQ(web.fetched.size(), 2u);
}

}  // namespace
}  // namespace vd
