// Reading result pages by their structure alone: the real pages of every engine and year, the same
// pages with every class name and id renamed, and small pages that show each rule.
#include "collect/reading/structure_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>

#include "collect/engines/profile_file.h"
#include "collect/output/keyword_output.h"
#include "collect/reading/profile_suggestion.h"
#include "collect/run/collection_run.h"
#include "collect/run/journal.h"
#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/real_page_lists.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;

// Takes the current profile by the engine's index. With no address given, it uses the engine's
// request URL for "x", page 1, which is what relative links resolve against.
std::vector<std::string> structure_links(SearchEngine engine, std::string_view page,
                                         std::string_view address = {}) {
  const EngineProfile& profile = current_profiles()[static_cast<int>(engine)];
  const std::string url = address.empty() ? build_request_url(profile, "x", 1) : std::string(address);
  std::vector<std::string> links;
  const Result<std::vector<RawEntry>> entries = structure_entries(profile, page, "utf-8", url);
  for (const RawEntry& entry : *entries) links.push_back(entry.link);
  return links;
}

// Every class name and id of the page replaced by a name made from a counter, the same name for the same
// token throughout, as a redesign that hashes its names does.
std::string renamed(const std::string& page) {
  // Group 1 keeps the attribute name and its equals sign. Group 2 is the value: double-quoted,
  // single-quoted or bare. icase also catches CLASS= and ID=.
  static const std::regex attribute(R"((\s(?:class|id)\s*=\s*)("[^"]*"|'[^']*'|[^\s>]+))", std::regex::icase);
  // One map for the whole page, so a token gets the same new name wherever it appears, in class or
  // id alike.
  std::map<std::string, std::string> names;
  std::string out;
  auto last = page.cbegin();
  for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it) {
    const std::smatch& match = *it;
    out.append(last, match[0].first);
    std::string value = match[2].str();
    // The quote character is remembered so it can be put back around the renamed value.
    const char quote = value.front() == '"' || value.front() == '\'' ? value.front() : 0;
    if (quote != 0) value = value.substr(1, value.size() - 2);
    std::string renamed_value;
    std::size_t start = 0;
    // Looping while start <= size reads the token after the last space. Empty tokens from doubled
    // spaces are skipped.
    while (start <= value.size()) {
      std::size_t stop = value.find(' ', start);
      if (stop == std::string::npos) stop = value.size();
      const std::string token = value.substr(start, stop - start);
      if (!token.empty()) {
        auto [name, added] = names.try_emplace(token, "");
        // The name is built from the map's size after the insert. The first new token becomes n1x
        // and the second n2x, so "r c r" turns into "n1x n2x n1x".
        if (added) name->second = "n" + std::to_string(names.size()) + "x";
        if (!renamed_value.empty()) renamed_value += ' ';
        renamed_value += name->second;
      }
      start = stop + 1;
    }
    out += match[1].str();
    out += quote != 0 ? std::string(1, quote) + renamed_value + quote : renamed_value;
    // The text between matches is copied unchanged. last moves past this match, so the next append
    // starts there, and the text after the final match is added at the end.
    last = match[0].second;
  }
  out.append(last, page.cend());
  return out;
}

struct PageFigures {
  std::string file;
  test::Recall recall;
};

// Each listed real page is scored against the organic links listed for that file. lists.at throws
// if a page has no list.
std::vector<PageFigures> figures_of(bool rename) {
  const auto lists = test::listed_real_links();
  std::vector<PageFigures> figures;
  for (const test::RealPage& page : test::kRealResultPages) {
    std::string bytes = test::read_file(test::kRealPages + page.file);
    // An unreadable file is reported but still scored, so it also fails the recall checks.
    EXPECT_FALSE(bytes.empty()) << page.file;
    if (rename) bytes = renamed(bytes);
    figures.push_back({page.file, test::recall_of(structure_links(page.engine, bytes), lists.at(page.file))});
  }
  return figures;
}

// The table of recall and other lines per page; at least 95% of all organic links, 80% of every page's,
// at most one other line a page on average.
void expect_recall(const std::vector<PageFigures>& figures, const char* what) {
  // Integer products replace percentages, so a page with nothing listed divides by nothing. For
  // example, 10 listed links need found * 5 >= 40, that is, 8 found.
  std::size_t found = 0, listed = 0, others = 0;
  std::printf("%s\n%-32s %8s %7s\n", what, "page", "organic", "others");
  for (const PageFigures& page : figures) {
    std::printf("%-32s %3zu/%-4zu %7zu\n", page.file.c_str(), page.recall.found, page.recall.listed,
                page.recall.others.size());
    found += page.recall.found;
    listed += page.recall.listed;
    others += page.recall.others.size();
    for (const std::string& other : page.recall.others)
      std::printf("    other: %s\n", other.substr(0, 120).c_str());
    EXPECT_GE(page.recall.found * 5, page.recall.listed * 4)
        << page.file << " others: " << testing::PrintToString(page.recall.others);
  }
  std::printf("%-32s %3zu/%-4zu %7zu\n", "all", found, listed, others);
  EXPECT_GE(found * 100, listed * 95);
  EXPECT_LE(others, figures.size());
}

