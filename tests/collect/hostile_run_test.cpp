// Collection runs (the window's path through the core) over hostile keyword boxes and folders: keywords
// that give the same file name, keyword lines with zero bytes, tabs and old line ends, an empty folder box,
// pipes at the files' names, and lines that cannot be written; a profiles file that is a link or a pipe;
// and, over the network, an engine that redirects its searches to the user's own machine.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/engines/profile_file.h"
#include "collect/run/collection_run.h"
#include "collect/run/control_defaults.h"
#include "system/clock.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/window_run.h"
#include "tests/support/hostile_files.h"
#include "tests/support/hostile_servers.h"
#include "text/regex_service.h"
#include "web/connect_to.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::PageResult;

class HostileRun : public testing::Test {
 protected:
  HostileRun() {
    titles.set_pattern(markup_pattern());
    controls.output_directory = out();
    controls.engines = {false, true, false, false};  // 360 Search
  }

  std::string out() const { return dir.path() + "/out"; }

  void serve(std::string_view keyword, const std::vector<PageResult>& results) {
    for (int page = 1; page <= 3; ++page)
      web.pages[build_request_url(SearchEngine::Search360, keyword, page)] = test::so_page(results);
  }

  void run() {
    test::WindowRun collection(controls, titles, web);
    collection.on_button_clicked();
    summary = collection.last_summary();
  }

  // The contents of the regular files in the folder, sorted.
  std::vector<std::string> contents_in(const std::string& folder) {
    std::vector<std::string> contents;
    for (const std::string& name : test::file_names(folder)) {
      if (std::filesystem::is_regular_file(folder + "/" + gbk_to_utf8(name)))
        contents.push_back(test::file_in(folder, name));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  bool status_shows(const std::string& text) {
    return std::find(controls.status[1].begin(), controls.status[1].end(), text) != controls.status[1].end();
  }

  test::TempDir dir;
  test::FakeControls controls;
  test::FakeWeb web;
  test::RecordingDesktop desktop;
  RegexService titles;
  RunSummary summary;
};

// "a/b" and "a_b" give the same file name: the second takes the next free name, and the first keeps its
// lines.
TEST_F(HostileRun, KeywordsThatGiveTheSameNameKeepTheirOwnFiles) {
  controls.keywords = "a/b\r\na_b";
  serve("a/b", {{"http://slash/", "s"}});
  serve("a_b", {{"http://under/", "u"}});
  run();
  EXPECT_EQ(contents_in(out()), (std::vector<std::string>{"http://slash/|s\r\n", "http://under/|u\r\n"}));
  EXPECT_EQ(summary.total, 2);
  EXPECT_TRUE(summary.unwritable_keywords.empty());
}

// A pipe at the file's name in each of the next seconds: the run does not wait on it, leaves it a pipe and
// writes into the next free name.
TEST_F(HostileRun, APipeAtTheFilesNameNeverHoldsTheRun) {
  ASSERT_EQ(::mkdir(out().c_str(), 0777), 0);
  for (const DateTime& t : test::next_seconds(20))
    ASSERT_TRUE(test::plant_fifo(out() + "/" + gbk_to_utf8("kw_" + datetime_text(t) + ".htm")));
  controls.keywords = "kw";
  serve("kw", {{"http://r/", "t"}});
  run();
  EXPECT_EQ(contents_in(out()), (std::vector<std::string>{"http://r/|t\r\n"}));
  for (const std::string& name : test::file_names(out())) {
    struct stat info {};
    ASSERT_EQ(::lstat((out() + "/" + gbk_to_utf8(name)).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode) || name.ends_with("_2.htm")) << name;
  }
}

// CR LF, LF and CR all end a line; blanks and tabs around a keyword go; a line of tabs is no keyword; a
// line with a zero byte is refused with the line's number, in the status bar and in the final message.
TEST_F(HostileRun, KeywordLinesAreSplitTrimmedAndAZeroByteIsRefused) {
  static constexpr char kBox[] = "\tone \rtwo\n\t\t\r\nba\0d\r\nthree\t";
  controls.keywords = std::string(kBox, sizeof kBox - 1);
  for (const char* keyword : {"one", "two", "three"}) serve(keyword, {{"http://r/", keyword}});
  run();
  EXPECT_EQ(contents_in(out()),
            (std::vector<std::string>{"http://r/|one\r\n", "http://r/|three\r\n", "http://r/|two\r\n"}));
  EXPECT_EQ(web.fetched.size(), 6u);  // two pages of each keyword, none for the refused line
  EXPECT_EQ(summary.zero_byte_lines, (std::vector<int>{4}));
  EXPECT_TRUE(status_shows("第4行的关键词含有空字符，未采集"_gbk));
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_NE(desktop.messages[0].first.find("\n" + "以下行的关键词含有空字符，未采集：4"_gbk),
            std::string::npos);
}

// An empty folder box means the default folder under the home folder, never "/"; the status bar says so.
TEST_F(HostileRun, AnEmptyFolderBoxMeansTheDefaultFolder) {
  const char* old_home = std::getenv("HOME");
  const std::optional<std::string> saved = old_home ? std::optional<std::string>(old_home) : std::nullopt;
  ASSERT_EQ(::setenv("HOME", dir.path().c_str(), 1), 0);
  controls.output_directory = "";
  controls.keywords = "kw";
  serve("kw", {{"http://r/", "t"}});
  run();
  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  const std::string folder = dir.path() + "/关键词采集网址";
  EXPECT_EQ(contents_in(folder), (std::vector<std::string>{"http://r/|t\r\n"}));
  EXPECT_TRUE(status_shows(empty_directory_text(utf8_to_gbk(folder))));
  EXPECT_EQ(test::tree_of(dir.path()).size(), 2u);  // the folder and the one file
}

// Exit code 0 when, under a file size limit that lets one 10 KB line through, the total counts only the
// line that reached the file, and the keyword is reported.
int count_only_written_lines(test::FakeControls& controls, test::FakeWeb& web, RegexService& titles,
                             const std::string& out) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{15000, 15000};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  test::WindowRun collection(controls, titles, web);
  collection.on_button_clicked();
  const RunSummary& summary = collection.last_summary();
  if (summary.total != 1) return 11;
  if (summary.unwritable_keywords != std::vector<std::string>{"kw"}) return 12;
  if (controls.caption != "开始采集"_gbk) return 13;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    const std::string contents = test::read_file(entry.path().string());
    if (contents != "1|" + std::string(9998, 't') + "\r\n") return 14;  // one whole line, nothing torn
  }
  return 0;
}

