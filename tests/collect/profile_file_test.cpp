/*
 * Exercises the engine profile file: parse_profiles reads sectioned key = value text over a base
 * table into a ProfileLoad, and profiles_file_text prints a table back so that the two round-trip.
 * Each rejected line yields a warning with its line number and reason, and the rest of the file
 * still applies. read_profiles_file and load_active_profiles read from disk and fall back to the
 * built-in table on failure; the active table is what the page step collects with. Later tests
 * cover the XPath and request keys and the base and text lines, which pick the table a file starts
 * from and its encoding.
 */
#include "collect/engines/profile_file.h"

#include <gtest/gtest.h>

#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;

// Every field of every row set to something else than the built-in value.
ProfileTable scrambled_table() {
  ProfileTable table = engine_profiles();
  for (EngineProfile& p : table) {
    p.host = "scrambled.test";
    p.path_and_query = "/x?";
    // Negating guarantees a differing value whatever the built-in flag is.
    p.encode_keyword = !p.encode_keyword;
    p.page_parameter = "&x=";
    p.page_value = {7, 7};
    // Three alternatives per marker field: a read-back that kept any alternative from the base, or
    // dropped one, would fail the comparison.
    for (MarkerAlternatives* markers : {&p.block, &p.heading, &p.anchor, &p.title, &p.link, &p.link_unwrap}) {
      *markers = {{"s1", "e1"}, {"s2", "e2"}, {"s3", "e3"}};
    }
    p.redirect_prefix = "scrambled";
    p.verification = {{"a", "b"}, {"/c"}};
  }
  return table;
}

TEST(ProfileFile, PrintedTableReadsBackExactly) {
  // The scrambled table is the base, so equality with engine_profiles() holds only if the printed
  // text sets every field; any key the printer skipped would keep its scrambled value.
  const ProfileLoad builtin = parse_profiles(profiles_file_text(engine_profiles()), scrambled_table());
  EXPECT_TRUE(builtin.warnings.empty()) << profile_warnings_text(builtin);
  EXPECT_TRUE(builtin.profiles == engine_profiles());

  // Values that only survive with their quotes: blanks at an end, quotes at both ends.
  ProfileTable tricky = engine_profiles();
  // Blanks at the ends of " <h3 " and a start that both begins and ends with a double quote only
  // survive if the printer quotes them and the reader strips exactly one pair of quotes.
  tricky[0].heading = {{" <h3 ", "</h3>"}, {"\"q\"", "\""}};
  tricky[0].verification.body_texts = {" 验证 "_gbk};
  // Empty values must print and read back as empty rather than falling back to the base's value.
  tricky[0].redirect_prefix = {};
  tricky[3].link_unwrap = {};
  const ProfileLoad back = parse_profiles(profiles_file_text(tricky));
  EXPECT_TRUE(back.warnings.empty()) << profile_warnings_text(back);
  EXPECT_TRUE(back.profiles == tricky);
}

