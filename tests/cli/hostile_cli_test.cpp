// The command line in hostile surroundings: empty or unreadable options, keyword files with zero bytes,
// tabs and old line ends, links and pipes planted at the output files' names, keywords that would make a
// subfolder, two runs of the same keyword at once, and readers of the progress or the report that go away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "system/clock.h"
#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::CliProcess;
using test::CliResult;
using test::CliStreams;
using test::FixtureEngine;
using test::FixtureOptions;
using test::PlantedFile;
using test::read_file;
using test::run_cli;
using test::TempDir;

constexpr const char* kTemplate = "#网址# #标题#";

std::vector<std::string> engine_args(const FixtureEngine& engine, const std::string& folder,
                                     bool quiet = true) {
  std::vector<std::string> args = {"-d", folder, "-w", "0", "-t", kTemplate, "-e", "360"};
  if (quiet) args.push_back("-q");
  for (const std::string& entry : engine.connect_to_all()) {
    args.push_back("--connect-to");
    args.push_back(entry);
  }
  return args;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The regular files of a folder (links, pipes and folders left out), by UTF-8 name, with their contents.
std::vector<std::pair<std::string, std::string>> regular_files(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    files.emplace_back(entry.path().filename().string(), read_file(entry.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string expected(const FixtureEngine& engine, std::string_view keyword_gbk) {
  return engine.expected_file(test::kFixture360, keyword_gbk, 1, 1, "#网址# #标题#"_gbk);
}

// --- options that cannot be used

// Bad options end with exit status 2 and a first line that gives the reason, before any request.
TEST(CliHostileOptions, EmptyFoldersFoldersAsFilesAndClosedInputAreBadOptions) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir;
  ASSERT_TRUE(test::write_file(dir.file("nul.txt"), std::string("good\nba\0d\n", 10)));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    CliStreams streams;
    std::string reason;  // the start of the first line of standard error
  };
  const std::vector<Case> cases = {
      {"-d ''", {"-d", "", "kw"}, {}, "verodero-cli: empty -d/--dir"},
      {"--dir=", {"--dir=", "kw"}, {}, "verodero-cli: empty -d/--dir"},
      {"--keywords naming a folder",
       {"--keywords", dir.path()},
       {},
       "verodero-cli: cannot read keyword file"},
      {"--keywords - with standard input closed",
       {"--keywords", "-"},
       {.stdin_closed = true},
       "verodero-cli: cannot read standard input (--keywords -): it is not open"},
      {"a zero byte in a keyword file",
       {"--keywords", dir.file("nul.txt")},
       {},
       "verodero-cli: keyword file " + dir.file("nul.txt") + ", line 2: a zero byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = engine_args(engine, dir.file("out"));
    // The case's own -d comes after the default one and wins.
    args = with(args, c.args);
    const CliResult result = run_cli(args, {}, c.streams);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err.rfind(c.reason, 0), 0u) << result.err;
    // The reason on one line; a mistake of the line's form adds where to read more.
    const std::string rest = result.err.substr(result.err.find('\n') + 1);
    EXPECT_TRUE(rest.empty() || rest == "Try 'verodero-cli --help' for more information.\n") << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
  EXPECT_EQ(engine.server().request_count(), 0u);
}

TEST(CliHostileOptions, AZeroByteOnStandardInputNamesTheLine) {
  TempDir dir;
  const CliResult result = run_cli({"-d", dir.path(), "-q", "--keywords", "-"}, std::string("a\r\n\0b", 5));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err.rfind("verodero-cli: standard input, line 2: a zero byte", 0), 0u) << result.err;
  EXPECT_TRUE(test::tree_of(dir.path()).empty());
}

// --- keyword lines

// Old Mac line ends, tabs around keywords, tab-only lines and a line feed inside an argument: one keyword
// per line, trimmed, and no file for a line that holds only blanks.
TEST(CliHostileKeywords, LinesEndAtCrLfLfAndCrAndAreTrimmedOfTabs) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir, input;
  ASSERT_TRUE(test::write_file(input.file("mac.txt"), "\tone\t\rtwo\r\t\r \t \rthree"));
  const CliResult result = run_cli(
      with(engine_args(engine, dir.path()), {"--keywords", input.file("mac.txt"), "four\nfive", "\t"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto files = regular_files(dir.path());
  std::vector<std::string> keywords;
  for (const auto& [name, contents] : files) {
    const std::string keyword = name.substr(0, name.find('_'));
    keywords.push_back(keyword);
    EXPECT_EQ(contents, expected(engine, keyword)) << name;
  }
  std::sort(keywords.begin(), keywords.end());
  EXPECT_EQ(keywords, (std::vector<std::string>{"five", "four", "one", "three", "two"}));
}

// --- the output files' names

// Links to a file outside the folder and named pipes stand at the names the keywords' files would get in
// the next seconds. Nothing outside the folder is written, the planted things stay as they were, and the
// run neither follows a link nor waits on a pipe: each keyword takes the next free name.
TEST(CliHostileFiles, LinksAndPipesAtTheFilesNamesAreLeftAlone) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir, outside;
  const PlantedFile target(outside.file("precious.txt"), "do not overwrite");
  ASSERT_TRUE(target.planted());
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0777), 0);
  const std::string out = dir.file("out");
  std::vector<std::string> planted;
  for (const DateTime& t : test::next_seconds(20)) {
    const std::string when = gbk_to_utf8(datetime_text(t));
    ASSERT_TRUE(test::plant_symlink(target.path(), out + "/linked_" + when + ".htm"));
    ASSERT_TRUE(test::plant_fifo(out + "/piped_" + when + ".htm"));
    planted.push_back("linked_" + when + ".htm");
    planted.push_back("piped_" + when + ".htm");
  }
  CliProcess process(with(engine_args(engine, out), {"linked", "piped"}));
  const CliResult result = process.finish();
  ASSERT_EQ(result.exit_status, 0) << result.err;

  EXPECT_TRUE(target.untouched());
  EXPECT_EQ(test::tree_of(outside.path()), (std::vector<std::string>{"precious.txt"}));
  for (const std::string& name : planted) {
    struct stat info {};
    ASSERT_EQ(::lstat((out + "/" + name).c_str(), &info), 0) << name;
    EXPECT_TRUE(name.starts_with("linked") ? S_ISLNK(info.st_mode) : S_ISFIFO(info.st_mode)) << name;
  }
  const auto files = regular_files(out);
  ASSERT_EQ(files.size(), 2u);
  for (const auto& [name, contents] : files) {
    EXPECT_TRUE(name.ends_with("_2.htm")) << name;
    EXPECT_EQ(contents, expected(engine, name.substr(0, name.find('_')))) << name;
  }
}

// A keyword read as GBK from a keyword file that is not UTF-8, with a byte of 0x80 or 0x81 before "/":
// the "/" is no second byte and would name a subfolder (here a link to a folder outside). It becomes "_",
// so the file stays in the output folder and nothing reaches the folder outside.
TEST(CliHostileFiles, ASeparatorAfterAStrayFirstByteMakesNoSubfolder) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir, outside, input;
  ASSERT_TRUE(test::write_file(input.file("gbk.txt"), "\x81/evil\n\x80/worse\n"));
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0777), 0);
  // A first byte that nothing completes becomes U+FFFD in the file system's UTF-8.
  ASSERT_TRUE(test::plant_symlink(outside.path(), dir.file("out/\xEF\xBF\xBD")));
  ASSERT_TRUE(test::plant_symlink(outside.path(), dir.file("out/\xE2\x82\xAC")));  // 0x80 is the euro sign

  const CliResult result =
      run_cli(with(engine_args(engine, dir.file("out")), {"--keywords", input.file("gbk.txt")}));
  EXPECT_EQ(result.exit_status, 0) << result.err;

  EXPECT_TRUE(test::tree_of(outside.path()).empty());
  const auto files = regular_files(dir.file("out"));
  ASSERT_EQ(files.size(), 2u);
  for (const auto& [name, contents] : files) {
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_FALSE(contents.empty()) << name;
  }
  EXPECT_EQ(test::tree_of(dir.path()).size(), 5u);  // out, its two links and the two files
}

