// The command line's output options: the placeholders, csv and jsonl read back by Python's csv and json
// modules, one destination for the run (-o FILE, -o -), UTF-8 template lines, unique links, and the bad
// values that end the program before any request.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/http_server.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "system/clock.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using nlohmann::json;
using test::FixtureEngine;
using test::FixtureOptions;
using test::read_file;
using test::run_cli;
using test::TempDir;

// Reads a csv file (its byte order mark dropped) strictly and prints its rows as JSON.
constexpr const char* kCsvReader = R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, strict=True))))
)py";

// Reads a jsonl file: every line ends with LF and is one JSON object; prints them as a JSON list.
constexpr const char* kJsonlReader = R"py(
import json, sys
lines = open(sys.argv[1], 'rb').read().split(b'\n')
assert lines[-1] == b'', 'the last line has no LF'
print(json.dumps([json.loads(line.decode('utf-8')) for line in lines[:-1]]))
)py";

// What Python's reader makes of a file; fails the test when the file is not valid.
json python_reads(const char* reader, const std::string& path) {
  // Runs the reader script with python3 -c, so the path arrives as sys.argv[1]. A failing script
  // fails the test here, and its error output goes into the message. The parse below is still
  // attempted, so the caller's own checks report the damage.
  const test::ProgramResult read = test::run_program({"python3", "-c", reader, path});
  EXPECT_EQ(read.exit_status, 0) << read.error << read.err;
  // With exceptions off, output that is not JSON gives a discarded value instead of throwing. That
  // is why callers check is_array before indexing.
  return json::parse(read.out, nullptr, false);
}

// Each entry becomes the pair "--connect-to", entry, in the given order. An empty list adds no
// arguments.
std::vector<std::string> connect_to_args(const std::vector<std::string>& entries) {
  std::vector<std::string> args;
  for (const std::string& entry : entries) args.insert(args.end(), {"--connect-to", entry});
  return args;
}

// Takes a by value, so the caller's first vector is never changed. Nesting calls builds an
// argument list left to right, and a later option stays after an earlier one.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A folder that does not exist gives an empty list rather than an error, so tests can check that a
// folder was never made. The sort makes comparisons independent of directory order.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Splits on line_end and expects the text to end with it. For example, "a\r\nb\r\n" gives {"a",
// "b"} with start at 6, which equals the size. Text after the last line end is left out of the
// result and fails the check below. Empty text gives no lines and passes.
std::vector<std::string> lines_of(const std::string& text, const std::string& line_end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(line_end, start)) != std::string::npos;
       start = end + line_end.size())
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the text ends with a line end";
  return lines;
}

// A 360 engine (classic markup) serving the pages a test writes: pages[keyword] holds the keyword's pages
// in order, each a list of (href, title) in the page's bytes; a page past the last repeats the last.
class ScriptedEngine {
 public:
  using Results = std::vector<std::pair<std::string, std::string>>;
  // The handler reaches pages_ and utf8_ through this. It is registered in the body, after every
  // member is built, so the server never calls it before the map is filled.
  ScriptedEngine(std::map<std::string, std::vector<Results>> pages, bool utf8 = false)
      : pages_(std::move(pages)), utf8_(utf8) {
    server_.on("/s", [this](const test::HttpRequest& request) {
      // The 360 engine carries the keyword in q. The decoded bytes must match a map key exactly,
      // or the reply is a 404.
      const std::string keyword = test::percent_decode(test::query_value(request.target, "q"));
      const auto found = pages_.find(keyword);
      if (found == pages_.end()) return test::HttpReply::not_found();
      // A missing or non-numeric pn gives 0, which the clamp turns into page 1. For example, pn=5
      // with two pages serves the second page, so a page past the last repeats the last.
      const int page = std::atoi(test::query_value(request.target, "pn").c_str());
      const std::vector<Results>& served = found->second;
      // The page bytes are sent as written; only the declared charset follows utf8_. Callers must
      // therefore give titles already in that encoding.
      return test::HttpReply::page(page_text(served[std::clamp<std::size_t>(page, 1, served.size()) - 1]),
                                   utf8_ ? "text/html; charset=utf-8" : "text/html; charset=gbk");
    });
  }
  std::vector<std::string> args() const {
    return {"-e", "360", "-w", "0", "-q", "--connect-to", "www.so.com:80:" + server_.authority()};
  }