TEST(ProfileFile, KeysLeftOutKeepTheBuiltInValues) {
  // The text mixes CRLF and LF endings, a ';' comment line, a blank line, padding around '=' and
  // mixed case in section and key names; all of these are accepted.
  const std::string file =
      "; the Baidu of another year\n"
      "[baidu]\r\n"
      "block.end = <p id=\"page\" > || <p id=\"page\"> || <div id=\"page\" >\r\n"
      "HEADING.Start = \"<h3 \"\n"
      "unwrap.start = /x?u=\n"
      "\n"
      "[Sogou]\n"
      "  block.end   =   </table>  \n"
      "encode_keyword = no\n"
      "page_offset = -1\n"
      "page_factor = 2.5\n"
      "verify.body = 验证码 || 请输入\n"
      "[google]\n"
      "unwrap.start =\n"
      "verify.address = /sorry/ || ipv4.google.com\n";
  const ProfileLoad load = parse_profiles(file);
  ProfileTable expected = engine_profiles();
  // Only ends are given, so each of the three ends pairs with Baidu's built-in start, giving three
  // alternatives.
  expected[0].block = {{"<div id=\"content_left\">", "<p id=\"page\" >"},
                       {"<div id=\"content_left\">", "<p id=\"page\">"},
                       {"<div id=\"content_left\">", "<div id=\"page\" >"}};
  // The quotes keep the trailing blank of "<h3 "; the end of the heading marker is unchanged.
  expected[0].heading = {{"<h3 ", "</h3>"}};
  // Sogou's single end replaces the end of both built-in alternatives, whose starts differ, so the
  // count of alternatives stays at two.
  expected[2].block = {{"<div class=\"results\" >", "</table>"}, {"<div class=\"results\">", "</table>"}};
  expected[2].encode_keyword = false;
  // page_offset and page_factor land in page_value as {-1, 2.5}; a negative offset and a
  // fractional factor are both accepted.
  expected[2].page_value = {-1, 2.5};
  expected[2].verification.body_texts = {"验证码"_gbk, "请输入"_gbk};
  // An empty unwrap.start with no unwrap.end clears Google's link_unwrap and draws no warning.
  expected[3].link_unwrap = {};
  expected[3].verification.final_addresses = {"/sorry/", "ipv4.google.com"};
  for (int i = 0; i < kEngineCount; ++i)
    EXPECT_TRUE(load.profiles[i] == expected[i]) << engine_name(expected[i].engine);
  // The unwrap start of Baidu has no end to go with it.
  ASSERT_EQ(load.warnings.size(), 1u) << profile_warnings_text(load);
  EXPECT_EQ(load.warnings[0].line, 5);
  EXPECT_EQ(load.warnings[0].reason, "no unwrap.end to pair with");
}

TEST(ProfileFile, GbkAndUtf8FilesReadTheSame) {
  // The same keys in three byte forms (plain UTF-8, UTF-8 behind a byte order mark, and GBK) must
  // all give the GBK strings below.
  const std::string utf8 = "[baidu]\nverify.body = 百度安全验证 || 安全\n";
  const ProfileLoad from_utf8 = parse_profiles(utf8);
  const ProfileLoad from_bom = parse_profiles("\xEF\xBB\xBF" + utf8);
  const ProfileLoad from_gbk = parse_profiles(utf8_to_gbk(utf8));
  const std::vector<std::string> expected = {"百度安全验证"_gbk, "安全"_gbk};
  EXPECT_EQ(from_utf8.profiles[0].verification.body_texts, expected);
  EXPECT_EQ(from_bom.profiles[0].verification.body_texts, expected);
  EXPECT_EQ(from_gbk.profiles[0].verification.body_texts, expected);
  EXPECT_TRUE(from_bom.warnings.empty() && from_gbk.warnings.empty());
}

