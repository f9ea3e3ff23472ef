// verodero-cli --journal and --resume: a run killed at any moment is taken up again, and a keyword list
// split across processes with GNU parallel gives every keyword once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collect/output/record_format.h"
#include "collect/run/journal.h"
#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::CliProcess;
using test::FixtureEngine;
using test::FixtureOptions;
using test::run_cli;
using test::TempDir;

constexpr const char* kTemplate = "#网址# #标题#";

// The files in a folder by keyword (the name up to its first "_"); hidden ones (partial files) left out.
std::map<std::string, std::vector<std::string>> files_by_keyword(const std::string& folder) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) continue;
    files[name.substr(0, name.find('_'))].push_back(test::read_file(entry.path().string()));
  }
  return files;
}

// The files left in the hidden folders of partial files.
std::size_t partial_files(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().parent_path().filename().string().starts_with(".")) ++count;
  return count;
}

// Each line of a journal as JSON; a line that is not JSON fails the test.
std::vector<nlohmann::json> journal_lines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  const std::string text = test::read_file(path);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const nlohmann::json line = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    EXPECT_FALSE(line.is_discarded()) << text.substr(start, end - start);
    if (!line.is_discarded()) lines.push_back(line);
  }
  EXPECT_EQ(start, text.size()) << "the journal ends with a whole line";
  return lines;
}

std::set<std::string> done_keywords(const std::vector<nlohmann::json>& lines) {
  std::set<std::string> done;
  for (const nlohmann::json& line : lines)
    if (line["outcome"] == "done") done.insert(line["keyword"].get<std::string>());
  return done;
}

// The keywords (UTF-8) of the searches the engine saw.
std::set<std::string> searched_keywords(FixtureEngine& engine) {
  std::set<std::string> keywords;
  for (const test::HttpRequest& request : engine.server().requests())
    if (request.path == "/s") keywords.insert(test::percent_decode(test::query_value(request.target, "q")));
  return keywords;
}

std::vector<std::string> keyword_list(int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) list.push_back("词" + std::to_string(i));
  return list;
}

// The run's arguments with the journal option (--journal or --resume) and the keywords.
std::vector<std::string> with_journal(std::vector<std::string> args, const char* option,
                                      const std::string& journal, const std::vector<std::string>& list) {
  args.insert(args.end(), {option, journal});
  args.insert(args.end(), list.begin(), list.end());
  return args;
}

TEST(CliJournal, AKilledRunIsTakenUpWhereItStopped) {
  const std::vector<std::string> list = keyword_list(16);
  // The searches the engine has seen when the run is killed: early, in the middle, near the end.
  for (const std::size_t searches_before_kill : {3u, 25u, 55u}) {
    SCOPED_TRACE(searches_before_kill);
    FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 2, .delay = 10ms});
    TempDir dir, work;
    const std::string journal = work.file("journal.jsonl");
    std::vector<std::string> args = {"-d", dir.path(), "-w",  "0",      "-t", kTemplate,
                                     "-q", "-e",       "360", "--jobs", "4"};
    for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
    const std::vector<std::string> first = with_journal(args, "--journal", journal, list);
    {
      CliProcess process(first);
      ASSERT_TRUE(engine.server().wait_for_requests(searches_before_kill, 20s));
      process.kill_now();
      process.finish();
    }
    // What the killed run left: whole journal lines, and a file only for each keyword it had finished.
    const std::set<std::string> done_before = done_keywords(journal_lines(journal));
    const auto left = files_by_keyword(dir.path());
    EXPECT_EQ(left.size(), done_before.size());
    EXPECT_LT(done_before.size(), list.size());
    EXPECT_GE(partial_files(dir.path()), 1u) << "the keywords in progress left partial files";
    for (const std::string& keyword : done_before) {
      EXPECT_EQ(left.at(keyword).at(0),
                engine.expected_file(test::kFixture360, utf8_to_gbk(keyword), 1, 0, utf8_to_gbk(kTemplate)));
    }

    engine.server().clear_requests();
    const std::vector<std::string> again = with_journal(args, "--resume", journal, list);
    const test::CliResult resumed = run_cli(again);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;

    const auto files = files_by_keyword(dir.path());
    EXPECT_EQ(files.size(), list.size());
    for (const std::string& keyword : list) {
      ASSERT_EQ(files.count(keyword), 1u) << keyword;
      ASSERT_EQ(files.at(keyword).size(), 1u) << keyword << ": one file, not one per run";
      EXPECT_EQ(files.at(keyword)[0],
                engine.expected_file(test::kFixture360, utf8_to_gbk(keyword), 1, 0, utf8_to_gbk(kTemplate)))
          << keyword;
    }
    for (const std::string& keyword : searched_keywords(engine))
      EXPECT_EQ(done_before.count(keyword), 0u) << keyword << " was done before and asked for again";
    const std::vector<nlohmann::json> lines = journal_lines(journal);
    EXPECT_EQ(lines.size(), list.size()) << "one line per keyword, in the same journal";
    EXPECT_EQ(done_keywords(lines).size(), list.size());
    EXPECT_EQ(partial_files(dir.path()), 0u);
  }
}