TEST_F(HostileRun, TheTotalCountsOnlyLinesThatReachedAFile) {
  const std::string title(10000, 't');
  controls.keywords = "kw";
  serve("kw", {{"1", title.substr(0, 9998)}, {"2", title.substr(0, 9998)}});
  EXPECT_EXIT(std::_Exit(count_only_written_lines(controls, web, titles, out())), testing::ExitedWithCode(0),
              "");
}

// 360 Search, reached under its real name through connect-to, answers every search with a redirect to a
// service on the user's machine. The run does not follow it: the service is never reached, no line is
// written, and the keyword is reported with the pages that could not be had.
TEST_F(HostileRun, AnEngineCannotSteerTheRunToTheUsersMachine) {
  test::PrivateService service;
  test::RedirectingEngine engine(service.url("/s?wd=kw"));
  ASSERT_TRUE(add_connect_to(engine.connect_to("www.so.com")));
  controls.keywords = "kw";
  test::WindowRun collection(controls, titles);  // the network, through the web layer
  collection.on_button_clicked();
  clear_connect_to();
  summary = collection.last_summary();
  EXPECT_EQ(service.reached(), 0u);
  EXPECT_EQ(engine.server().request_count(), 1u);  // the first page ended the keyword
  EXPECT_EQ(summary.total, 0);
  EXPECT_EQ(summary.failed_keywords, (std::vector<std::string>{"kw"}));
  EXPECT_EQ(contents_in(out()), (std::vector<std::string>{""}));
}

// engines.ini as a link to a file elsewhere, or as a pipe: neither is read (a pipe is not waited for), and
// the built-in table stands.
TEST(HostileProfilesFile, ALinkOrAPipeIsNotRead) {
  test::TempDir dir;
  const test::PlantedFile elsewhere(dir.file("elsewhere.ini"), "[baidu]\nhost = evil.example\n");
  ASSERT_TRUE(elsewhere.planted());
  ASSERT_TRUE(parse_profiles(test::read_file(elsewhere.path())).warnings.empty());
  ASSERT_TRUE(test::plant_symlink(elsewhere.path(), dir.file("linked.ini")));
  ASSERT_TRUE(test::plant_fifo(dir.file("piped.ini")));
  for (const char* name : {"linked.ini", "piped.ini"}) {
    const Result<ProfileLoad> load = read_profiles_file(dir.file(name));
    EXPECT_FALSE(load.ok()) << name;
    EXPECT_EQ(load->profiles[0].host, engine_profiles()[0].host) << name;
  }
  EXPECT_TRUE(read_profiles_file(elsewhere.path()).ok());  // the file itself is read
  EXPECT_TRUE(elsewhere.untouched());
}

}  // namespace
}  // namespace vd