TEST(ProfileFile, BadLinesAreReportedAndSkippedTheRestApplies) {
  const std::string file =
      "host = before.section\n"                // 1
      "[baidu]\n"                              // 2
      "blok.start = <div>\n"                   // 3
      "this line has no equals sign\n"         // 4
      "host = has space.com\n"                 // 5
      "page_factor = ten\n"                    // 6
      "encode_keyword = maybe\n"               // 7
      "path_and_query = s?wd=\n"               // 8
      "heading.start =\n"                      // 9
      "anchor.start = <a ||  || <b\n"          // 10
      "verify.address = not a host/\n"         // 11
      "= no key\n"                             // 12
      "link\n"                                 // 13
      "[yandex]\n"                             // 14
      "host = www.bing.com\n"                  // 15
      "[sogou\n"                               // 16
      "host = y.test\n"                        // 17
      "[google]\n"                             // 18
      "host = www.google.com.hk\n"             // 19
      "host = www.google.de\n"                 // 20
      "page_parameter = &start=\n"             // 21
      "block.start = <ol\n"                    // 22
      "verify.address = www.google.com:80\n";  // 23
  const ProfileLoad load = parse_profiles(file);
  struct Expected {
    int line;
    const char* reason;
  } const expected[] = {
      {1, "key 'host' before any [engine] section"},
      {3, "unknown key 'blok.start'"},
      {4, "broken line, neither [section] nor key = value"},
      {5, "bad value for host: 'has space.com' is not a host name"},
      {6, "bad value for page_factor: 'ten' is not a number"},
      {7, "bad value for encode_keyword: 'maybe' (yes, no or plain)"},
      {8, "bad value for path_and_query: it must begin with '/' and hold no blanks"},
      {9, "bad value for heading.start: a marker cannot be empty"},
      {10, "bad value for anchor.start: an empty alternative"},
      {11, "bad value for verify.address: 'not a host/' is neither a /path nor a host name"},
      {12, "broken line, no key before '='"},
      {13, "broken line, neither [section] nor key = value"},
      {14, "unknown engine section [yandex] (baidu, 360, sogou, google or bing)"},
      {15, "key in the section of line 14"},
      {16, "broken section line, no closing ']'"},
      {17, "key in the section of line 16"},
      {20, "key 'host' already given on line 19"},
      {23, "bad value for verify.address: 'www.google.com:80' is neither a /path nor a host name"},
  };
  ASSERT_EQ(load.warnings.size(), std::size(expected)) << profile_warnings_text(load);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(load.warnings[i].line, expected[i].line);
    EXPECT_EQ(load.warnings[i].reason, expected[i].reason);
  }
  // Baidu and Sogou keep every built-in value; Google takes its three good lines.
  EXPECT_TRUE(load.profiles[0] == engine_profile(SearchEngine::Baidu));
  EXPECT_TRUE(load.profiles[2] == engine_profile(SearchEngine::Sogou));
  EXPECT_EQ(load.profiles[3].host, "www.google.com.hk");
  EXPECT_EQ(load.profiles[3].page_parameter, "&start=");
  // Only the start is given, so the end comes from the base's Google row, the same pairing the
  // Sogou case above shows for ends.
  EXPECT_EQ(load.profiles[3].block, (MarkerAlternatives{{"<ol", "</ol>"}}));

  ProfileLoad named = load;
  named.path = "/etc/engines.ini";
  // Each warning is printed as path:line: reason followed by " (line ignored)"; only the first
  // line is checked.
  const std::string text = profile_warnings_text(named);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "/etc/engines.ini:1: key 'host' before any [engine] section (line ignored)\n");
}

TEST(ProfileFile, MissingOrUnreadableFile) {
  test::TempDir dir;
  // A path that does not exist and a directory both fail to read.
  for (const std::string& path : {dir.file("missing.ini"), dir.path()}) {
    const Result<ProfileLoad> load = read_profiles_file(path);
    EXPECT_FALSE(load.ok()) << path;
    // Even on failure the Result still holds a ProfileLoad with the built-in table, no warnings
    // and the given path, so callers can dereference it.
    EXPECT_TRUE(load->profiles == engine_profiles());
    EXPECT_TRUE(load->warnings.empty());
    EXPECT_EQ(load->path, path);
  }
  EXPECT_TRUE(default_profiles_path().ends_with("/engines.ini"));
}