// With -o and a journal, each keyword's lines go into the file whole when it ends, and its journal line
// gives the file's size then. A resume cuts the file back to the last size the journal gives, so that
// what a kill left after it (a keyword's lines whose journal line was never written, a piece of a line)
// goes, and the keywords not counted are collected again: the file ends as one run would have left it.
TEST(CliJournal, AResumeIntoOneFileCutsOffWhatTheKillLeft) {
  struct Case {
    const char* name;
    bool drop_last_line;   // the kill came after the last keyword's lines, before its journal line
    const char* appended;  // what else the kill left in the file
  };
  const Case cases[] = {
      {"lines whose journal line is missing", true, ""},
      {"a piece of a line", false, "\"乙\",\"360\",1"},
      {"both", true, "\"丙\",\"360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2});
    TempDir dir, work;
    const std::string journal = work.file("j.jsonl");
    const std::string all = work.file("all.csv");
    std::vector<std::string> args = {"-d",  dir.path(), "-w",  "0",  "-q", "-e",
                                     "360", "--format", "csv", "-o", all};
    for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
    const std::vector<std::string> list = {"甲", "乙", "丙"};
    const std::vector<std::string> first = with_journal(args, "--journal", journal, list);
    ASSERT_EQ(run_cli(first).exit_status, 0);
    const std::string whole = test::read_file(all);
    std::vector<nlohmann::json> lines = journal_lines(journal);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back()["size"], whole.size());

    std::string journal_text;
    if (c.drop_last_line) lines.pop_back();
    for (const nlohmann::json& line : lines) journal_text += line.dump() + "\n";
    ASSERT_TRUE(test::write_file(journal, journal_text));
    ASSERT_TRUE(test::write_file(all, whole + c.appended));

    engine.server().clear_requests();
    const std::vector<std::string> again = with_journal(args, "--resume", journal, list);
    const test::CliResult resumed = run_cli(again);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;
    // The keyword left out of the journal is asked again, in the same place: lanes of one keyword at a
    // time write in list order.
    EXPECT_EQ(test::read_file(all), whole);
    EXPECT_EQ(searched_keywords(engine).size(), c.drop_last_line ? 1u : 0u);
  }
}

// A resume given a -o file that the journal counts no line of takes it up while it holds nothing but its
// start (the kill came before any keyword ended); lines that may be anyone's are left as they are.
TEST(CliJournal, AResumeIntoAFileTheJournalDoesNotCount) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the file's text; none: no file
    int exit_status;
  };
  const std::string header = output_start(RecordFormat::csv);
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"an empty file", "", 0},
      {"a piece of the header", header.substr(0, 10), 0},
      {"the header", header, 0},
      {"someone's lines", "earlier lines\n", 2},
      {"the header and lines", header + "\"x\",\"360\",1,1,\"t\",\"http://a.test/\",\"\"\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
    TempDir dir, work;
    const std::string journal = work.file("j.jsonl");
    ASSERT_TRUE(test::write_file(journal, ""));
    const std::string all = work.file("all.csv");
    if (c.before) {
      ASSERT_TRUE(test::write_file(all, *c.before));
    }
    std::vector<std::string> args = {"-d",       dir.path(), "-w", "0", "-q",       "-e",    "360",
                                     "--format", "csv",      "-o", all, "--resume", journal, "甲"};
    for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    if (c.exit_status == 0) {
      EXPECT_TRUE(test::read_file(all).starts_with(header + "\"甲\"")) << test::read_file(all);
    } else {
      EXPECT_NE(result.err.find("the journal does not count"), std::string::npos) << result.err;
      EXPECT_EQ(test::read_file(all), *c.before);
      EXPECT_TRUE(searched_keywords(engine).empty());
    }
  }
}