// The same keyword in two runs at once: each run writes a whole file of its own, whether or not they
// start in the same second, and neither empties the other's.
TEST(CliHostileFiles, TwoRunsOfOneKeywordAtOnceKeepBothFiles) {
  FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 2, .delay = std::chrono::milliseconds(20)});
  TempDir dir;
  const std::vector<std::string> args = with(engine_args(engine, dir.path()), {"same"});
  CliProcess first(args), second(args);
  const CliResult one = first.finish();
  const CliResult two = second.finish();
  ASSERT_EQ(one.exit_status, 0) << one.err;
  ASSERT_EQ(two.exit_status, 0) << two.err;
  const auto files = regular_files(dir.path());
  ASSERT_EQ(files.size(), 2u);
  const std::string whole = engine.expected_file(test::kFixture360, "same", 1, 0, "#网址# #标题#"_gbk);
  for (const auto& [name, contents] : files) EXPECT_EQ(contents, whole) << name;
}

// --- readers that go away

// Standard error or standard output is a pipe whose reader has gone. The run neither dies of SIGPIPE nor
// stops: every keyword is collected and the exit status is that of the run.
TEST(CliHostileStreams, AReaderThatGoesAwayStopsNothing) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 1});
  struct Case {
    const char* name;
    CliStreams streams;
  };
  const Case cases[] = {
      {"standard error", {.err_reader_gone = true}},
      {"standard output", {.out_reader_gone = true}},
      {"both", {.out_reader_gone = true, .err_reader_gone = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CliResult result =
        run_cli(with(engine_args(engine, dir.path(), false), {"first", "second", "third"}), {}, c.streams);
    EXPECT_EQ(result.exit_status, 0);
    if (!c.streams.err_reader_gone) {
      EXPECT_NE(result.err.find("\n已采集完成！总采集数量 6 耗时 "), std::string::npos) << result.err;
    }
    EXPECT_EQ(regular_files(dir.path()).size(), 3u);
  }
}

// Standard output or error not open at all: the keywords' files, opened later, must not take their places,
// or the progress and the report would be written into them.
TEST(CliHostileStreams, ClosedStandardStreamsNeverBecomeAnOutputFile) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 1});
  const CliStreams cases[] = {
      {.err_closed = true}, {.out_closed = true}, {.out_closed = true, .err_closed = true}};
  for (const CliStreams& streams : cases) {
    TempDir dir;
    const CliResult result =
        run_cli(with(engine_args(engine, dir.path(), false), {"first", "second"}), {}, streams);
    EXPECT_EQ(result.exit_status, 0);
    const auto files = regular_files(dir.path());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& [name, contents] : files) {
      EXPECT_EQ(contents, engine.expected_file(test::kFixture360, name.substr(0, name.find('_')), 1, 0,
                                               "#网址# #标题#"_gbk))
          << name;
    }
  }
}

}  // namespace
}  // namespace vd