 private:
  // Hrefs and titles are pasted in without escaping, so quotes, tabs and line breaks reach the
  // program's parser exactly as the test wrote them. The pagination div always links to page 2.
  static std::string page_text(const Results& results) {
    std::string page = "<html><body><ul id=\"m-result\" class=\"result\">";
    for (const auto& [href, title] : results)
      page += "<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"" + href + "\">" + title +
              "</a></h3></li>";
    return page + "</ul><div id=\"page\"><a href=\"/s?pn=2\">2</a></div></body></html>";
  }

  // Keyed by the keyword's bytes; each value holds that keyword's pages in order.
  std::map<std::string, std::vector<Results>> pages_;
  bool utf8_;
  test::HttpServer server_;
};

// Each test gets a fresh fixture engine serving 2 pages of 2 entries, so 4 results per keyword,
// and a fresh folder as the default destination.
class CliOutput : public ::testing::Test {
 protected:
  // The defaults come first and more comes last. A second -d in more follows the default one, and
  // CsvAndJsonlFilesPerKeyword expects the files to land in that later folder.
  std::vector<std::string> fixture_args(const std::vector<std::string>& more) const {
    return joined(
        joined({"-e", "360", "-w", "0", "-q", "-d", dir.path()}, connect_to_args(engine.connect_to_all())),
        more);
  }

  FixtureEngine engine{FixtureOptions{.pages = 2, .entries = 2}};
  TempDir dir;
};