// A Baidu page whose result list ends where the built-in end marker is not: only a profile that moves the
// marker finds its results, and the page step reads the profile from the active table.
TEST(ProfileFile, MovedMarkerFindsWhatTheBuiltInOneMisses) {
  // The result list closes with '<div id="page" >' instead of the marker Baidu's built-in block
  // ends with.
  const std::string page =
      "<div id=\"content_left\"><h3 class=\"t\"><a href=\"http://a.test/\">A</a></h3>"
      "<h3 class=\"t\"><a href=\"http://b.test/\">B</a></h3></div><div id=\"page\" ><a>2</a></div>";
  test::TempDir dir;
  const std::string ini = dir.file("engines.ini");
  ASSERT_TRUE(test::write_file(ini, "[baidu]\nblock.end = <div id=\"page\" >\n"));

  test::FakeControls controls;
  test::FakeWeb web;
  RegexService titles;
  titles.set_pattern(markup_pattern());
  KeywordOutput output(dir.file("out.htm"));
  std::int32_t total = 0;
  web.pages[build_request_url(SearchEngine::Baidu, "k", 1)] = page;
  // StagedStep holds references; total counts the entries written and previous receives the page's
  // links.
  test::StagedStep step{controls, web, titles, output, total};
  std::string previous;

  // Puts the built-in table back so a table left active by another test cannot decide the first
  // collect.
  reset_active_profiles();
  // With the built-in end marker missing from the page, the step reports no result.
  EXPECT_FALSE(test::collect_page_in_stages(step, "k", 1, previous));

  // Loading makes the file's table the active one, which the same step then picks up without being
  // rebuilt.
  const Result<ProfileLoad> load = load_active_profiles(ini);
  ASSERT_TRUE(load.ok());
  EXPECT_TRUE(load->warnings.empty());
  EXPECT_TRUE(test::collect_page_in_stages(step, "k", 1, previous));
  // The two links are written one per line, each ended by CRLF, and the total counts both.
  EXPECT_EQ(previous, "http://a.test/\r\nhttp://b.test/\r\n");
  EXPECT_EQ(total, 2);

  // A file that is not there puts the built-in table back.
  EXPECT_FALSE(load_active_profiles(dir.file("missing.ini")).ok());
  EXPECT_TRUE(*active_profiles() == engine_profiles());
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST(ProfileFile, StructuralAndRequestKeys) {
  const std::string file =
      "[bing]\n"
      "scheme = HTTP\n"
      "host = cn.bing.com:8443\n"
      "encode_keyword = plain\n"
      "page_add = 1\n"
      "user_agent = Agent/1.0 (x)\n"
      "headers = Accept-Language: en || X-Test: \"quoted\"\n"
      "mode = xpath\n"
      "scope.start = id=\"b_results\"\n"
      "scope.end = id=\"b_context\"\n"
      "items = //li[@class='b_algo']\n"
      "title = .//h2\n"
      "link = @data-u || .//h2/a/@href\n"
      "abstract =\n"
      "link_decode = bing_ck || google_url\n"
      "no_results = class=\"b_no\" || 没有与此相关的结果\n";
  // current_profiles() is the base, so Bing starts from its current row and every other row stays
  // the base's.
  const ProfileLoad load = parse_profiles(file, current_profiles());
  EXPECT_TRUE(load.warnings.empty()) << profile_warnings_text(load);
  const EngineProfile& bing = load.profiles[static_cast<int>(SearchEngine::Bing)];
  // The scheme value is lower-cased.
  EXPECT_EQ(bing.scheme, "http");
  EXPECT_EQ(bing.host, "cn.bing.com:8443");
  // "plain" sets both encode_keyword and keep_plain_bytes.
  EXPECT_TRUE(bing.encode_keyword && bing.keep_plain_bytes);
  // With plain the blank becomes %20; page 2 with page_add = 1 yields first=11.
  EXPECT_EQ(build_request_url(bing, "a b", 2), "http://cn.bing.com:8443/search?q=a%20b&first=11");
  // User-Agent comes first, then the headers in file order, each ended by CRLF; quotes inside a
  // header value are kept.
  EXPECT_EQ(request_header_text(bing),
            "User-Agent: Agent/1.0 (x)\r\nAccept-Language: en\r\nX-Test: \"quoted\"\r\n");
  EXPECT_EQ(bing.mode, ExtractionMode::xpath);
  EXPECT_EQ(bing.structure.scope, (MarkerAlternatives{{"id=\"b_results\"", "id=\"b_context\""}}));
  EXPECT_EQ(bing.structure.items.source(), "//li[@class='b_algo']");
  ASSERT_EQ(bing.structure.link.size(), 2u);
  EXPECT_EQ(bing.structure.link[1].source(), ".//h2/a/@href");
  // An empty value clears the abstract expression with no warning.
  EXPECT_TRUE(bing.structure.abstract.empty());
  EXPECT_EQ(bing.link_decoders, (std::vector<LinkDecoder>{LinkDecoder::bing_ck, LinkDecoder::google_url}));
  EXPECT_EQ(bing.no_results, (std::vector<std::string>{"class=\"b_no\"", "没有与此相关的结果"_gbk}));
  // The rows the file leaves alone are the base's.
  EXPECT_TRUE(load.profiles[0] == current_profiles()[0]);
}

TEST(ProfileFile, BaseLineChoosesTheTableTheFileStartsFrom) {
  // A base line before any section chooses the starting table, whatever table is passed in.
  EXPECT_TRUE(parse_profiles("; a comment\nbase = classic\n", current_profiles()).profiles ==
              classic_profiles());
  EXPECT_TRUE(parse_profiles("base = current\n", classic_profiles()).profiles == current_profiles());
  // With no base line, rows the file leaves alone equal the passed table's.
  EXPECT_TRUE(parse_profiles("[sogou]\nhost = s.test\n", current_profiles()).profiles[0] ==
              current_profiles()[0]);
  // With no table passed, the first base line wins, a second one warns, and a base line inside a
  // section is an unknown key; the result is the classic table.
  const ProfileLoad twice = parse_profiles("base = classic\nbase = current\n[baidu]\nbase = classic\n");
  ASSERT_EQ(twice.warnings.size(), 2u) << profile_warnings_text(twice);
  EXPECT_EQ(twice.warnings[0].reason, "base already given on line 1");
  EXPECT_EQ(twice.warnings[1].reason, "unknown key 'base'");
  EXPECT_TRUE(twice.profiles == classic_profiles());
}

TEST(ProfileFile, BadStructuralLinesAreNamed) {
  const std::string file =
      "base = modern\n"                   // 1
      "[google]\n"                        // 2
      "items = //div[@class='g'\n"        // 3
      "title = frobnicate(.)\n"           // 4
      "link = @href ||  || .//a/@href\n"  // 5
      "abstract = .//p || .//span\n"      // 6
      "mode = regex\n"                    // 7
      "scheme = ftp\n"                    // 8
      "link_decode = rot13\n"             // 9
      "headers = Accept-Language zh\n"    // 10
      "user_agent = \"a\tb\"\n"           // 11
      "page_add = one\n"                  // 12
      "no_results = a ||  || b\n";        // 13
  const ProfileLoad load = parse_profiles(file, current_profiles());
  // Every line but the [google] section line is rejected.
  const int lines[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  ASSERT_EQ(load.warnings.size(), std::size(lines)) << profile_warnings_text(load);
  for (std::size_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(load.warnings[i].line, lines[i]);
  EXPECT_EQ(load.warnings[0].reason, "bad value for base: 'modern' (classic, current or auto)");
  // The XPath reason quotes the expression and then adds a detail in parentheses, so only its
  // start is compared.
  EXPECT_TRUE(load.warnings[1].reason.starts_with("bad XPath for items: '//div[@class='g'' ("))
      << load.warnings[1].reason;
  EXPECT_TRUE(load.warnings[2].reason.starts_with("bad XPath for title: 'frobnicate(.)' ("))
      << load.warnings[2].reason;
  EXPECT_EQ(load.warnings[3].reason, "bad value for link: an empty alternative");
  // abstract takes a single expression, not alternatives.
  EXPECT_EQ(load.warnings[4].reason, "bad value for abstract: one expression only");
  // Nothing of a bad line applies: the Google entry is the current one.
  EXPECT_TRUE(load.profiles == current_profiles());
}

// The built-in current table is text in this file's own form; every line of it applies, and the printed
// table reads back as the same table over any base.
TEST(ProfileFile, CurrentTableReadsWithoutWarningsAndPrintsBack) {
  // The current table's own text, parsed over the marker rows, must apply with no warning.
  const ProfileLoad built_in = parse_profiles(current_table_text(), builtin_marker_rows());
  EXPECT_TRUE(built_in.warnings.empty()) << profile_warnings_text(built_in);
  for (const EngineProfile& profile : current_profiles()) {
    EXPECT_EQ(profile.mode, ExtractionMode::xpath);
    EXPECT_FALSE(profile.structure.items.empty());
    EXPECT_FALSE(profile.no_results.empty());
  }
  // Printing the current table and parsing it over either base gives it back, so the printed text
  // sets every field it needs, the text encoding included.
  for (const ProfileTable* base : {&classic_profiles(), &current_profiles()}) {
    const ProfileLoad back = parse_profiles(profiles_file_text(current_profiles()), *base);
    EXPECT_TRUE(back.warnings.empty()) << profile_warnings_text(back);
    EXPECT_TRUE(back.profiles == current_profiles());
  }
}

// The text of a run is the table's: GBK for the classic table, UTF-8 for the current one; a file keeps its
// base's unless its text line says otherwise, and the printed table says which it is.
TEST(ProfileFile, TextOfARunFollowsTheTable) {
  EXPECT_EQ(table_text(classic_profiles()), TextEncoding::gbk);
  EXPECT_EQ(table_text(current_profiles()), TextEncoding::utf8);
  for (const EngineProfile& profile : classic_profiles()) EXPECT_EQ(profile.text, TextEncoding::gbk);
  for (const EngineProfile& profile : current_profiles()) EXPECT_EQ(profile.text, TextEncoding::utf8);
  // A file with no text or base line keeps its base's encoding even when it changes mode; base =
  // classic switches to GBK; a text line wins over the base line whichever comes first; text
  // values are matched without regard to case.
  const struct {
    std::string file;
    const ProfileTable& base;
    TextEncoding expected;
  } cases[] = {
      {"[bing]\nmode = markers\n", current_profiles(), TextEncoding::utf8},
      {"[bing]\nmode = markers\n", classic_profiles(), TextEncoding::gbk},
      {"base = classic\n", current_profiles(), TextEncoding::gbk},
      {"text = utf-8\nbase = classic\n", current_profiles(), TextEncoding::utf8},
      {"text = GBK\n", current_profiles(), TextEncoding::gbk},
  };
  for (const auto& c : cases) {
    const ProfileLoad load = parse_profiles(c.file, c.base);
    EXPECT_TRUE(load.warnings.empty()) << profile_warnings_text(load);
    for (const EngineProfile& profile : load.profiles) EXPECT_EQ(profile.text, c.expected) << c.file;
  }
  const ProfileLoad bad = parse_profiles("text = latin1\ntext = gbk\ntext = utf8\n", current_profiles());
  ASSERT_EQ(bad.warnings.size(), 2u);
  EXPECT_EQ(bad.warnings[0].reason, "bad value for text: 'latin1' (gbk or utf-8)");
  EXPECT_EQ(bad.warnings[1].reason, "text already given on line 2");
  EXPECT_EQ(table_text(bad.profiles), TextEncoding::gbk);
  // The printed current table carries its encoding as a line of its own.
  EXPECT_NE(profiles_file_text(current_profiles()).find("\ntext = utf-8\n"), std::string::npos);
  // The printed classic table, parsed over the current one, gives back the classic table, encoding
  // included.
  EXPECT_TRUE(parse_profiles(profiles_file_text(classic_profiles()), current_profiles()).profiles ==
              classic_profiles());
}

}  // namespace
}  // namespace vd
