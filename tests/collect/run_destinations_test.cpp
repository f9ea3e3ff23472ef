// Where a run's lines go: one file for the whole run (RunOutput), shared by writers on several threads,
// and the run writing every keyword there or into csv files of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "collect/engines/engine_profile.h"
#include "collect/output/run_output.h"
#include "collect/run/collection_run.h"
#include "system/clock.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/window_run.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::PageResult;

// RunOutput must empty a file that already exists: the old text is longer than the new one, so a
// file left untruncated would keep a tail after "a\r\nb\n". Line endings are written exactly as
// given, and path() returns the second constructor argument, not the file's path.
TEST(RunOutputFile, CreatesOrEmptiesTheFileAndWritesTextAsGiven) {
  test::TempDir dir;
  ASSERT_TRUE(test::write_file(dir.file("out.txt"), "old contents that are longer"));
  {
    // The file is read only after this scope closes, so the test depends on the output being
    // flushed and closed when it is destroyed.
    RunOutput output(dir.file("out.txt"), "out");
    ASSERT_TRUE(output.is_open());
    EXPECT_TRUE(output.write_lines("a\r\nb\n"));
    EXPECT_FALSE(output.failed());
    EXPECT_EQ(output.path(), "out");
  }
  EXPECT_EQ(test::read_file(dir.file("out.txt")), "a\r\nb\n");
}

TEST(RunOutputFile, FilesThatCannotBeWrittenFail) {
  test::TempDir dir;
  ASSERT_TRUE(test::write_file(dir.file("plain"), "x"));
  // Three paths that cannot be opened: a file in a missing directory, a directory itself, and a
  // path that treats a regular file as a directory.
  for (const std::string& path : {dir.file("missing/out.txt"), dir.path(), dir.file("plain/out.txt")}) {
    RunOutput output(path, "out");
    EXPECT_FALSE(output.is_open()) << path;
    EXPECT_FALSE(output.open_error().empty()) << path;
    EXPECT_TRUE(output.failed());
    EXPECT_FALSE(output.write_lines("a\r\n"));
  }
  // A failed open must leave the regular file that blocked the path untouched.
  EXPECT_EQ(test::read_file(dir.file("plain")), "x");
  // /dev/full opens but refuses every write. So failed() is false at first and turns true only
  // after write_lines returns false. A failed write is reported the same way as a failed open.
  RunOutput full("/dev/full", "full");
  if (!full.is_open()) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(full.failed());
  EXPECT_FALSE(full.write_lines("a\r\n"));
  EXPECT_TRUE(full.failed());
}

// Pages written at the same time from several threads each arrive whole.
TEST(RunOutputFile, ConcurrentPagesNeverMix) {
  test::TempDir dir;
  constexpr int kWriters = 4;
  constexpr int kPages = 300;
  {
    RunOutput output(dir.file("out.txt"), "out");
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&output, w] {
        // A page of 20 lines, long enough that a write of it could be cut.
        std::string page;
        // Each writer fills its page with its own letter ('a' + w). A page cut into by another
        // writer would then hold two letters. Each line is 200 letters plus a newline, so 201
        // bytes.
        for (int line = 0; line < 20; ++line) page += std::string(200, static_cast<char>('a' + w)) + "\n";
        for (int p = 0; p < kPages; ++p) output.write_lines(page);
      });
    }
    for (std::thread& t : writers) t.join();
  }
  const std::string text = test::read_file(dir.file("out.txt"));
  // 20 lines of 201 bytes make one page of 4020 bytes.
  constexpr std::size_t kPageSize = 20 * 201;
  // 4 writers × 300 pages × 4020 bytes = 4,824,000 bytes. Any lost or repeated write changes this
  // total.
  ASSERT_EQ(text.size(), kWriters * kPages * kPageSize);
  // Stepping by whole pages lands on page starts only if no write was split. Each slice must then
  // hold nothing but its first character and newlines.
  for (std::size_t at = 0; at < text.size(); at += kPageSize) {
    const std::string_view page(text.data() + at, kPageSize);
    ASSERT_EQ(page.find_first_not_of(std::string(1, page[0]) + "\n"), std::string_view::npos)
        << "page at " << at;
  }
}