// The journal's lines: every key, the pages asked for, the lines written, the file's path.
TEST(CliJournal, LinesSayWhatEachKeywordGot) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 3});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  std::vector<std::string> args = {"-d", dir.path(),      "-w",        "0",    "-q", "-e", "360", "-f", "2",
                                   "-t", "#网址#|#标题#", "--journal", journal};
  args.insert(args.end(), {"--connect-to", engine.connect_to("www.so.com"), "外星人"});
  ASSERT_EQ(run_cli(args).exit_status, 0);
  args.back() = "2012";
  args[args.size() - 2] = "www.so.com:80:127.0.0.1:1";  // nothing listens there
  ASSERT_EQ(run_cli(args).exit_status, 3);

  const std::vector<nlohmann::json> lines = journal_lines(journal);
  ASSERT_EQ(lines.size(), 2u);
  const std::set<std::string> keys = {"keyword",    "engine", "first_page", "last_page", "page_limit",
                                      "occurrence", "lines",  "outcome",    "file",      "time"};
  for (const nlohmann::json& line : lines) {
    std::set<std::string> got;
    for (const auto& [key, value] : line.items()) got.insert(key);
    EXPECT_EQ(got, keys);
  }
  EXPECT_EQ(lines[0]["keyword"], "外星人");
  EXPECT_EQ(lines[0]["engine"], "360");
  EXPECT_EQ(lines[0]["first_page"], 2);
  EXPECT_EQ(lines[0]["last_page"], 3) << "page 3 repeats page 2 and ends the results";
  EXPECT_EQ(lines[0]["page_limit"], 0);
  EXPECT_EQ(lines[0]["occurrence"], 1);
  EXPECT_EQ(lines[0]["lines"], 3);
  EXPECT_EQ(lines[0]["outcome"], "done");
  const std::string file = lines[0]["file"];
  EXPECT_TRUE(file.starts_with(dir.path() + "/外星人_")) << file;
  EXPECT_EQ(test::read_file(file),
            engine.expected_file(test::kFixture360, "外星人"_gbk, 2, 2, "#网址#|#标题#"_gbk));
  EXPECT_EQ(lines[1]["outcome"], "failed");
  EXPECT_EQ(lines[1]["last_page"], 2);
  EXPECT_EQ(lines[1]["lines"], 0);
  EXPECT_EQ(lines[1]["time"].get<std::string>().size(), std::string("2024-05-14T09:05:07+08:00").size());
}

// A keyword that ended badly is collected again by --resume into the file it had, which it replaces.
TEST(CliJournal, AKeywordThatEndedBadlyGetsItsFileAgain) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  std::vector<std::string> args = {"-d", dir.path(), "-w", "0", "-q", "-e", "360", "-t", kTemplate};
  std::vector<std::string> refused = args;
  refused.insert(refused.end(),
                 {"--connect-to", "www.so.com:80:127.0.0.1:1", "--journal", journal, "外星人"});
  ASSERT_EQ(run_cli(refused).exit_status, 3);
  const std::string file = journal_lines(journal).at(0)["file"];
  EXPECT_EQ(test::read_file(file), "");

  std::vector<std::string> resumed = args;
  resumed.insert(resumed.end(),
                 {"--connect-to", engine.connect_to("www.so.com"), "--resume", journal, "外星人"});
  // A second later, so that a new file would have another name.
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(run_cli(resumed).exit_status, 0);
  const auto files = files_by_keyword(dir.path());
  ASSERT_EQ(files.at("外星人").size(), 1u);
  EXPECT_EQ(test::read_file(file),
            engine.expected_file(test::kFixture360, "外星人"_gbk, 1, 0, utf8_to_gbk(kTemplate)));
  const std::vector<nlohmann::json> lines = journal_lines(journal);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["outcome"], "failed");
  EXPECT_EQ(lines[1]["outcome"], "done");
  EXPECT_EQ(lines[1]["file"], file);
}