TEST(StructureReadingRealPages, RecallAndOtherLinesPerPage) { expect_recall(figures_of(false), "as served"); }

// The same thresholds with every class name and id renamed, so the reading cannot depend on any of
// those names.
TEST(StructureReadingRealPages, RecallStaysWithEveryClassAndIdRenamed) {
  expect_recall(figures_of(true), "class names and ids renamed");
}

// A result page of the engine at www.engine.test: a menu, the given result column, a side column.
std::string page_with(const std::string& column, const std::string& side = "") {
  // The menu and footer link to the engine's own hosts and to a relative search. The reading must
  // leave these out. side lands in a column next to the results.
  return "<html><body><div><a href='https://news.engine.test/'>News</a> <a href='/s?q=x&tbm=img'>Images</a>"
         "</div><div><div>" +
         column + "</div><div>" + side +
         "</div></div><div><a href='https://help.engine.test/'>Help</a></div>"
         "</body></html>";
}

// attributes go into the result's opening div tag. inside goes between the heading and the summary
// paragraph.
std::string result(const std::string& link, const std::string& title, const std::string& attributes = "",
                   const std::string& inside = "") {
  return "<div class='r'" + attributes + "><h3><a href='" + link + "'>" + title + "</a></h3>" + inside +
         "<p>Some words about " + title +
         ", long enough to read like a summary of the page it links to.</p></div>";
}

std::vector<std::string> engine_links(const std::string& page) {
  EngineProfile profile = current_profiles()[static_cast<int>(SearchEngine::Baidu)];
  profile.host = "www.engine.test";
  profile.redirect_prefix = "https://www.engine.test/link?url=";
  std::vector<std::string> links;
  const Result<std::vector<RawEntry>> entries =
      structure_entries(profile, page, "utf-8", "https://www.engine.test/s?q=x");
  for (const RawEntry& entry : *entries) links.push_back(entry.link);
  return links;
}