TEST_F(CliOutput, EveryPlaceholderInTheTemplate) {
  // Read before the run. The check further down compares only the part up to 日, which is the date.
  const std::string today = gbk_to_utf8(datetime_text(local_now()));
  // The summary placeholder sits in brackets so that an empty value still shows. The fixture pages
  // carry no summaries, so each line has [].
  const test::CliResult result =
      run_cli(fixture_args({"-t", "#排名#|#页号#|#引擎#|#关键词#|[#摘要#]|#网址#|#标题#|#时间#", "外星人"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> names = files_in(dir.path());
  ASSERT_EQ(names.size(), 1u);
  const std::vector<std::string> lines = lines_of(gbk_to_utf8(read_file(dir.file(names[0]))), "\r\n");
  // 2 pages of 2 entries give 4 lines.
  ASSERT_EQ(lines.size(), 4u);
  // A year, month and day, optionally followed by hour, then minute, then second, each part nested
  // inside the previous one.
  const std::regex time_form("\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?");
  for (int rank = 1; rank <= 4; ++rank) {
    // Ranks count across pages. Rank 3 gives page (3+1)/2 = 2 and entry (4%2)+1 = 1. Rank 2 gives
    // page 1 and entry 2.
    const int page = (rank + 1) / 2;
    const int entry = (rank + 1) % 2 + 1;
    const std::string line = lines[rank - 1];
    const std::string expected = std::to_string(rank) + "|" + std::to_string(page) + "|360|外星人|[]|" +
                                 FixtureEngine::expected_link(test::kFixture360, "外星人"_gbk, page, entry) +
                                 "|" + gbk_to_utf8(FixtureEngine::expected_title("外星人"_gbk, page, entry)) +
                                 "|";
    ASSERT_TRUE(line.starts_with(expected)) << line << "\nexpected: " << expected;
    // What follows the expected prefix must be the time alone.
    const std::string time = line.substr(expected.size());
    EXPECT_TRUE(std::regex_match(time, time_form)) << time;
    EXPECT_EQ(time.substr(0, time.find("日")), today.substr(0, today.find("日")));
  }
}

// Per-keyword files of both formats, with a keyword whose titles hold quotes, a comma and placeholders.
TEST_F(CliOutput, CsvAndJsonlFilesPerKeyword) {
  // A comma, double quotes and a placeholder in the keyword. These test quoting, and they also
  // test that a placeholder inside a keyword is not expanded. The keyword also becomes part of a
  // file name.
  const std::string hard = "逗号,\"引号\"#标题#";
  struct Case {
    const char* format;
    std::vector<std::string> more;
    const char* extension;
  } const cases[] = {
      {"csv", {}, ".csv"},
      {"jsonl", {}, ".jsonl"},
      {"csv", {"-x", "txt"}, ".txt"},
  };
  for (const Case& c : cases) {
    TempDir out;
    // The second -d, pointing at out, is the one the files are expected in.
    const test::CliResult result =
        run_cli(joined(fixture_args({"-d", out.path(), "--format", c.format, "外星人", hard}), c.more));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> names = files_in(out.path());
    ASSERT_EQ(names.size(), 2u) << c.format;
    for (const std::string& name : names) {
      EXPECT_TRUE(name.ends_with(c.extension)) << name;
      // The keyword is recovered from the file name up to its last underscore. The hard keyword
      // has no underscore.
      const std::string keyword = name.substr(0, name.rfind('_'));
      const std::string path = out.file(name);
      const std::string bytes = read_file(path);
      const bool csv = std::string(c.format) == "csv";
      json records = json::array();
      if (csv) {
        // A UTF-8 byte order mark, then the header row, ended by CR LF.
        EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBFkeyword,engine,page,rank,title,link,abstract\r\n"));
        // The header plus 4 rows. A line break left inside a quoted field would raise this count.
        EXPECT_EQ(lines_of(bytes, "\r\n").size(), 5u) << "CR LF line ends, no line inside a row";
        const json rows = python_reads(kCsvReader, path);
        ASSERT_TRUE(rows.is_array() && rows.size() == 5u) << rows;
        for (std::size_t i = 1; i < rows.size(); ++i) {
          json record;
          // Each csv row is zipped with the header names, so csv and jsonl records are checked by
          // the same loop. Csv values stay strings, which is why page and rank are compared as
          // text.
          for (std::size_t k = 0; k < rows[0].size(); ++k) record[rows[0][k].get<std::string>()] = rows[i][k];
          records.push_back(record);
        }
      } else {
        // jsonl lines end with LF alone.
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        records = python_reads(kJsonlReader, path);
      }
      ASSERT_EQ(records.size(), 4u) << name;
      for (int rank = 1; rank <= 4; ++rank) {
        const int page = (rank + 1) / 2;
        const int entry = (rank + 1) % 2 + 1;
        const json& record = records[rank - 1];
        // The name read from disk is UTF-8, but the fixture's expected values are computed from
        // GBK bytes.
        const std::string keyword_gbk = utf8_to_gbk(keyword);
        EXPECT_EQ(record["keyword"], keyword);
        EXPECT_EQ(record["engine"], "360");
        EXPECT_EQ(record["page"], csv ? json(std::to_string(page)) : json(page));
        EXPECT_EQ(record["rank"], csv ? json(std::to_string(rank)) : json(rank));
        EXPECT_EQ(record["title"], gbk_to_utf8(FixtureEngine::expected_title(keyword_gbk, page, entry)));
        EXPECT_EQ(record["link"], FixtureEngine::expected_link(test::kFixture360, keyword_gbk, page, entry));
        EXPECT_EQ(record["abstract"], "");
      }
    }
  }
}

TEST_F(CliOutput, OneFileForTheWholeRun) {
  // The -d folder is never meant to exist. With -o, everything goes to all.csv.
  const std::string all = dir.file("all.csv");
  const test::CliResult result =
      run_cli(fixture_args({"-d", dir.file("never-made"), "--format", "csv", "-o", all, "外星人", "2012"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"all.csv"}) << "no folder, no keyword files";
  const json rows = python_reads(kCsvReader, all);
  // A header plus 2 keywords times 4 results.
  ASSERT_TRUE(rows.is_array() && rows.size() == 9u) << rows;
  EXPECT_EQ(rows[0][0], "keyword");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The first keyword's rows come first, in the order the keywords were given.
    EXPECT_EQ(rows[i][0], i <= 4 ? "外星人" : "2012") << i;
    // Column 3 is rank. For example, row 5 gives (5-1)%4+1 = 1, so the count restarts for the
    // second keyword.
    EXPECT_EQ(rows[i][3], std::to_string((i - 1) % 4 + 1)) << "ranks count within each keyword";
  }
  // rfind at position 0 returning 0 means the report begins with this text.
  EXPECT_EQ(result.err.rfind("已采集完成！总采集数量 8 耗时 ", 0), 0u) << result.err;
}

// -o - puts the lines, and nothing else, on standard output: a pipe into a JSON reader takes every line.
TEST_F(CliOutput, StandardOutputPipedIntoAJsonReader) {
  const std::vector<std::string> args =
      test::with_table_chosen(fixture_args({"--format", "jsonl", "-o", "-", "外星人", "2012"}));
  // bash puts the CLI path in $0 and the arguments in $@. With pipefail, a failing CLI fails the
  // pipeline even though Python succeeds.
  std::vector<std::string> pipeline = {"bash", "-c",
                                       "set -o pipefail; \"$0\" \"$@\" | python3 -c '"
                                       "import json, sys\n"
                                       "records = [json.loads(line) for line in sys.stdin.buffer]\n"
                                       "print(len(records), sorted({r[\"keyword\"] for r in records}))'",
                                       test::cli_program()};
  pipeline.insert(pipeline.end(), args.begin(), args.end());
  const test::ProgramResult piped = test::run_program(pipeline);
  EXPECT_EQ(piped.exit_status, 0) << piped.error << piped.err;
  // 8 records, and the set of keywords is printed sorted.
  EXPECT_EQ(piped.out, "8 ['2012', '外星人']\n");

  // Run directly: the report goes to standard error, standard output holds only the records.
  std::vector<std::string> loud = fixture_args({"--format", "jsonl", "-o", "-", "外星人", "2012"});
  // fixture_args always includes -q, so find never returns end here. Removing -q makes the report
  // appear, and the test checks it stays on standard error.
  loud.erase(std::find(loud.begin(), loud.end(), "-q"));
  const test::CliResult result = run_cli(loud);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Every record must end with LF, which lines_of checks.
  const std::vector<std::string> lines = lines_of(result.out, "\n");
  ASSERT_EQ(lines.size(), 8u) << result.out;
  for (const std::string& line : lines)
    EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << line;
  EXPECT_NE(result.err.find("已采集完成！总采集数量 8 耗时 "), std::string::npos) << result.err;
  // With -o -, nothing is written to the default folder.
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST_F(CliOutput, Utf8TemplateLines) {
  const test::CliResult result =
      run_cli(fixture_args({"-t", "#网址# #标题#", "--encoding", "utf-8", "外星人"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> names = files_in(dir.path());
  ASSERT_EQ(names.size(), 1u);
  // The template format keeps the .htm extension under UTF-8 too.
  EXPECT_TRUE(names[0].ends_with(".htm"));
  EXPECT_EQ(read_file(dir.file(names[0])),
            gbk_to_utf8(engine.expected_file(test::kFixture360, "外星人"_gbk, 1, 2, "#网址# #标题#"_gbk)));
}

TEST(CliUnique, LeavesOutLinksTheKeywordHasAndRanksCountTheLinesWritten) {
  const ScriptedEngine::Results first = {{"http://a/", "A"}, {"http://b/", "B"}, {"http://a/", "A2"}};
  const ScriptedEngine::Results second = {{"http://b/", "B"}, {"http://c/", "C"}};
  // kw is served first then second; kw2 is served second for every page asked.
  ScriptedEngine engine({{"kw", {first, second}}, {"kw2", {second}}});
  struct Case {
    bool unique;
    std::string lines;
    const char* total;
  } const cases[] = {
      {false,
       "kw 1 http://a/\r\nkw 2 http://b/\r\nkw 3 http://a/\r\nkw 4 http://b/\r\nkw 5 http://c/\r\n"
       "kw2 1 http://b/\r\nkw2 2 http://c/\r\n",
       "7"},
      // Another keyword may have the same links.
      {true, "kw 1 http://a/\r\nkw 2 http://b/\r\nkw 3 http://c/\r\nkw2 1 http://b/\r\nkw2 2 http://c/\r\n",
       "5"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args =
        joined(engine.args(), {"-t", "#关键词# #排名# #网址#", "-o", dir.file("out.txt")});
    if (c.unique) args.push_back("--unique");
    const test::CliResult result = run_cli(joined(args, {"kw", "kw2"}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // Template lines end with CR LF, kw's lines before kw2's.
    EXPECT_EQ(read_file(dir.file("out.txt")), c.lines) << c.unique;
    EXPECT_EQ(result.err.rfind(std::string("已采集完成！总采集数量 ") + c.total + " 耗时 ", 0), 0u)
        << result.err;
  }
}

// Titles and links that break hand-made writers, on a GBK page and on a UTF-8 page with characters GBK
// lacks, in both formats, read back by real readers. (A page is read up to its first zero byte, so zero
// bytes never reach a title from the web; record_format_test writes them.)
TEST(CliHardTitles, ValidCsvAndJsonWithEveryTitleWhole) {
  // Each title or link targets one hazard: a pipe and a placeholder in a link, doubled quotes,
  // tabs with commas, every kind of line break, and placeholders in a title.
  const ScriptedEngine::Results gbk_page = {
      {"http://a.example/x?a=1|2#标题#"_gbk, "首页 | 某某网站"_gbk},
      {"http://b.example/", "say \"hi\", then \"\"bye\"\""},
      {"http://c.example/", "tab\there\tand,commas"},
      {"http://d.example/", "one\r\ntwo\rthree\nfour"},
      {"http://f.example/", "#网址# and #标题# and #关键词#"_gbk},
  };
  // The same values in UTF-8. The CR LF, lone CR and lone LF in d's title each become a single
  // space: "one two three four".
  const std::vector<std::pair<std::string, std::string>> gbk_expected = {
      {"http://a.example/x?a=1|2#标题#", "首页 | 某某网站"},
      {"http://b.example/", "say \"hi\", then \"\"bye\"\""},
      {"http://c.example/", "tab\there\tand,commas"},
      {"http://d.example/", "one two three four"},
      {"http://f.example/", "#网址# and #标题# and #关键词#"},
  };
  ScriptedEngine gbk_engine({{"kw", {gbk_page}}});
  // U+1F600 and U+20000 are outside the BMP; GBK holds neither, so both were "?" before any line was made.
  ScriptedEngine utf8_engine({{"kw", {{{"http://g.example/", "smile 😀 and 𠀀 end"}}}}}, true);
  // Each character outside GBK becomes one "?".
  const std::vector<std::pair<std::string, std::string>> utf8_expected = {
      {"http://g.example/", "smile ? and ? end"}};

  // Two formats times two engines make four runs, each into a fresh folder.
  for (const char* format : {"csv", "jsonl"}) {
    for (const auto& [engine, expected] :
         {std::pair{&gbk_engine, gbk_expected}, std::pair{&utf8_engine, utf8_expected}}) {
      TempDir dir;
      const std::string path = dir.file("out");
      const test::CliResult result = run_cli(joined(engine->args(), {"--format", format, "-o", path, "kw"}));
      ASSERT_EQ(result.exit_status, 0) << result.err;
      json records = python_reads(std::string(format) == "csv" ? kCsvReader : kJsonlReader, path);
      ASSERT_TRUE(records.is_array()) << read_file(path);
      // In csv, column 4 is title and column 5 is link, following the header keyword, engine,
      // page, rank, title, link, abstract.
      if (std::string(format) == "csv") records.erase(records.begin());  // the header
      ASSERT_EQ(records.size(), expected.size()) << format << "\n" << read_file(path);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const json& record = records[i];
        const json link = std::string(format) == "csv" ? record[5] : record["link"];
        const json title = std::string(format) == "csv" ? record[4] : record["title"];
        EXPECT_EQ(link, expected[i].first) << format << " " << i;
        EXPECT_EQ(title, expected[i].second) << format << " " << i;
      }
    }
  }

  // The template writes the same title whole, on one line.
  TempDir dir;
  const test::CliResult result = run_cli(
      joined(gbk_engine.args(), {"-t", "#网址# #标题#", "--encoding", "utf-8", "-o", dir.file("out"), "kw"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string lines;
  // The expected file, built from the same pairs: one CR LF line per title, with placeholders
  // written as text.
  for (const auto& [link, title] : gbk_expected) lines += link + " " + title + "\r\n";
  EXPECT_EQ(read_file(dir.file("out")), lines);
}

// The current table reads summaries: #摘要# and the abstract field carry them.
TEST(CliSummaries, FromTheCurrentTable) {
  test::HttpServer server;
  // Every request gets the same page, whatever its path or keyword. Only the first result has a
  // res-desc summary.
  server.otherwise([](const test::HttpRequest&) {
    return test::HttpReply::page(
        "<html><body><ul id=\"m-result\" class=\"result\">"
        "<li class=\"res-list\"><h3><a href=\"http://a.example/\">Title A</a></h3>"
        "<p class=\"res-desc\">Sum, \"mary\" #网址# 摘要</p></li>"
        "<li class=\"res-list\"><h3><a href=\"http://b.example/\">Title B</a></h3></li>"
        "</ul><div id=\"page\"></div></body></html>",
        "text/html; charset=utf-8");
  });
  TempDir dir;
  // A profile file passed with --profiles that sets 360's scheme to http. The connect-to route
  // below covers port 80.
  ASSERT_TRUE(test::write_file(dir.file("engines.ini"), "[360]\nscheme = http\n"));
  // -p 1 limits the run to one page, since the server would otherwise serve the same page for
  // every page number.
  const std::vector<std::string> base = {"--profiles",
                                         dir.file("engines.ini"),
                                         "-e",
                                         "360",
                                         "-w",
                                         "0",
                                         "-q",
                                         "--connect-to",
                                         "www.so.com:80:" + server.authority(),
                                         "-p",
                                         "1"};
  const test::CliResult lines =
      run_cli(joined(base, {"-t", "#标题#|#摘要#", "--encoding", "utf-8", "-o", dir.file("t"), "kw"}));
  ASSERT_EQ(lines.exit_status, 0) << lines.err;
  // The summary's comma, quotes and placeholder are written as they are. The second result has no
  // summary, so its field is empty.
  EXPECT_EQ(read_file(dir.file("t")), "Title A|Sum, \"mary\" #网址# 摘要\r\nTitle B|\r\n");
  const test::CliResult records = run_cli(joined(base, {"--format", "jsonl", "-o", dir.file("j"), "kw"}));
  ASSERT_EQ(records.exit_status, 0) << records.err;
  const json read = python_reads(kJsonlReader, dir.file("j"));
  ASSERT_EQ(read.size(), 2u) << read;
  EXPECT_EQ(read[0]["abstract"], "Sum, \"mary\" #网址# 摘要");
  EXPECT_EQ(read[1]["abstract"], "");
}

// Bad output values end the program with status 2 and one line of reason, before any request and
// before any file is made.
TEST(CliBadOutput, ExitTwoBeforeAnyRequest) {
  // One page and one entry. The engine is only here to prove that no request reaches it.
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir;
  // A regular file used as a folder in an output path, which gives the Not a directory case.
  ASSERT_TRUE(test::write_file(dir.file("plain"), "x"));
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  std::vector<Case> cases = {
      {{"--format", "xml"}, "unknown format 'xml' (template, csv or jsonl)"},
      {{"--encoding", "latin1"}, "unknown encoding 'latin1' (gbk or utf-8)"},
      {{"--format", "csv", "--encoding", "gbk"}, "--encoding gbk is for the template format only"},
      {{"-o", ""}, "bad --output ''"},
      {{"-o", dir.file("missing/out.csv")}, "cannot write " + dir.file("missing/out.csv") + ": No such file"},
      {{"-o", dir.path()}, "cannot write " + dir.path() + ": Is a directory"},
      {{"-o", dir.file("plain/out")}, "cannot write " + dir.file("plain/out") + ": Not a directory"},
  };
  // /dev/full opens but refuses writes. The expected reason is only a prefix, since the text after
  // it is not checked.
  if (std::filesystem::exists("/dev/full"))
    cases.push_back({{"--format", "csv", "-o", "/dev/full"}, "cannot write /dev/full"});
  for (const Case& c : cases) {
    // The -d folder inside dir must never be created, which is checked after the loop.
    const std::vector<std::string> args = joined(joined({"-e", "360", "-w", "0", "-q", "-d", dir.file("out")},
                                                        connect_to_args(engine.connect_to_all())),
                                                 joined(c.args, {"kw"}));
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, 2) << c.reason;
    // Each reason follows the program name and a colon.
    EXPECT_TRUE(result.err.starts_with("verodero-cli: " + c.reason)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(engine.server().request_count(), 0u) << c.reason;
  }
  // After all cases, dir still holds only the file the test wrote, unchanged.
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"plain"});
  EXPECT_EQ(read_file(dir.file("plain")), "x");
}

// A destination that opens but takes no bytes: the keywords are named and the status is 1.
TEST(CliBadOutput, LinesLostInTheOneFileAreReported) {
  // The run needs a destination that opens and then fails on write.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  const test::CliResult result =
      run_cli(joined(joined({"-e", "360", "-w", "0", "-q", "--format", "jsonl", "-o", "/dev/full"},
                            connect_to_args(engine.connect_to_all())),
                     {"one", "two"}));
  // The run completes with status 1, and the lost keywords are listed in order, separated by
  // full-width commas.
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("以下关键词的结果未能写入文件：one，two"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vd
