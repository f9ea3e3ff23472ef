/*
 * Runs verodero-cli end to end and checks its option parsing and keyword reading directly. The run
 * tests start the program through run_cli or CliProcess, point the engines' hosts at a
 * FixtureEngine with the --connect-to routes from connect_to_all, write into a TempDir, and
 * compare each keyword's file with engine.expected_file and standard error with the report. The
 * option tests call parse_cli_options, cli_usage, keyword_file_lines and read_keywords in this
 * process, so they need no server. files_in and file_of find output files by keyword prefix,
 * because only the prefix and the extension of a name are checked here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/keyword_input.h"
#include "cli/terminal_line.h"
#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::CliProcess;
using test::FixtureEngine;
using test::FixtureOptions;
using test::read_file;
using test::run_cli;
using test::TempDir;

// Passed with -t in every engine_args run; the expected files are built from the "_gbk" literal of
// the same text.
constexpr const char* kPlainTemplate = "#网址# #标题#";

// The files in a folder, by name (UTF-8), with their contents.
std::vector<std::pair<std::string, std::string>> files_in(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), read_file(entry.path().string()));
  }
  // Sorting by name makes the order independent of the directory's iteration order, so file_of
  // always takes the same first match.
  std::sort(files.begin(), files.end());
  return files;
}

// The one file whose name starts with the keyword (UTF-8) and "_"; empty when there is none.
std::string file_of(const std::string& folder, const std::string& keyword_utf8, std::string* name = nullptr) {
  for (const auto& [file_name, contents] : files_in(folder)) {
    // rfind from position 0 is a prefix test: "外星人_a.htm" matches keyword 外星人, while "x外星人_a.htm"
    // does not, and the "_" keeps keyword 2012 from matching a file of keyword 20120.
    if (file_name.rfind(keyword_utf8 + "_", 0) == 0) {
      if (name != nullptr) *name = file_name;
      return contents;
    }
  }
  // The same empty string stands for no file and for an empty file; callers only compare contents,
  // so the two are not told apart.
  return {};
}

// The bytes of a UTF-16 file with its byte order mark.
std::string utf16(std::u16string_view text, bool big_endian) {
  // The byte order mark goes first: FE FF for big endian, FF FE for little endian.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    // Each unit is split into its two bytes, so 0x1234 is written as 12 34 big endian or 34 12
    // little endian; a surrogate pair is two units and gives four bytes.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

std::vector<std::string> engine_args(const FixtureEngine& engine, const TempDir& dir) {
  // -w 0 drops the pause between pages and -q keeps standard error down to the report; tests that
  // need progress lines erase -q again.
  std::vector<std::string> args = {"-d", dir.path(), "-w", "0", "-t", kPlainTemplate, "-q"};
  // Each entry becomes its own --connect-to option, sending an engine's host and port to the
  // fixture server.
  for (const std::string& entry : engine.connect_to_all()) {
    args.push_back("--connect-to");
    args.push_back(entry);
  }
  return args;
}

TEST(CliRun, BaiduTwoPagesWriteTheResolvedLinks) {
  FixtureEngine engine;
  TempDir dir;
  std::vector<std::string> args = engine_args(engine, dir);
  // -p 2 limits the run to two pages for the one keyword.
  args.insert(args.end(), {"-e", "baidu", "-p", "2", "外星人"});
  const test::CliResult result = run_cli(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;

  std::string name;
  // name receives the matched file's full name, for the extension check that follows.
  EXPECT_EQ(file_of(dir.path(), "外星人", &name),
            engine.expected_file(test::kFixtureBaidu, "外星人"_gbk, 1, 2, "#网址# #标题#"_gbk));
  // .htm is what the run gives when neither the line nor a settings file chooses an extension; the
  // settings test gets .log from -x.
  EXPECT_EQ(name.substr(name.size() - 4), ".htm");
  // With -q the report opens standard error; 6 is two pages of three results each.
  EXPECT_EQ(result.err.rfind("已采集完成！总采集数量 6 耗时 ", 0), 0u) << result.err;
  // Two pages and one redirect query for each of their three results.
  EXPECT_EQ(engine.server().request_count(), 2u + 6u);
}

// Each parameter pairs the name given to -e with the fixture kind passed to expected_file.
class CliEngines : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(CliEngines, RunToTheRepeatedPage) {
  const auto [name, kind] = GetParam();
  // The GBK and the UTF-8 form of the fixture pages must give the same files.
  for (bool utf8 : {false, true}) {
    // No -p is given, so the run goes on until a page repeats; the fixture serves three pages of
    // two entries.
    FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 2, .utf8 = utf8});
    TempDir dir;
    std::vector<std::string> args = engine_args(engine, dir);
    args.insert(args.end(), {"-e", name, "外星人", "2012"});
    const test::CliResult result = run_cli(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    for (const auto& keyword : {std::string("外星人"), std::string("2012")}) {
      EXPECT_EQ(file_of(dir.path(), keyword),
                engine.expected_file(kind, utf8_to_gbk(keyword), 1, 0, "#网址# #标题#"_gbk))
          << name << (utf8 ? " utf-8 " : " gbk ") << keyword;
    }
    // Exactly one file per keyword, and nothing else in the folder.
    EXPECT_EQ(files_in(dir.path()).size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(AllEngines, CliEngines,
                         ::testing::Values(std::pair{"baidu", test::kFixtureBaidu},
                                           std::pair{"360", test::kFixture360},
                                           std::pair{"sogou", test::kFixtureSogou},
                                           std::pair{"google", test::kFixtureGoogle}));

TEST(CliRun, KeywordsFromStandardInputAndFirstPageAsTheBoxReadsIt) {
  FixtureEngine engine(FixtureOptions{.pages = 5, .entries = 1});
  TempDir dir;
  std::vector<std::string> args = engine_args(engine, dir);
  // The limit 2 is below the first page: page 3 alone.
  args.insert(args.end(), {"-e", "360", "-f", "3", "-p", "2", "--keywords", "-"});
  // The input gives two keywords, 外星人 and 2012: the spaces are trimmed, CR LF ends the line, and
  // the blank line is dropped.
  const test::CliResult result = run_cli(args, "  外星人 \r\n\r\n2012\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(file_of(dir.path(), "外星人"),
            engine.expected_file(test::kFixture360, "外星人"_gbk, 3, 3, "#网址# #标题#"_gbk));
  EXPECT_EQ(file_of(dir.path(), "2012"),
            engine.expected_file(test::kFixture360, "2012", 3, 3, "#网址# #标题#"_gbk));
  EXPECT_EQ(files_in(dir.path()).size(), 2u);
}

TEST(CliRun, KeywordFileInGbkUtf8OrUtf16) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  // One keyword in four forms: GBK with LF, UTF-8 with a byte order mark, UTF-16 little endian
  // with CR LF, and UTF-16 big endian with no line end.
  const std::string files[] = {"外星人"_gbk + "\n", "\xEF\xBB\xBF外星人\n", utf16(u"外星人\r\n", false),
                               utf16(u"外星人", true)};
  for (const std::string& bytes : files) {
    // A fresh output folder for each form, so the count of one file shows that each run made its
    // own file.
    TempDir dir, input;
    const std::string list = input.file("keywords.txt");
    ASSERT_TRUE(test::write_file(list, bytes));
    std::vector<std::string> args = engine_args(engine, dir);
    args.insert(args.end(), {"-e", "sogou", "--keywords", list});
    const test::CliResult result = run_cli(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(file_of(dir.path(), "外星人"),
              engine.expected_file(test::kFixtureSogou, "外星人"_gbk, 1, 1, "#网址# #标题#"_gbk));
    EXPECT_EQ(files_in(dir.path()).size(), 1u);
  }
}

// Off a terminal: a line per keyword as it ends, then the report, all on standard error; -v gives every
// status text instead (the report's first line, the final status text, once), -q only the report.
// Standard output stays empty.
TEST(CliRun, ProgressGoesToStandardErrorAndTheReportOnce) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 1});
  struct Case {
    const char* flag;                // nullptr: none
    std::vector<std::string> parts;  // in this order in standard error
    std::vector<std::string> absent;
  };
  // Two pages of one entry for each of two keywords give the total of 4; each case lists texts
  // that must appear in order and texts that must be absent.
  const Case cases[] = {
      {nullptr,
       {"[1/2] 外星人: 2 lines, done\n[2/2] 2012: 2 lines, done\n已采集完成！总采集数量 4 耗时 "},
       {"搜索中", "标题：", "就绪"}},
      {"-v",
       {"关键词：外星人(页号：1)\n", "搜索中......\n", "就绪\n", "已采集完成！总采集数量 4 耗时 "},
       {"[1/2]"}},
      {"-q", {"已采集完成！总采集数量 4 耗时 "}, {"[1/2]", "搜索中"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag != nullptr ? c.flag : "none");
    TempDir dir;
    std::vector<std::string> args = engine_args(engine, dir);
    // This relies on engine_args having added -q, so that std::find finds it; each case then adds
    // its own flag, or none.
    args.erase(std::find(args.begin(), args.end(), "-q"));
    if (c.flag != nullptr) args.push_back(c.flag);
    args.insert(args.end(), {"-e", "360", "外星人", "2012"});
    const test::CliResult result = run_cli(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // at carries on from the previous match, so the parts must appear in the listed order; once a
    // part is missing, at is npos and every later find from npos fails as well.
    std::size_t at = 0;
    for (const std::string& part : c.parts) {
      at = result.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << "\n" << result.err;
    }
    for (const std::string& part : c.absent) EXPECT_EQ(result.err.find(part), std::string::npos) << part;
    // find and rfind return the same position only when the text occurs at most once, so the
    // report is printed a single time.
    EXPECT_EQ(result.err.find("总采集数量"), result.err.rfind("总采集数量"))
        << "the report once: " << result.err;
    // Progress, status texts and the report all go to standard error, whichever flag is given.
    EXPECT_EQ(result.out, "");
  }
}

// The classic table asks in GBK: a keyword typed with characters GBK lacks would be asked for as another
// keyword ("?? ??"), so it is named as typed and not asked for; the others are collected.
TEST(CliRun, AClassicRunNamesAKeywordGbkCannotHoldInsteadOfAskingForAnother) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir;
  std::vector<std::string> args = engine_args(engine, dir);
  // 서울 여행 and 😀 hold characters with no GBK form; 外星人 has one and is the only keyword collected.
  args.insert(args.end(), {"--profiles", "classic", "-e", "360", "서울 여행", "😀表情包", "外星人"});
  const test::CliResult result = run_cli(args);
  // Exit 3 marks keywords left uncollected in a run that otherwise finished.
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_NE(result.err.find("未采集：서울 여행，😀表情包\n"), std::string::npos) << result.err;
  EXPECT_EQ(files_in(dir.path()).size(), 1u) << "a file for 外星人 alone";
  // %3F is the percent-encoded question mark, so no request may carry a keyword whose characters
  // were replaced by "?".
  for (const auto& request : engine.server().requests())
    EXPECT_EQ(request.target.find("%3F"), std::string::npos) << request.target;
}

TEST(CliRun, UnwritableOutputFolderExitsWithOne) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  TempDir dir;
  // A plain file stands where a folder is needed, so creating blocker/sub fails because its parent
  // is no directory.
  const std::string blocker = dir.file("a-file");
  ASSERT_TRUE(test::write_file(blocker, "x"));
  std::vector<std::string> args = engine_args(engine, dir);
  // This second -d comes after the one from engine_args and is the one the run uses, since the run
  // fails.
  args.insert(args.end(), {"-e", "360", "-d", blocker + "/sub", "外星人"});
  const test::CliResult result = run_cli(args);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("外星人"), std::string::npos)
      << "the final text names the lost keyword: " << result.err;
  // Nothing could be kept, so the engine was not asked.
  EXPECT_EQ(engine.server().request_count(), 0u);
}

TEST(CliRun, InterruptStopsAfterThePageAndStillReports) {
  // A 200 ms delay per reply keeps the run inside its first keyword long enough for the interrupt
  // to land there.
  FixtureEngine engine(FixtureOptions{.pages = 50, .entries = 1, .delay = std::chrono::milliseconds(200)});
  TempDir dir;
  std::vector<std::string> args = engine_args(engine, dir);
  args.insert(args.end(), {"-e", "360", "外星人", "2012"});
  CliProcess process(args);
  // Two requests show the run is under way before SIGINT is sent; ASSERT ends the test if the
  // server never sees them.
  ASSERT_TRUE(engine.server().wait_for_requests(2, std::chrono::seconds(20)));
  process.interrupt();
  const test::CliResult result = process.finish();
  // 130 is 128 plus SIGINT's number 2, so an exit with code 130 and death by SIGINT both pass,
  // because finish maps a signal to 128 plus its number.
  EXPECT_EQ(result.exit_status, 130) << result.err;
  EXPECT_EQ(result.err.rfind("已停止！总采集数量 ", 0), 0u) << result.err;
  // Both keywords are named: the first was stopped in the middle, the second never started.
  EXPECT_NE(result.err.find("\n因停止未采集或未采集完的关键词 2 个：外星人，2012\n"), std::string::npos)
      << result.err;
  // The run stopped within the first keyword: no file for the second.
  EXPECT_EQ(files_in(dir.path()).size(), 1u);
  // Fewer than ten requests shows that the run did not go on through the fifty pages.
  EXPECT_LT(engine.server().request_count(), 10u);
}

TEST(CliRun, SecondInterruptEndsAtOnce) {
  // With a 3 s delay the first page is still pending when both interrupts arrive.
  FixtureEngine engine(FixtureOptions{.pages = 50, .entries = 1, .delay = std::chrono::seconds(3)});
  TempDir dir;
  std::vector<std::string> args = engine_args(engine, dir);
  args.insert(args.end(), {"-e", "360", "外星人"});
  CliProcess process(args);
  ASSERT_TRUE(engine.server().wait_for_requests(1, std::chrono::seconds(20)));
  process.interrupt();
  // The pause lets the first SIGINT be delivered before the second is sent, because a standard
  // signal that is still pending does not queue a second copy.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  process.interrupt();
  const test::CliResult result = process.finish();
  EXPECT_EQ(result.exit_status, 130);
  // Even an abrupt end writes nothing to standard output.
  EXPECT_EQ(result.out, "");
}

TEST(CliRun, SettingsFileGivesTheDefaultsAndTheLineOverridesThem) {
  FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 1});
  TempDir dir, config;
  const std::string ini = config.file("verodero.ini");
  // Written as the window writes it: GBK, CR LF, two engines on (the first one counts).
  const std::string contents =
      "[基本]\r\n关键词=甲┊*┊乙\r\n百度=假\r\n360=假\r\n搜狗=真\r\n谷歌=真\r\n"
      "搜索页数=2\r\n保存目录=/nonexistent\r\n扩展名=txt\r\n"
      "保存模板=[#标题#]\r\n起始页号=1\r\n"_gbk;
  ASSERT_TRUE(test::write_file(ini, contents));
  // -d, -w, -q and -x on the line set the folder, pause, quiet mode and extension; the engine,
  // page count and template come from the file.
  std::vector<std::string> args = {"--settings", ini, "-d", dir.path(), "-w", "0", "-q", "-x", "log"};
  for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
  args.push_back("外星人");
  const test::CliResult result = run_cli(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string name;
  // The Sogou fixture, two pages and the "[#标题#]" template show that the file's first engine
  // turned on, 搜索页数 and 保存模板 were used.
  EXPECT_EQ(file_of(dir.path(), "外星人", &name),
            engine.expected_file(test::kFixtureSogou, "外星人"_gbk, 1, 2, "[#标题#]"_gbk));
  EXPECT_EQ(name.substr(name.size() - 4), ".log");
  EXPECT_EQ(files_in(dir.path()).size(), 1u) << "keywords come from the line, not the file";

  // A settings file that cannot be read exits with 2, the status of a bad command line.
  EXPECT_EQ(run_cli({"--settings", config.file("missing.ini"), "x"}).exit_status, 2);
}

// A command line that must be refused, and the start of the reason expected after "verodero-cli:
// ".
struct BadLine {
  std::vector<std::string> args;
  const char* reason;
};

// A mistake gives its reason on one line and a pointer to --help on the next, never the whole help, so
// that the reason is what stays on the screen.
TEST(CliOptions, BadLinesExitWithTwoAndAReason) {
  // Reasons are matched as prefixes, so a case can give just the start of a longer message, as the
  // --pause range does.
  const BadLine cases[] = {
      {{"-e", "yandex", "x"}, "unknown engine 'yandex'"},
      {{"--frobnicate", "x"}, "unknown option --frobnicate"},
      {{"--frobnicate=1", "x"}, "unknown option --frobnicate"},
      {{"-qz", "x"}, "unknown option -z"},
      {{"x", "-p"}, "option --pages needs a value"},
      {{"x", "--keywords"}, "option --keywords needs a value"},
      {{"--quiet=yes", "x"}, "option --quiet takes no value"},
      {{"--pa", "1", "x"}, "ambiguous option --pa (--pages, --pause, --parallel-redirects)"},
      {{}, "no keywords"},
      {{"-p", "abc", "x"}, "bad --pages 'abc' (a whole number from 0 to 2147483647)"},
      {{"-p", "-1", "x"}, "bad --pages '-1'"},
      {{"-p", "2147483648", "x"}, "bad --pages '2147483648'"},
      {{"-f", "0", "x"}, "bad --first-page '0' (a whole number from 1 to 2147483647)"},
      {{"-f3x", "x"}, "bad --first-page '3x'"},
      {{"-w", "-5", "x"}, "bad --pause '-5' (seconds from 0 to 86400"},
      {{"-w", "1,5", "x"}, "bad --pause '1,5'"},
      {{"--pause=86401", "x"}, "bad --pause '86401'"},
      {{"--jobs", "2x", "x"}, "bad --jobs '2x'"},
      {{"--print-profiles=newest"}, "bad --print-profiles 'newest' (classic, current or auto)"},
      {{"--connect-to", "nonsense", "x"}, "bad --connect-to"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.reason);
    const test::CliResult result = run_cli(c.args);
    EXPECT_EQ(result.exit_status, 2);
    // rfind from position 0 checks that standard error begins with the program name and the
    // reason.
    EXPECT_EQ(result.err.rfind(std::string("verodero-cli: ") + c.reason, 0), 0u) << result.err;
    // Everything after the first line must be exactly the --help pointer; with no newline, npos
    // plus 1 wraps to 0, the whole text is compared and the check fails.
    const std::size_t first_end = result.err.find('\n');
    EXPECT_EQ(result.err.substr(first_end + 1), "Try 'verodero-cli --help' for more information.\n")
        << result.err;
    EXPECT_EQ(result.out, "");
  }
  // Input that is no mistake of the line's form: the reason alone.
  const test::CliResult missing = run_cli({"--keywords", "/nonexistent/list.txt"});
  EXPECT_EQ(missing.exit_status, 2);
  // The message ends with the system's reason for the failed read, so only its start is checked.
  EXPECT_EQ(missing.err.rfind("verodero-cli: cannot read keyword file /nonexistent/list.txt: ", 0), 0u)
      << missing.err;
}

TEST(CliOptions, HelpAndVersion) {
  EXPECT_EQ(run_cli({"--help"}).exit_status, 0);
  EXPECT_NE(run_cli({"-h"}).out.find("--connect-to"), std::string::npos);
  // -qV shows that -V works bundled after a flag, and --vers that a unique start of a long name is
  // taken.
  for (const char* flag : {"--version", "-V", "-qV", "--vers"}) {
    const test::CliResult result = run_cli({flag});
    EXPECT_EQ(result.exit_status, 0) << flag;
    EXPECT_EQ(result.out, "verodero-cli 1.0\n") << flag;
  }
}

// The help text is made from the options' table: every option appears once, with its value's name, and
// its lines fit the usual 80 columns.
TEST(CliOptions, HelpListsEveryOptionOnce) {
  // cli_usage is called directly, so the text is checked without starting the program.
  const std::string help = cli_usage();
  for (const char* option : {"  -e, --engine NAME ", "  -p, --pages N ", "  -V, --version ", "  -q, --quiet ",
                             "  -v, --verbose ", "      --connect-to H:P:A:Q\n",
                             "      --print-profiles [classic|current|auto]\n", "  -j, --jobs N "}) {
    const std::size_t at = help.find(option);
    EXPECT_NE(at, std::string::npos) << option;
    // A second search that starts just past the first match must fail, so each option line occurs
    // exactly once.
    EXPECT_EQ(help.find(option, at + 1), std::string::npos) << option;
  }
  std::size_t start = 0;
  // The text is split at each newline; a last line with no newline after it is not checked.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = help.substr(start, end - start);
    // 79 columns at most keeps every line inside an 80-column terminal.
    EXPECT_LE(display_width(line), 79u) << line;
  }
}

// The README's table of options is written by hand: every option the help lists is in it.
TEST(CliOptions, TheReadmeTableHasEveryOption) {
  const std::string readme = read_file(std::string(VERODERO_SOURCE_DIR) + "/README.md");
  const std::size_t start = readme.find("## The command line\n");
  ASSERT_NE(start, std::string::npos);
  // When no later "## " heading follows, find returns npos, substr is clamped, and the section
  // runs to the end of the README.
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
  const std::string help = cli_usage();
  std::size_t options = 0;
  // Each newline marks where a possible option line starts, so an option on the help's very first
  // line would not be seen.
  for (std::size_t at = 0; (at = help.find("\n", at)) != std::string::npos; ++at) {
    const std::size_t line = at + 1;
    // Two layouts are recognised: "  -e, --engine" with a short form, and six spaces then "--name"
    // without one; in both, the long name's letters begin at column 8.
    const bool with_short = help.compare(line, 3, "  -") == 0 && help.compare(line + 4, 4, ", --") == 0;
    const bool long_only = help.compare(line, 8, "      --") == 0;
    if (!with_short && !long_only) continue;
    const std::size_t name = line + 8;
    // name - 2 steps back over the two dashes, so the option reads "--engine", up to the first
    // space or newline.
    const std::string option = help.substr(name - 2, help.find_first_of(" \n", name) - name + 2);
    ++options;
    // The README cell opens with a backquote and, for a short form, reads like "| `-e, --engine".
    const std::string cell = with_short ? "`" + help.substr(line + 2, 2) + ", " + option : "`" + option;
    EXPECT_NE(section.find("| " + cell), std::string::npos) << option;
  }
  // Fails the test if the loop recognised no option line at all, which would leave every check
  // above unrun.
  EXPECT_GT(options, 0u);
}

// A line that must parse, a predicate on the options it gives, and a description shown when the
// predicate fails.
struct GoodLine {
  std::vector<std::string> args;
  std::function<bool(const CliOptions&)> holds;
  const char* what;
};

TEST(CliOptions, GoodLinesAsGetoptReadsThem) {
  // Values stay as typed text, such as "007" and "1.5"; the cases check only what
  // parse_cli_options keeps, not any later range check.
  const GoodLine cases[] = {
      {{"-p2", "x"},
       [](const CliOptions& o) { return o.page_limit == "2"; },
       "a short option's value attached"},
      {{"-qv", "x"}, [](const CliOptions& o) { return o.quiet && o.verbose; }, "flags bundled"},
      {{"-qp3", "x"},
       [](const CliOptions& o) { return o.quiet && o.page_limit == "3"; },
       "a value after flags"},
      {{"x", "-p", "2", "y"},
       [](const CliOptions& o) {
         return o.page_limit == "2" && o.keyword_args == std::vector<std::string>{"x", "y"};
       },
       "options among the keywords"},
      {{"--pag=4", "x"}, [](const CliOptions& o) { return o.page_limit == "4"; }, "a long name shortened"},
      {{"-w", "1.5", "x"}, [](const CliOptions& o) { return o.pause == "1.5"; }, "the box reads 1.5 as 1"},
      {{"-f", "007", "x"}, [](const CliOptions& o) { return o.first_page == "007"; }, "leading zeros"},
      {{"-p", "0", "x"}, [](const CliOptions& o) { return o.page_limit == "0"; }, "0: until the results end"},
      {{"--print-profiles", "classic"},
       [](const CliOptions& o) { return o.print_profiles && o.print_table == "classic"; },
       "the table as the next argument"},
      {{"--print-profiles=current"},
       [](const CliOptions& o) { return o.print_table == "current"; },
       "after ="},
      {{"--print-profiles", "x"},
       [](const CliOptions& o) { return o.print_table.empty() && o.keyword_args.size() == 1; },
       "any other word stays a keyword"},
      {{"x", "--", "-p", "--jobs"},
       [](const CliOptions& o) {
         return o.keyword_args == std::vector<std::string>{"x", "-p", "--jobs"};
       },
       "keywords after --"},
      {{"-", "x"},
       [](const CliOptions& o) { return o.keyword_args.front() == "-"; },
       "a lone - is a keyword"},
  };
  for (const GoodLine& c : cases) {
    // parse_cli_options takes the whole argument list with argv[0] first, as the program receives
    // it.
    std::vector<std::string> args = {"verodero-cli"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result<CliOptions> parsed = parse_cli_options(args);
    // An empty message marks a successful parse.
    EXPECT_EQ(parsed.message(), "") << c.what;
    EXPECT_TRUE(c.holds(*parsed)) << c.what;
  }
}

TEST(CliOptions, EngineNamesInAnyCaseAndInChinese) {
  // Each name maps to one engine name; matching ignores letter case, and the Chinese names are
  // accepted as UTF-8 and as GBK bytes.
  const std::pair<std::string, const char*> cases[] = {
      {"baidu", "baidu"},   {"Baidu", "baidu"}, {"BAIDU", "baidu"}, {"百度", "baidu"},  {"百度"_gbk, "baidu"},
      {"360", "360"},       {"360搜索", "360"}, {"搜狗", "sogou"},  {"SoGou", "sogou"}, {"谷歌", "google"},
      {"Google", "google"}, {"必应", "bing"},   {"bing", "bing"},
  };
  for (const auto& [name, engine] : cases) {
    const Result<CliOptions> parsed = parse_cli_options({"verodero-cli", "-e", name, "x"});
    EXPECT_EQ(parsed.message(), "") << name;
    EXPECT_EQ(parsed->engine, engine) << name;
  }
  // An empty name, a trailing space, a partial name or an unknown engine is refused, so the match
  // must be whole.
  for (const char* unknown : {"", "baidu ", "百", "360搜", "yahoo"})
    EXPECT_NE(parse_cli_options({"verodero-cli", "-e", unknown, "x"}).message(), "") << unknown;
}

TEST(CliOptions, ValuesStayTextsInGbk) {
  // Options placed after a keyword still apply, and "--" turns the -p after it into a keyword.
  const Result<CliOptions> parsed =
      parse_cli_options({"verodero-cli", "-w", "1.5", "--first-page=3", "-t", "#标题#", "--dir",
                         "/tmp/关键词", "外星人", "--", "-p"});
  ASSERT_EQ(parsed.message(), "");
  EXPECT_EQ(parsed->pause, "1.5");
  EXPECT_EQ(parsed->first_page, "3");
  // The template, the folder and the keywords come back as "_gbk" text, while the numeric values
  // stay exactly as typed.
  EXPECT_EQ(parsed->line_template, "#标题#"_gbk);
  EXPECT_EQ(parsed->output_directory, "/tmp/关键词"_gbk);
  EXPECT_EQ(parsed->keyword_args, (std::vector<std::string>{"外星人"_gbk, "-p"}));
}

TEST(KeywordInput, LinesJoinedByCrLfAsTheBoxHoldsThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR followed by LF is one line end, but LF followed by CR is two, so "a\r\rb\n\rc" gives a,
  // an empty line, b, an empty line and c.
  const Case cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\rc\r", {"a", "b", "c"}},  // old Mac line ends
      {"a\r\rb\n\rc", {"a", "", "b", "", "c"}},
      {"外星人\n", {"外星人"_gbk}},           // valid UTF-8
      {"外星人"_gbk + "\n", {"外星人"_gbk}},  // GBK stays as it is
      {"", {}},
      // What Windows editors save: UTF-8 with a byte order mark, and "Unicode", UTF-16 with one.
      {"\xEF\xBB\xBF外星人\r\n2012", {"外星人"_gbk, "2012"}},
      {utf16(u"外星人\r\n2012\r\n", false), {"外星人"_gbk, "2012"}},
      {utf16(u"外星人\r\n2012\r\n", true), {"外星人"_gbk, "2012"}},
      {utf16(u"a\U0001F600b", false), {"a?b"}},  // a pair of surrogates GBK has no character for
      {utf16(u"a", false) + "\x62", {"a?"}},     // an odd last byte
      {utf16(u"", false) + std::string("\x00\xD8"
                                       "b\x00",
                                       4),
       {"?b"}},  // a lone surrogate
      {"\xFF\xFE", {}},
  };
  // Each case's raw bytes are printed if its lines differ.
  for (const Case& c : cases) EXPECT_EQ(keyword_file_lines(c.bytes), c.lines) << c.bytes;
  // A zero character in a UTF-16 file is named by its line, as a zero byte is.
  TempDir dir;
  // The length 6 keeps the embedded zero, which would otherwise end the literal's text.
  ASSERT_TRUE(test::write_file(dir.file("k.txt"), utf16(std::u16string(u"a\r\nb\0c", 6), false)));
  EXPECT_EQ(read_keywords({}, dir.file("k.txt")).message(),
            "keyword file " + dir.file("k.txt") + ", line 2: a zero byte (NUL) in the keyword");
  ASSERT_TRUE(test::write_file(dir.file("k.txt"), utf16(u" 外星人 \n\n2012", true)));
  // read_keywords trims each line, drops the empty one and joins the rest with CR LF.
  EXPECT_EQ(read_keywords({}, dir.file("k.txt"))->text, "外星人"_gbk + "\r\n2012");
  // A UTF-8 run has a UTF-16 file's keywords whole, characters GBK lacks included.
  ASSERT_TRUE(test::write_file(dir.file("k.txt"), utf16(u" 서울 \r\na\U0001F600b\r\n外星人", false)));
  // The utf8 form keeps 서울 and 😀, which have no GBK characters, trimmed the same way.
  EXPECT_EQ(read_keywords({}, dir.file("k.txt"))->utf8, "서울\r\na😀b\r\n外星人");
  // Arguments are split and trimmed as the lines of a file are.
  EXPECT_EQ(read_keywords({"x", " y ", "\tz\t", "\t", "a\nb"}, "")->text, "x\r\ny\r\nz\r\na\r\nb");
}

}  // namespace
}  // namespace vd