// Ctrl-C stops every lane after its page in progress: no keyword starts after it, the files hold whole
// pages, the report still comes, and the journal says which keywords were stopped.
TEST(CliJournal, InterruptStopsEveryLane) {
  FixtureEngine engine(FixtureOptions{.pages = 50, .entries = 1, .delay = 150ms});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  std::vector<std::string> args = {"-d",
                                   dir.path(),
                                   "-w",
                                   "0",
                                   "-q",
                                   "-e",
                                   "360",
                                   "-t",
                                   kTemplate,
                                   "--connect-to",
                                   engine.connect_to("www.so.com"),
                                   "--jobs",
                                   "3",
                                   "--journal",
                                   journal};
  const std::vector<std::string> list = keyword_list(6);
  args.insert(args.end(), list.begin(), list.end());
  CliProcess process(args);
  ASSERT_TRUE(engine.server().wait_for_requests(6, 20s));
  process.interrupt();
  const test::CliResult result = process.finish();
  EXPECT_EQ(result.exit_status, 130) << result.err;
  EXPECT_EQ(result.err.rfind("已停止！", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("\n因停止未采集或未采集完的关键词 6 个：词1，词2，词3，词4，词5，词6\n"),
            std::string::npos)
      << result.err;
  const std::set<std::string> searched = searched_keywords(engine);
  EXPECT_EQ(searched, (std::set<std::string>{"词1", "词2", "词3"}));
  const std::vector<nlohmann::json> lines = journal_lines(journal);
  ASSERT_EQ(lines.size(), 3u);
  for (const nlohmann::json& line : lines) {
    EXPECT_EQ(line["outcome"], "stopped");
    const std::string keyword = line["keyword"];
    const int pages = line["last_page"];
    EXPECT_EQ(line["lines"], pages);
    // The pages asked for, each written whole.
    EXPECT_EQ(test::read_file(line["file"]), engine.expected_file(test::kFixture360, utf8_to_gbk(keyword), 1,
                                                                  pages, utf8_to_gbk(kTemplate)));
  }
  EXPECT_EQ(files_by_keyword(dir.path()).size(), 3u);
}

// A keyword given twice runs twice at once under the same file name: each run keeps a partial file of its
// own, and each gets a whole file of its own.
TEST(CliJournal, AKeywordGivenTwiceAtOnce) {
  FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 2, .delay = 20ms});
  TempDir dir, work;
  const test::CliResult result = run_cli({"-d", dir.path(), "-w", "0", "-q", "-e", "360", "-t", kTemplate,
                                          "--connect-to", engine.connect_to("www.so.com"), "--jobs", "2",
                                          "--journal", work.file("j.jsonl"), "外星人", "外星人"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto files = files_by_keyword(dir.path());
  ASSERT_EQ(files.at("外星人").size(), 2u);
  for (const std::string& contents : files.at("外星人"))
    EXPECT_EQ(contents, engine.expected_file(test::kFixture360, "外星人"_gbk, 1, 0, utf8_to_gbk(kTemplate)));
  const std::vector<nlohmann::json> lines = journal_lines(work.file("j.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0]["file"], lines[1]["file"]);
}

// A resume with another engine, first page or page limit than the journal's would skip keywords with
// pages they never asked for: it is refused before any request, naming the difference.
TEST(CliJournal, AResumeWithOtherSettingsIsRefused) {
  FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 1});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  const std::vector<std::string> args = {"-d", dir.path(), "-w", "0", "-q", "-t", kTemplate, "-p", "1"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = args;
    for (const std::string& entry : engine.connect_to_all()) all.insert(all.end(), {"--connect-to", entry});
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  ASSERT_EQ(run_cli(with({"-e", "360", "--journal", journal, "外星人", "2012"})).exit_status, 0);
  engine.server().clear_requests();
  struct Case {
    std::vector<std::string> options;
    const char* difference;
  };
  const Case cases[] = {
      {{"-e", "360", "-p", "3"}, "外星人 with page limit 1, this run 3"},
      {{"-e", "360", "-p", "0"}, "page limit 1, this run none"},
      {{"-e", "360", "-f", "2"}, "first page 1, this run 2"},
      {{"-e", "baidu"}, "engine 360, this run baidu"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--resume", journal, "外星人", "2012"});
    const test::CliResult result = run_cli(with(options));
    EXPECT_EQ(result.exit_status, 2) << c.difference;
    EXPECT_NE(result.err.find(c.difference), std::string::npos) << result.err;
  }
  EXPECT_EQ(engine.server().request_count(), 0u);
  EXPECT_EQ(journal_lines(journal).size(), 2u);
  const test::CliResult same = run_cli(with({"-e", "360", "--resume", journal, "外星人", "2012", "new"}));
  EXPECT_EQ(same.exit_status, 0) << same.err;
  EXPECT_EQ(searched_keywords(engine), std::set<std::string>{"new"});
}

// Two runs on one journal at once would collect the same keywords twice: the second is refused at once.
TEST(CliJournal, ASecondRunOnAJournalInUseIsRefused) {
  FixtureEngine engine(FixtureOptions{.pages = 50, .entries = 1, .delay = 100ms});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  const std::vector<std::string> args = {"-d",
                                         dir.path(),
                                         "-w",
                                         "0",
                                         "-q",
                                         "-e",
                                         "360",
                                         "-t",
                                         kTemplate,
                                         "--connect-to",
                                         engine.connect_to("www.so.com")};
  std::vector<std::string> first = args;
  first.insert(first.end(), {"--journal", journal, "外星人"});
  CliProcess running(first);
  ASSERT_TRUE(engine.server().wait_for_requests(1, 20s));
  for (const char* option : {"--resume", "--journal"}) {
    std::vector<std::string> second = args;
    second.insert(second.end(), {option, journal, "2012"});
    const test::CliResult refused = run_cli(second);
    EXPECT_EQ(refused.exit_status, 2) << option;
    EXPECT_NE(refused.err.find("another run is using it"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(searched_keywords(engine), std::set<std::string>{"外星人"});
  running.interrupt();
  EXPECT_EQ(running.finish().exit_status, 130);
}

// Runs killed (SIGKILL) at random moments and each taken up by a resume that may be killed again. Some
// kills come at a random time, some (through strace's fault injection) just before a random one of the
// renames that move a finished keyword's file on its way into place, and some just before a random
// write: journal lines, and with one -o file the keywords' lines. Among the keywords are two of one file
// name ("a/b" beside "a_b") and some given twice, so that files take numbered names. In the end every
// place of the list has one whole file, the one its journal line names, and the folder holds nothing
// else; or, with -o, the file holds each place's lines once and nothing else.
void kill_and_resume_until_done(bool one_file) {
  std::vector<std::string> list = {"a/b", "a_b", "外星人", "外星人", "a/b", "a_b"};
  for (const std::string& keyword : keyword_list(18)) list.insert(list.end(), {keyword, "a/b"});
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2, .delay = 15ms});
  TempDir dir, work;
  const std::string journal = work.file("j.jsonl");
  const std::string all = work.file("all.txt");
  std::vector<std::string> args = {"-d",  dir.path(), "-w",      "0",      "-q", "-e",
                                   "360", "-t",       kTemplate, "--jobs", "3"};
  if (one_file) args.insert(args.end(), {"-o", all});
  for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
  const bool strace = test::run_program({"strace", "-qq", "-o", "/dev/null", "true"}).exit_status == 0;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto any = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  constexpr int kKills = 15;
  for (int round = 0;; ++round) {
    ASSERT_LE(round, kKills + 1) << "the first resume without a kill ends the list";
    std::vector<std::string> run = args;
    run.insert(run.end(), {round == 0 ? "--journal" : "--resume", journal});
    run.insert(run.end(), list.begin(), list.end());
    int status;
    if (round < kKills && strace && round % 3 != 2) {
      const std::string calls = round % 3 == 0 && !one_file ? "rename,renameat,renameat2" : "write";
      std::vector<std::string> traced = test::strace_killing_at(calls, any(1, 24));
      traced.push_back(test::cli_program());
      for (const std::string& arg : test::with_table_chosen(run)) traced.push_back(arg);
      const test::ProgramResult result = test::run_program(traced);
      ASSERT_EQ(result.error, "");
      status = result.exit_status;
    } else {
      CliProcess process(run);
      if (round < kKills) {
        std::this_thread::sleep_for(std::chrono::milliseconds(any(0, 200)));
        process.kill_now();
      }
      status = process.finish().exit_status;
    }
    if (status == 0) break;
    ASSERT_EQ(status, 128 + SIGKILL);
  }

  const Result<JournalRecord> read = JournalRecord::read(journal);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;
  std::set<std::string> named;
  std::map<std::string, std::int32_t> places;
  const std::string text = one_file ? test::read_file(all) : std::string();
  std::size_t length = 0;
  for (const std::string& keyword : list) {
    const std::int32_t occurrence = ++places[keyword];
    const JournalEntry* last = record.last(utf8_to_gbk(keyword), "360", occurrence);
    ASSERT_NE(last, nullptr) << keyword << " " << occurrence;
    EXPECT_EQ(last->outcome, "done");
    const std::string lines =
        engine.expected_file(test::kFixture360, utf8_to_gbk(keyword), 1, 0, utf8_to_gbk(kTemplate));
    if (one_file) {
      EXPECT_EQ(last->file, all);
      // Each place's lines together, as often as the keyword is in the list.
      std::size_t found = 0;
      for (std::size_t at = text.find(lines); at != std::string::npos; at = text.find(lines, at + 1)) ++found;
      EXPECT_EQ(found, static_cast<std::size_t>(std::count(list.begin(), list.end(), keyword))) << keyword;
      length += lines.size();
      continue;
    }
    EXPECT_TRUE(named.insert(last->file).second) << last->file << " named twice";
    EXPECT_EQ(test::read_file(last->file), lines) << keyword << " " << occurrence;
  }
  if (one_file) {
    EXPECT_EQ(text.size(), length) << "nothing but the lines of each place once";
  }
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.is_regular_file()) present.insert(entry.path().string());
  EXPECT_EQ(present, named) << "one file for each place of the list, and nothing else";
  EXPECT_EQ(partial_files(dir.path()), 0u);
}

TEST(CliJournal, RandomKillsAndResumesGiveEveryKeywordOnceWhole) { kill_and_resume_until_done(false); }

TEST(CliJournal, RandomKillsAndResumesIntoOneFileGiveEveryKeywordOnce) { kill_and_resume_until_done(true); }

// The README's way to split a long list: GNU parallel hands blocks of lines to several runs, each with a
// journal of its own; merged, the journals name every keyword once, and every keyword has its file.
TEST(CliJournal, ShardsOfAListWithGnuParallel) {
  if (test::run_program({"parallel", "--version"}).exit_status != 0)
    GTEST_SKIP() << "GNU parallel is missing";
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2});
  TempDir dir, work;
  const std::vector<std::string> list = keyword_list(23);
  std::string lines;
  for (const std::string& keyword : list) lines += keyword + "\n";
  ASSERT_TRUE(test::write_file(work.file("keywords.txt"), lines));
  const std::string command =
      "cd " + work.path() + " && timeout 60 parallel --will-cite --pipe -N 5 --jobs 4 " +
      test::cli_program() + " --profiles classic -q -w 0 -e 360 -t \"'#网址#'\" -d " + dir.path() +
      " --connect-to " + engine.connect_to("www.so.com") +
      " --keywords - --journal journal-{#}.jsonl < keywords.txt" + " && cat journal-*.jsonl > merged.jsonl";
  const test::ProgramResult run = test::run_program({"bash", "-c", command});
  ASSERT_EQ(run.exit_status, 0) << run.err << run.error;

  std::map<std::string, int> named;
  for (const nlohmann::json& line : journal_lines(work.file("merged.jsonl"))) {
    ++named[line["keyword"].get<std::string>()];
    EXPECT_EQ(line["outcome"], "done");
  }
  EXPECT_EQ(named.size(), list.size());
  for (const std::string& keyword : list) EXPECT_EQ(named[keyword], 1) << keyword;
  const auto files = files_by_keyword(dir.path());
  EXPECT_EQ(files.size(), list.size());
  for (const std::string& keyword : list)
    EXPECT_EQ(files.at(keyword).at(0),
              engine.expected_file(test::kFixture360, utf8_to_gbk(keyword), 1, 0, "#网址#"_gbk));
}

}  // namespace
}  // namespace vd