TEST(StructureReading, EachRuleOnASmallPage) {
  const std::string three =
      result("https://a.test/", "A") + result("https://b.test/", "B") + result("https://c.test/", "C");
  struct Case {
    const char* rule;
    std::string page;
    std::vector<std::string> links;
  };
  // Each case compares the whole list in order, so an extra, missing or reordered link fails and
  // prints the rule.
  const Case cases[] = {
      {"a run of blocks with a heading link and text",
       page_with(three),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"a link holding the heading counts as one holding a link",
       page_with("<div class='r'><a href='https://a.test/'><h3>A</h3></a><p>Words about A that read like a "
                 "summary.</p></div>" +
                 three),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"ads labelled as such are left out",
       page_with(result("https://ad.test/", "Ad", "", "<span>广告</span>") + three +
                 result("https://ad2.test/", "Ad 2", "", "<span> Sponsored </span>")),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"ads marked in the markup are left out",
       page_with(result("https://ad.test/", "Ad", " id='b_ad'") + three),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"the engine's own boxes are left out, its link wrappers kept",
       page_with(result("/s?q=x+videos", "Videos") + result("https://news.engine.test/x", "News") + three +
                 result("https://www.engine.test/link?url=abc", "Wrapped")),
       {"https://a.test/", "https://b.test/", "https://c.test/", "https://www.engine.test/link?url=abc"}},
      {"a host of the engine's domain only a heading leads to is a site of its own",
       page_with(three + result("https://cloud.engine.test/ai", "Cloud")),
       {"https://a.test/", "https://b.test/", "https://c.test/", "https://cloud.engine.test/ai"}},
      {"the real target the block carries wins over the wrapper",
       page_with(
           result("https://www.engine.test/link?url=1", "A", " mu='https://a.test/real'") +
           result("https://www.engine.test/link?url=2", "B", "",
                  "<div hidden data-url='https://b.test/real'></div>") +
           "<div class='r'><h3><a href='https://www.engine.test/link?url=3' "
           "data-mdurl='https://c.test/real'>C</a></h3><p>Words about C that read like a summary.</p></div>"),
       {"https://a.test/real", "https://b.test/real", "https://c.test/real"}},
      {"a real target into the engine's own host is one of its boxes",
       page_with(
           result("https://www.engine.test/link?url=1", "Encyclopedia", " mu='https://baike.engine.test/x'") +
           three),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"sitelinks under a result are not results",
       page_with(result("https://a.test/", "A", "",
                        "<table><tr><td><h3><a href='https://a.test/1'>One</a></h3></td><td><h3><a "
                        "href='https://a.test/2'>Two</a></h3></td></tr></table>") +
                 result("https://b.test/", "B") + result("https://c.test/", "C")),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"a strip of small cards beside the results is not taken",
       page_with(three,
                 "<ul><li><a href='https://v1.test/'><h3>V1</h3></a></li><li><a "
                 "href='https://v2.test/'><h3>V2</h3></a></li><li><a href='https://v3.test/'><h3>V3</h3>"
                 "</a></li><li><a href='https://v4.test/'><h3>V4</h3></a></li></ul>"),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"blocks of the run's shape elsewhere in the column join it",
       page_with(result("https://a.test/", "A") + result("https://b.test/", "B") + "<div class='group'>" +
                 result("https://c.test/", "C") + result("https://d.test/", "D") + "</div>" +
                 result("https://e.test/", "E")),
       {"https://a.test/", "https://b.test/", "https://c.test/", "https://d.test/", "https://e.test/"}},
      {"a link given twice is written once",
       page_with(three + result("https://a.test/", "A again")),
       {"https://a.test/", "https://b.test/", "https://c.test/"}},
      {"a page without heading links gives nothing", page_with("<p>No results for x.</p>"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(engine_links(c.page), c.links) << c.rule;
}

// The texts come in the table's text: UTF-8 as the page gave them, or GBK for a GBK table.
TEST(StructureReading, TitleAndAbstractAreTheHeadingAndTheTextBesideIt) {
  // The first title holds a nested em and an entity. Its summary has a newline, a non-breaking
  // space and a doubled space, all expected to collapse into single spaces.
  const std::string page = page_with(
      "<ol><li><h2><a href='https://a.test/'>First <em>one</em> &amp; more</a></h2><div><cite>a.test</cite>"
      "<div><p>The\n summary&nbsp;of  the first.</p></div></div></li>"
      "<li><h2><a href='https://b.test/'>中文</a></h2><p>第二个结果的摘要，足够长。</p></li></ol>");
  const struct {
    TextEncoding text;
    std::string title, abstract;
  } cases[] = {
      {TextEncoding::utf8, "中文", "第二个结果的摘要，足够长。"},
      {TextEncoding::gbk, "中文"_gbk, "第二个结果的摘要，足够长。"_gbk},
  };
  for (const auto& c : cases) {
    EngineProfile profile = current_profiles()[static_cast<int>(SearchEngine::Bing)];
    // Only the profile's text encoding changes between cases. The first entry is ASCII and reads
    // the same in both.
    profile.text = c.text;
    const std::vector<RawEntry> entries =
        structure_entries(profile, page, "utf-8", "https://www.bing.com/search?q=x").value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "First one & more");
    EXPECT_EQ(entries[0].abstract, "The summary of the first.");
    EXPECT_EQ(entries[1].title, c.title);
    EXPECT_EQ(entries[1].abstract, c.abstract);
  }
}

// Pages as the web layer gives them to a test: the text only, in GBK.
struct Fetch {
  PageEntries entries;
  PageOutcome outcome = PageOutcome::end_of_results;
};

// The fake web serves the page at the profile's URL for "x", page 1, converted to GBK. outcome is
// filled in by the read.
Fetch fetch_with(const EngineProfile& profile, const std::string& page_utf8) {
  test::FakeWeb web;
  web.pages[build_request_url(profile, "x", 1)] = utf8_to_gbk(page_utf8);
  Fetch fetch;
  fetch.entries = test::read_page_alone(web, profile, "x", &fetch.outcome);
  return fetch;
}

// The current table's Bing entry on a page whose markup its expressions do not know: read by structure
// and said so; without the fallback, the page's structure is not recognized. A verification page and
// the engine's page without results are never read so.
TEST(StructureFallback, APageTheExpressionsDoNotReadIsReadByStructure) {
  const EngineProfile& bing = current_profiles()[static_cast<int>(SearchEngine::Bing)];
  const std::string unknown = page_with(result("https://a.test/", "A") + result("https://b.test/", "B"));
  const Fetch read = fetch_with(bing, unknown);
  // The unknown page is still read, and the entries say it was read by structure.
  EXPECT_EQ(read.outcome, PageOutcome::results);
  EXPECT_TRUE(read.entries.read_by_structure);
  ASSERT_EQ(read.entries.entries.size(), 2u);
  EXPECT_EQ(read.entries.entries[1].link, "https://b.test/");

  // The same profile with the fallback turned off gives no entries, and the page counts as
  // unrecognized.
  EngineProfile pinned = bing;
  pinned.structure_fallback = false;
  const Fetch refused = fetch_with(pinned, unknown);
  EXPECT_EQ(refused.outcome, PageOutcome::unrecognized);
  EXPECT_TRUE(refused.entries.entries.empty());

  // Markup the Bing expressions know is read by them, so the structure flag stays false.
  const std::string known =
      "<ol id='b_results'><li class='b_algo'><h2><a href='https://a.test/'>A</a></h2></li></ol>";
  EXPECT_FALSE(fetch_with(bing, known).entries.read_by_structure);
  // A verification marker or the engine's no-results block stops the structural reading, even
  // though the results of the unknown page are still there.
  for (const std::string& page : {unknown + "<div id='captcha_header'></div>",
                                  unknown + "<div class=\"b_no\">没有与此相关的结果</div>"}) {
    const Fetch none = fetch_with(bing, page);
    EXPECT_TRUE(none.entries.entries.empty());
    EXPECT_FALSE(none.entries.read_by_structure);
  }
}

TEST(StructureFallback, TheClassicTableNeverFallsBack) {
  for (const EngineProfile& profile : classic_profiles()) EXPECT_FALSE(profile.structure_fallback);
  for (const EngineProfile& profile : current_profiles()) EXPECT_TRUE(profile.structure_fallback);
}

// The auto table: the current table's requests and signs, no expressions, every page read by structure;
// its printed form reads back as the same table, and one entry of a file may say mode = auto.
TEST(AutoTable, CurrentRequestsWithTheStructuralReading) {
  const ProfileTable* table = profile_table_named("auto");
  ASSERT_NE(table, nullptr);
  // Every engine of the auto table keeps the current table's requests, headers and signs, and has
  // no item expression.
  for (int i = 0; i < kEngineCount; ++i) {
    const EngineProfile& automatic = (*table)[i];
    const EngineProfile& current = current_profiles()[i];
    EXPECT_EQ(automatic.mode, ExtractionMode::automatic);
    EXPECT_TRUE(automatic.structure.items.empty());
    EXPECT_EQ(build_request_url(automatic, "x", 2), build_request_url(current, "x", 2));
    EXPECT_EQ(automatic.headers, current.headers);
    EXPECT_EQ(automatic.verification, current.verification);
    EXPECT_EQ(automatic.no_results, current.no_results);
  }
  // The printed table is parsed over the classic table. Getting the auto table back shows that the
  // text carries every field that differs from classic.
  const ProfileLoad back = parse_profiles(profiles_file_text(*table), classic_profiles());
  EXPECT_TRUE(back.warnings.empty());
  EXPECT_TRUE(back.profiles == *table);

  // A file naming only sogou changes only that entry. Baidu keeps the xpath mode of the current
  // base.
  const ProfileLoad one = parse_profiles("[sogou]\nmode = auto\n", current_profiles());
  EXPECT_TRUE(one.warnings.empty());
  EXPECT_EQ(one.profiles[static_cast<int>(SearchEngine::Sogou)].mode, ExtractionMode::automatic);
  EXPECT_EQ(one.profiles[static_cast<int>(SearchEngine::Baidu)].mode, ExtractionMode::xpath);
  // In auto mode sogou reads at least 10 entries, yet the structure flag stays false. The flag is
  // meant to mark a fallback, not auto mode.
  const std::string page = test::read_file(test::kRealPages + "sogou-2023-vue.html");
  const Fetch sogou = fetch_with(one.profiles[static_cast<int>(SearchEngine::Sogou)], page);
  EXPECT_GE(sogou.entries.entries.size(), 10u);
  EXPECT_FALSE(sogou.entries.read_by_structure);
}

TEST(StructureFallback, TheFinalMessageNamesTheKeywordsReadByStructure) {
  RunSummary summary;
  summary.final_text = "done";
  // k1 is noted twice but named once. The names are joined by a full-width comma, and reading by
  // structure does not count as trouble.
  note_structure_read(summary, "k1");
  note_structure_read(summary, "k1");
  note_structure_read(summary, "k2");
  EXPECT_EQ(final_message(summary), "done\n"_gbk + "以下关键词的网页按结构推断读取："_gbk + "k1，k2"_gbk);
  EXPECT_FALSE(summary.hit_trouble());
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// The entry suggested from each real page, read back as a profiles file, gives the page's results as
// the structural reading does: the same links in the same order.
TEST(SuggestedProfile, ReadsEachRealPageAsItsStructureDoes) {
  // Every real page is tried, and SCOPED_TRACE names the page a failure belongs to.
  for (const test::RealPage& page : test::kRealResultPages) {
    SCOPED_TRACE(page.file);
    const std::string bytes = test::read_file(test::kRealPages + page.file);
    const EngineProfile& current = current_profiles()[static_cast<int>(page.engine)];
    const std::string address = build_request_url(current, "x", 1);
    const std::string entry = suggested_profile_entry(current, bytes, "utf-8", address);
    ASSERT_FALSE(entry.empty());
    // The suggested entry is parsed over the current table and must give no warnings.
    const ProfileLoad load = parse_profiles(entry, current_profiles());
    EXPECT_TRUE(load.warnings.empty()) << profile_warnings_text(load) << entry;
    EngineProfile pinned = load.profiles[static_cast<int>(page.engine)];
    // With the fallback off, the suggested expressions alone must read the page. Their links are
    // compared in order with those of the structural reading of the current profile.
    pinned.structure_fallback = false;
    std::vector<std::string> by_entry, by_structure;
    const Result<StructuredEntries> pinned_entries = structured_entries(pinned, bytes, "utf-8", address);
    for (const RawEntry& raw : pinned_entries->entries) by_entry.push_back(raw.link);
    const Result<std::vector<RawEntry>> current_entries = structure_entries(current, bytes, "utf-8", address);
    for (const RawEntry& raw : *current_entries) by_structure.push_back(raw.link);
    EXPECT_EQ(by_entry, by_structure) << entry;
  }
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// A keyword read by structure says so in its journal line; lines without the field (older journals)
// read as before.
TEST(StructureFallback, TheJournalSaysReadAuto) {
  test::TempDir dir;
  const std::string path = dir.file("j.jsonl");
  {
    Result<Journal> opened = Journal::open(path);
    ASSERT_TRUE(opened->is_open()) << opened.message();
    Journal& journal = *opened;
    // The first entry leaves read unset, so its line carries no read field.
    JournalEntry entry{"a", "baidu", 1, 2, 20, "done", "/out/a.htm", "2024-05-14T09:05:07+08:00"};
    ASSERT_TRUE(journal.append(entry));
    entry.keyword = "b";
    entry.read = "auto";
    EXPECT_NE(journal_line(entry).find("\"read\":\"auto\""), std::string::npos);
    ASSERT_TRUE(journal.append(entry));
  }
  const Result<JournalRecord> read = JournalRecord::read(path);
  ASSERT_TRUE(read.message().empty()) << read.message();
  const JournalRecord& record = *read;
  ASSERT_NE(record.last("a", "baidu"), nullptr);
  // A line without the field reads back as an empty read. b still counts as done with the field
  // present.
  EXPECT_EQ(record.last("a", "baidu")->read, "");
  EXPECT_EQ(record.last("b", "baidu")->read, "auto");
  EXPECT_TRUE(record.done("b", "baidu"));
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// Pages made to be expensive end with what a page of that shape gives, in bounded time and stack.
TEST(StructureReading, HostilePagesEndWithWhatTheyHold) {
  // Three ordinary results, then a fourth whose link holds 100,000 nested spans. The first three
  // must still come out.
  std::string deep = "<html><body><ol>";
  for (int i = 0; i < 3; ++i)
    deep += "<li><h3><a href='https://r" + std::to_string(i) + ".test/'>R</a></h3><p>words</p></li>";
  deep += "<li><h3><a href='https://deep.test/'>";
  for (int i = 0; i < 100000; ++i) deep += "<span>";
  deep += "x</a></h3></li></ol></body></html>";
  const std::vector<std::string> links = engine_links(deep);
  EXPECT_GE(links.size(), 3u);

  // 50,000 results. Only some links are required, so a reading that stops early still passes as
  // long as it ends.
  std::string many = "<html><body><ol>";
  for (int i = 0; i < 50000; ++i)
    many += "<li><h3><a href='https://r" + std::to_string(i) + ".test/'>R</a></h3><p>words</p></li>";
  many += "</ol></body></html>";
  EXPECT_FALSE(engine_links(many).empty());
}

}  // namespace
}  // namespace vd