// Runs over fakes with Baidu pages that need no redirect query.
class RunDestinations : public ::testing::Test {
 protected:
  // Two keywords separated by CRLF. Each keyword gets three Baidu pages in the fake web: page 1
  // links a and b, and pages 2 and 3 both link b and c.
  RunDestinations() {
    titles.set_pattern(markup_pattern());
    controls.output_directory = dir.file("out");
    controls.line_template = "#关键词# #排名# #网址#"_gbk;
    controls.keywords = "甲\r\n乙"_gbk;
    for (const std::string& keyword : {"甲"_gbk, "乙"_gbk}) {
      for (int page = 1; page <= 3; ++page) {
        // Two pages, the second one repeating a link of the first; the third repeats the second.
        const std::vector<PageResult> results =
            page == 1 ? std::vector<PageResult>{{"http://a/", "A"}, {"http://b/", "B"}}
                      : std::vector<PageResult>{{"http://b/", "B"}, {"http://c/", "C"}};
        // The fake web is keyed by the exact request URL, so only these six pages can be served.
        web.pages[build_request_url(SearchEngine::Baidu, keyword, page)] = test::baidu_page(results);
      }
    }
  }

  // Style and destination are set before the click that starts the run. A null destination makes
  // the run write per-keyword files into controls.output_directory.
  RunSummary run(const OutputStyle& style, LineDestination* destination) {
    test::WindowRun collection(controls, titles, web);
    collection.set_output_style(style);
    collection.write_to(destination);
    collection.on_button_clicked();
    return collection.last_summary();
  }

  test::TempDir dir;
  test::FakeControls controls;
  test::FakeWeb web;
  test::RecordingDesktop desktop;
  RegexService titles;
};

// With unique_links, the b and c that repeat on later pages are dropped. Each keyword keeps a, b,
// c with ranks 1 to 3, so the total is 2 × 3 = 6. Both keywords go into the one file in order.
TEST_F(RunDestinations, OneFileForTheRunTakesEveryKeywordAndNoFolderIsMade) {
  RunOutput output(dir.file("all.txt"), "all");
  const RunSummary summary = run({.unique_links = true}, &output);
  EXPECT_EQ(summary.total, 6);
  EXPECT_TRUE(summary.unwritable_keywords.empty());
  EXPECT_EQ(test::read_file(dir.file("all.txt")),
            "甲 1 http://a/\r\n甲 2 http://b/\r\n甲 3 http://c/\r\n"
            "乙 1 http://a/\r\n乙 2 http://b/\r\n乙 3 http://c/\r\n"_gbk);
  // When a destination is given, the run never creates the output folder.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

// Every write to /dev/full fails, so both keywords are listed in order. The status message names
// the destination by its label "full", not by the device path.
TEST_F(RunDestinations, KeywordsWhoseLinesAreLostInTheOneFileAreNamed) {
  RunOutput output("/dev/full", "full");
  if (!output.is_open()) GTEST_SKIP() << "no /dev/full here";
  const RunSummary summary = run({}, &output);
  EXPECT_EQ(summary.unwritable_keywords, (std::vector<std::string>{"甲"_gbk, "乙"_gbk}));
  EXPECT_NE(std::find(controls.status[1].begin(), controls.status[1].end(), "文件无法写入：full"_gbk),
            controls.status[1].end());
}

// Without unique_links, b is written twice: rank 1 and 2 come from page 1, and ranks 3 and 4 from
// page 2. Ranks carry on across pages. The expected text holds no rows from page 3.
TEST_F(RunDestinations, CsvFilesPerKeywordStartWithTheHeader) {
  controls.extension = "csv";
  run({.format = RecordFormat::csv}, nullptr);
  const std::vector<std::string> names = test::file_names(dir.file("out"));
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    // Each file name starts with its keyword, ended by the first '_'.
    const std::string keyword = name.substr(0, name.find('_'));
    // The name holds the keyword in GBK while the csv text is UTF-8, so the keyword is converted
    // before comparing.
    const std::string k = gbk_to_utf8(keyword);
    EXPECT_EQ(test::file_in(dir.file("out"), name),
              "\xEF\xBB\xBFkeyword,engine,page,rank,title,link,abstract\r\n"
              "\"" +
                  k +
                  "\",\"百度\",1,1,\"A\",\"http://a/\",\"\"\r\n"
                  "\"" +
                  k +
                  "\",\"百度\",1,2,\"B\",\"http://b/\",\"\"\r\n"
                  "\"" +
                  k +
                  "\",\"百度\",2,3,\"B\",\"http://b/\",\"\"\r\n"
                  "\"" +
                  k + "\",\"百度\",2,4,\"C\",\"http://c/\",\"\"\r\n")
        << gbk_to_utf8(name);
    EXPECT_TRUE(name.ends_with(".csv"));
  }
}

}  // namespace
}  // namespace vd
