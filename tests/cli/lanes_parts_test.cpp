// The parts of a run of many keywords: proxy URLs and files, retry waits and proxy rests, journals and
// the partial files a resumed run takes up; and the command line's refusal of bad values.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "collect/run/journal.h"
#include "collect/run/keyword_files.h"
#include "collect/run/proxies.h"
#include "collect/run/proxy_pool.h"
#include "system/disk_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::PlantedFile;
using test::TempDir;

TEST(Proxies, UrlsAreCheckedAndTheirPasswordsHidden) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
    const char* address = "";
    const char* user = nullptr;      // nullptr: none
    const char* password = nullptr;  // nullptr: none
  };
  const Case cases[] = {
      {"http://127.0.0.2:8080", "http://127.0.0.2:8080", "http://127.0.0.2:8080"},
      {"  HTTPS://proxy.example:3128/ ", "https://proxy.example:3128", "https://proxy.example:3128"},
      {"socks5://10.0.0.1:1080", "socks5://10.0.0.1:1080", "socks5://10.0.0.1:1080"},
      {"socks5h://user:secret@proxy:1080", "socks5h://user:***@proxy:1080", "socks5h://proxy:1080", "user",
       "secret"},
      {"http://user@proxy", "http://user@proxy", "http://proxy", "user"},
      {"http://[::1]:8080", "http://[::1]:8080", "http://[::1]:8080"},
      // Escapes are read as curl reads them, and the password is handed over decoded.
      {"http://u%40x:p%23q%2Fr%40s%3At@127.0.0.2:8080", "http://u@x:***@127.0.0.2:8080",
       "http://127.0.0.2:8080", "u@x", "p#q/r@s:t"},
      // What follows the first "/" is a path, whatever "@" it holds: refused, never taken for the host.
      {"http://user:x@127.0.0.2:8080/@127.0.0.1:9000", nullptr},
      {"http://u:p#w@127.0.0.2:8080", nullptr},
      {"http://u:p/w@127.0.0.2:8080", nullptr},
      {"http://u:p@w@127.0.0.2:8080", nullptr},
      {"http://proxy:80/path", nullptr},
      {"http://proxy:80/?q=1", nullptr},
      {"http://proxy:80/#top", nullptr},
      {"http://u:%00@proxy:80", nullptr},
      {"127.0.0.2:8080", nullptr},
      {"ftp://proxy:21", nullptr},
      {"socks4://proxy:1080", nullptr},
      {"http://", nullptr},
      {"http://proxy:0", nullptr},
      {"http://proxy:65536", nullptr},
      {"http://proxy:80x", nullptr},
      {"http://:pw@proxy:80", nullptr},
      {"http://pro xy:80", nullptr},
      {"http://代理:80", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Proxy> parsed = parse_proxy(c.text);
    if (c.shown == nullptr) {
      EXPECT_EQ(parsed.code(), ErrorCode::invalid);
      EXPECT_NE(parsed.message(), "");
      EXPECT_EQ(parsed.message().find('\n'), std::string::npos);
      continue;
    }
    ASSERT_EQ(parsed.message(), "");
    EXPECT_EQ(parsed->shown, c.shown);
    const ProxyRoute& route = parsed->route;
    EXPECT_EQ(route.address, c.address);
    EXPECT_EQ(route.has_user, c.user != nullptr);
    EXPECT_EQ(route.user, c.user != nullptr ? c.user : "");
    EXPECT_EQ(route.has_password, c.password != nullptr);
    EXPECT_EQ(route.password, c.password != nullptr ? c.password : "");
  }
}

TEST(Proxies, FilesHoldOnePerLineWithComments) {
  TempDir dir;
  const std::string good = dir.file("good.txt");
  ASSERT_TRUE(test::write_file(
      good, "# office\r\nhttp://127.0.0.2:8080\r\n\n   \n  socks5h://u:p@127.0.0.3:1080 # home\n"));
  const Result<std::vector<Proxy>> read = read_proxies_file(good);
  ASSERT_EQ(read.message(), "");
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].route.address, "http://127.0.0.2:8080");
  EXPECT_EQ((*read)[1].route.address, "socks5h://127.0.0.3:1080");
  EXPECT_EQ((*read)[1].route.user + ":" + (*read)[1].route.password, "u:p");

  const std::string bad = dir.file("bad.txt");
  ASSERT_TRUE(test::write_file(bad, "http://127.0.0.2:8080\n127.0.0.3:8080\n"));
  EXPECT_NE(read_proxies_file(bad).message().find("line 2"), std::string::npos);
  const std::string empty = dir.file("empty.txt");
  ASSERT_TRUE(test::write_file(empty, "# none yet\n"));
  EXPECT_NE(read_proxies_file(empty).message().find("no proxy"), std::string::npos);
  EXPECT_NE(read_proxies_file(dir.path()).message().find("cannot read"), std::string::npos);
  EXPECT_EQ(read_proxies_file(dir.file("missing.txt")).code(), ErrorCode::not_found);
}

TEST(RetryWait, DoublesFromTheBackoffWithUpToATenthMore) {
  const RetryPolicy policy{.retries = 3, .backoff = 1000ms};
  EXPECT_EQ(retry_wait(policy, 1, 0), 1000ms);
  EXPECT_EQ(retry_wait(policy, 2, 0), 2000ms);
  EXPECT_EQ(retry_wait(policy, 3, 0.1), 4400ms);
  EXPECT_EQ(retry_wait(policy, 1, 5), 1100ms) << "jitter is kept to a tenth";
  for (int i = 0; i < 100; ++i) {
    const double jitter = draw_jitter();
    EXPECT_GE(jitter, 0);
    EXPECT_LT(jitter, 0.1);
  }
}

TEST(BlockRest, DoublesFromTheFirstTryUpToTheLongestWithinTheWait) {
  const BlockRules rules{.wait = 120min, .first_try = 5min, .longest_try = 60min};
  std::vector<std::chrono::milliseconds> rests;
  std::chrono::milliseconds waited{0};
  for (int tries = 0; const auto rest = block_rest(rules, tries, waited); ++tries) {
    rests.push_back(*rest);
    waited += *rest;
  }
  EXPECT_EQ(rests, (std::vector<std::chrono::milliseconds>{5min, 10min, 20min, 40min, 45min}))
      << "the last rest is what is left of the wait";
  EXPECT_EQ(block_rest(BlockRules{}, 0, 0ms), std::nullopt) << "no wait: stop at once";
  EXPECT_EQ(block_rest({.wait = 600min}, 7, 0ms), 60min) << "an hour at most";
}

TEST(ProxyPool, ThreeVerificationPagesInARowRestAProxy) {
  const LaneClock::time_point now{};
  ProxyPool pool({*parse_proxy("http://a:1"), *parse_proxy("http://b:1")},
                 RetryPolicy{.backoff = 100ms, .rest_proxies = true});
  EXPECT_FALSE(pool.record(0, PageOutcome::verification, now));
  EXPECT_FALSE(pool.record(0, PageOutcome::verification, now));
  EXPECT_FALSE(pool.record(0, PageOutcome::results, now)) << "a page with results breaks the row";
  EXPECT_FALSE(pool.record(0, PageOutcome::verification, now));
  EXPECT_FALSE(pool.record(0, PageOutcome::verification, now));
  EXPECT_TRUE(pool.record(0, PageOutcome::verification, now));
  EXPECT_EQ(pool.usable(0, now), 1u) << "the next one carries on";
  EXPECT_EQ(pool.usable(0, now + 999ms), 1u);
  EXPECT_EQ(pool.usable(0, now + 1000ms), 0u) << "back after ten back-offs";
  pool.record(1, PageOutcome::verification, now);
  pool.record(1, PageOutcome::verification, now);
  EXPECT_TRUE(pool.record(1, PageOutcome::verification, now));
  EXPECT_EQ(pool.usable(0, now), std::nullopt) << "every proxy rests";
  EXPECT_EQ(pool.first_return(), now + 1000ms);

  ProxyPool direct({}, RetryPolicy{.backoff = 100ms, .rest_proxies = false});
  EXPECT_EQ(direct.size(), 1u);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(direct.record(0, PageOutcome::verification, now));
  EXPECT_EQ(direct.usable(0, now), 0u) << "without rests nothing rests";
}

// No way is left when every way's last pages were verification pages; a rest does not clear the count,
// a page of any other kind does.
TEST(ProxyPool, AllBlockedWhenEveryWaysLastPagesWereVerificationPages) {
  const LaneClock::time_point now{};
  ProxyPool pool({*parse_proxy("http://a:1"), *parse_proxy("http://b:1")},
                 RetryPolicy{.backoff = 100ms, .rest_proxies = true});
  for (int i = 0; i < 3; ++i) pool.record(0, PageOutcome::verification, now);
  EXPECT_TRUE(pool.resting(0, now));
  EXPECT_FALSE(pool.all_blocked(3)) << "the second proxy is left";
  pool.record(1, PageOutcome::verification, now);
  pool.record(1, PageOutcome::failed, now);
  pool.record(1, PageOutcome::verification, now);
  pool.record(1, PageOutcome::verification, now);
  EXPECT_FALSE(pool.all_blocked(3)) << "a failed page breaks the row";
  pool.record(1, PageOutcome::verification, now);
  EXPECT_TRUE(pool.all_blocked(3));
  EXPECT_FALSE(pool.all_blocked(0)) << "0 never stops";
  pool.record(0, PageOutcome::results, now + 1000ms);
  EXPECT_FALSE(pool.all_blocked(3));
}

TEST(Journal, LinesGoOutWholeAndTheLastOneOfAKeywordCounts) {
  TempDir dir;
  const std::string path = dir.file("j.jsonl");
  Result<Journal> opened = Journal::open(path);
  ASSERT_TRUE(opened->is_open()) << opened.message();
  Journal& journal = *opened;
  JournalEntry entry{
      "外星人"_gbk, "baidu", 1, 3, 20, "failed", "/out/外星人_1.htm", "2024-05-14T09:05:07+08:00"};
  ASSERT_TRUE(journal.append(entry));
  entry.outcome = "done";
  ASSERT_TRUE(journal.append(entry));
  entry.engine = "360";
  entry.outcome = "stopped";
  ASSERT_TRUE(journal.append(entry));
  EXPECT_EQ(test::read_file(path).find(journal_line(entry)),
            test::read_file(path).size() - journal_line(entry).size());

  const Result<JournalRecord> read = JournalRecord::read(path);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;
  EXPECT_TRUE(record.done("外星人"_gbk, "baidu"));
  EXPECT_FALSE(record.done("外星人"_gbk, "360")) << "each engine apart";
  ASSERT_NE(record.last("外星人"_gbk, "baidu"), nullptr);
  EXPECT_EQ(record.last("外星人"_gbk, "baidu")->file, "/out/外星人_1.htm");
  EXPECT_EQ(record.last("外星人"_gbk, "baidu")->last_page, 3);
  EXPECT_EQ(record.last("other", "baidu"), nullptr);
}

TEST(Journal, ReadingRefusesWhatIsNoJournal) {
  TempDir dir;
  const std::string line =
      R"({"keyword":"k","engine":"baidu","first_page":1,"last_page":1,"lines":0,"outcome":"done","file":"/f","time":""})";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // a part of the reason; empty: read
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"whole lines", line + "\n" + line + "\r\n\n", ""},
      {"a last line cut short", line + "\n" + line.substr(0, 30), ""},
      {"plain text", "keyword,outcome\nk,done\n", "line 1 "},
      {"plain text without a line end", "hello", "line 1 "},
      {"a cut line that is not the last", line.substr(0, 30) + "\n" + line + "\n", ""},
      {"a whole line written onto a cut one", line.substr(0, 30) + line + "\n", ""},
      {"a cut line with no whole line after it", line.substr(0, 30) + line.substr(0, 20) + "\n", ""},
      {"JSON of another kind", line + "\n[1,2,3]\n", "line 2 "},
      {"a key missing", line + "\n" + R"({"keyword":"k","engine":"baidu","file":"/f"})" + "\n", "line 2 "},
      {"a key of another type",
       R"({"keyword":1,"engine":"baidu","outcome":"done","file":"/f"})"
       "\n",
       "line 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("j.jsonl");
    ASSERT_TRUE(test::write_file(path, c.text));
    const std::string error = JournalRecord::read(path).message();
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  const std::string error = JournalRecord::read(dir.file("missing.jsonl")).message();
  EXPECT_NE(error.find("cannot read journal"), std::string::npos);
}

// A resumed run finishes the rename that a kill cut off between a keyword's journal line and its file,
// and removes the partial files of keywords that were in progress.
TEST(KeywordFiles, TakingUpFinishesCutRenamesAndRemovesTheRest) {
  TempDir dir;
  const std::string journal = dir.file("j.jsonl");
  ASSERT_TRUE(test::write_file(journal, ""));
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  const std::string partial = KeywordFiles::partial_folder(out + "/", journal);
  std::filesystem::create_directory(partial);
  ASSERT_TRUE(test::write_file(partial + "a_1.htm", "whole\r\n"));
  ASSERT_TRUE(test::write_file(partial + "b_1.htm", "half"));
  ASSERT_TRUE(test::write_file(journal, journal_line({"a", "baidu", 1, 1, 1, "done", out + "/a_1.htm", ""})));
  const Result<JournalRecord> read = JournalRecord::read(journal);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;

  KeywordFiles(out + "/", journal).take_up(journal, record);
  EXPECT_EQ(test::read_file(out + "/a_1.htm"), "whole\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(partial));
  EXPECT_FALSE(std::filesystem::exists(out + "/b_1.htm"));
}

// A journal is opened only as a regular file, never through a link or at a pipe (which would block for
// ever), and by one run at a time.
TEST(Journal, OpensOnlyARegularFileThatNoOtherRunHolds) {
  TempDir dir;
  const PlantedFile target(dir.file("precious.txt"), "do not touch");
  ASSERT_TRUE(target.planted());
  ASSERT_TRUE(test::plant_symlink(target.path(), dir.file("link.jsonl")));
  ASSERT_TRUE(test::plant_fifo(dir.file("pipe.jsonl")));
  std::filesystem::create_directory(dir.file("folder.jsonl"));
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"link.jsonl", "a link"}, Case{"pipe.jsonl", "not a regular file"},
                        Case{"folder.jsonl", "a folder"}}) {
    SCOPED_TRACE(c.name);
    for (const bool for_append : {true, false}) {
      const Result<Journal> opened = Journal::open(dir.file(c.name), for_append);
      EXPECT_FALSE(opened->is_open());
      EXPECT_NE(opened.message().find(c.reason), std::string::npos) << opened.message();
    }
    const std::string error = JournalRecord::read(dir.file(c.name)).message();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_TRUE(target.untouched());

  const std::string path = dir.file("j.jsonl");
  {
    const Result<Journal> opened = Journal::open(path);
    ASSERT_TRUE(opened->is_open()) << opened.message();
    const Journal& first = *opened;
    EXPECT_TRUE(first.is_file(path));
    EXPECT_FALSE(first.is_file(target.path()));
    for (const bool for_append : {true, false}) {
      const Result<Journal> second = Journal::open(path, for_append);
      EXPECT_FALSE(second->is_open());
      EXPECT_NE(second.message().find("another run is using it"), std::string::npos) << second.message();
    }
  }
  EXPECT_TRUE(Journal::open(path)->is_open()) << "the lock goes with the journal";
}

// A journal whose last line was cut short (a full disk, a kill in the middle of a write) goes on on a
// line of its own, and both it and a journal whose next line went onto the fragment are read.
TEST(Journal, ALineCutShortIsEndedAndReadPast) {
  TempDir dir;
  const std::string path = dir.file("j.jsonl");
  JournalEntry a{"a", "baidu", 1, 2, 20, "done", "/out/a.htm", "t"};
  JournalEntry b{"b", "baidu", 1, 1, 0, "stopped", "/out/b.htm", "t"};
  const std::string cut = journal_line(b).substr(0, 25);
  ASSERT_TRUE(test::write_file(path, journal_line(a) + cut));
  {
    Result<Journal> opened = Journal::open(path);
    ASSERT_TRUE(opened->is_open()) << opened.message();
    Journal& journal = *opened;
    b.outcome = "done";
    ASSERT_TRUE(journal.append(b));
  }
  EXPECT_EQ(test::read_file(path), journal_line(a) + cut + "\n" + journal_line(b));
  for (const std::string& text : {test::read_file(path), journal_line(a) + cut + journal_line(b)}) {
    ASSERT_TRUE(test::write_file(path, text));
    const Result<JournalRecord> read = JournalRecord::read(path);
    EXPECT_EQ(read.message(), "");
    const JournalRecord& record = *read;
    EXPECT_TRUE(record.done("a", "baidu"));
    EXPECT_TRUE(record.done("b", "baidu"));
  }
}

// A keyword given twice is two keywords to the journal; lines of before the occurrence key are the first.
TEST(Journal, EachPlaceOfAKeywordHasItsOwnLines) {
  TempDir dir;
  const std::string path = dir.file("j.jsonl");
  JournalEntry first{"k", "360", 1, 1, 1, "done", "/out/k.htm", "t"};
  JournalEntry second = first;
  second.occurrence = 2;
  second.outcome = "stopped";
  const std::string old_line = R"({"keyword":"old","engine":"360","outcome":"done","file":"/f"})";
  ASSERT_TRUE(test::write_file(path, journal_line(first) + journal_line(second) + old_line + "\n"));
  const Result<JournalRecord> read = JournalRecord::read(path);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;
  EXPECT_TRUE(record.done("k", "360", 1));
  EXPECT_FALSE(record.done("k", "360", 2));
  EXPECT_TRUE(record.done("old", "360", 1));
  EXPECT_EQ(record.last("old", "360")->page_limit, -1);
}

// A resume is refused when a keyword's latest line was collected with other settings: it would skip the
// keyword with pages it never asked for, or give it a file of other pages.
TEST(Journal, SettingsOfAResumeMustBeTheJournals) {
  TempDir dir;
  const std::string path = dir.file("j.jsonl");
  JournalEntry line{"外星人"_gbk, "baidu", 1, 1, 10, "done", "/out/a.htm", "t"};
  line.page_limit = 1;
  JournalEntry older{"old", "360", 3, 3, 0, "failed", "/out/o.htm", "t"};  // no page limit known
  ASSERT_TRUE(test::write_file(path, journal_line(older) + journal_line(line)));
  const Result<JournalRecord> read = JournalRecord::read(path);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;
  struct Case {
    std::vector<std::string> keywords;
    JournalSettings run;
    const char* difference;  // empty: no conflict
  };
  const Case cases[] = {
      {{"外星人"_gbk}, {"baidu", 1, 1}, ""},
      {{"new", "外星人"_gbk}, {"baidu", 1, 3}, "外星人 with page limit 1, this run 3"},
      {{"外星人"_gbk}, {"baidu", 1, 0}, "page limit 1, this run none"},
      {{"外星人"_gbk}, {"baidu", 2, 1}, "first page 1, this run 2"},
      {{"外星人"_gbk}, {"360", 1, 1}, "engine baidu, this run 360"},
      {{"old"}, {"360", 3, 7}, ""},
      {{"old"}, {"360", 1, 7}, "old with first page 3, this run 1"},
      {{"new"}, {"bing", 9, 9}, ""},
  };
  for (const Case& c : cases) {
    const std::string conflict = record.settings_conflict(c.keywords, c.run);
    SCOPED_TRACE(conflict);
    if (std::string_view(c.difference).empty()) {
      EXPECT_EQ(conflict, "");
    } else {
      EXPECT_NE(conflict.find(c.difference), std::string::npos);
    }
  }
}

// A kill at each moment of a keyword's end: before its file's name is settled, after it (before the
// journal line), after the line (before the move into place) and after the move. The keyword whose name
// is taken gets a numbered one; either its journal line names the file it ends in, whole, or it has no
// line and leaves nothing behind. A keyword that had a file of an earlier run replaces it.
TEST(KeywordFiles, AKillAtAnyMomentLeavesTheKeywordFinishedOrOpen) {
  enum Step { started, settled, journaled, finished };
  for (const bool earlier_file : {false, true}) {
    for (const Step kill_after : {started, settled, journaled, finished}) {
      SCOPED_TRACE(std::to_string(earlier_file) + " " + std::to_string(kill_after));
      TempDir dir;
      const std::string journal = dir.file("j.jsonl");
      const std::string out = dir.file("out");
      std::filesystem::create_directory(out);
      JournalEntry previous{"a", "baidu", 1, 1, 0, "failed", out + "/a_earlier.htm", "t"};
      ASSERT_TRUE(test::write_file(journal, earlier_file ? journal_line(previous) : ""));
      ASSERT_TRUE(!earlier_file || test::write_file(previous.file, "old\r\n"));
      std::vector<std::string> left;  // what the output folder holds when the keyword is open
      {
        const KeywordFiles files(out + "/", journal);
        KeywordTarget target = files.start("a", "htm", earlier_file ? &previous : nullptr);
        ASSERT_TRUE(target.opened);
        // The name the keyword would have is taken, by a run of another journal, say.
        if (!earlier_file) {
          ASSERT_TRUE(test::write_file(native_path(target.final_path), "another's"));
        }
        left = test::tree_of(out);
        std::erase_if(left, [](const std::string& name) { return name.find('/') != std::string::npos; });
        ASSERT_TRUE(target.output.write_line("whole"));
        if (kill_after >= settled) {
          JournalEntry entry{"a", "baidu", 1, 1, 1, "done", files.settle_name(target), "t"};
          ASSERT_TRUE(target.settled);
          if (kill_after >= journaled) {
            Journal open = Journal::open(journal).value();
            ASSERT_TRUE(open.append(entry));
          }
          if (kill_after >= finished) {
            ASSERT_TRUE(files.finish(target));
          }
        }
      }  // the kill: the run's files stay as they are

      const Result<JournalRecord> read = JournalRecord::read(journal);
      ASSERT_EQ(read.message(), "");
      const JournalRecord& record = *read;
      KeywordFiles(out + "/", journal).take_up(journal, record);
      const JournalEntry* last = record.last("a", "baidu");
      const std::string partial_folder = KeywordFiles::partial_folder(out + "/", journal);
      EXPECT_TRUE(std::filesystem::is_empty(partial_folder)) << test::tree_of(out).size();
      if (kill_after >= journaled) {
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->outcome, "done");
        EXPECT_EQ(test::read_file(last->file), "whole\r\n");
        EXPECT_EQ(last->file.ends_with("_2.htm"), !earlier_file) << last->file;
        if (earlier_file) {
          EXPECT_EQ(last->file, previous.file);
        }
      } else if (earlier_file) {
        // Open: the earlier line still counts, and its file is replaced again by the next try.
        EXPECT_EQ(last->outcome, "failed");
        EXPECT_EQ(test::read_file(previous.file), kill_after == settled ? "whole\r\n" : "old\r\n");
      } else {
        EXPECT_EQ(last, nullptr);
        EXPECT_EQ(test::tree_of(out), left) << "nothing but the hidden folder and another's file";
      }
    }
  }
}

// Another program takes the settled name between the journal line and the move: the file is not put
// over it but settles on the next free name, for a line of its own.
TEST(KeywordFiles, ANameTakenBeforeTheMoveGivesTheNextOne) {
  TempDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  const KeywordFiles files(out + "/", dir.file("j.jsonl"));
  KeywordTarget target = files.start("a", "htm", nullptr);
  ASSERT_TRUE(target.output.write_line("mine"));
  const std::string first = files.settle_name(target);
  ASSERT_TRUE(test::write_file(first, "another's"));
  EXPECT_FALSE(files.finish(target));
  EXPECT_TRUE(files.name_taken(target));
  const std::string second = files.settle_name(target);
  EXPECT_TRUE(second.ends_with("_2.htm")) << second;
  EXPECT_TRUE(files.finish(target));
  EXPECT_EQ(test::read_file(first), "another's");
  EXPECT_EQ(test::read_file(second), "mine\r\n");
}

// The proxy variables as curl reads them: which variable a URL's scheme takes, in which letter case, and
// the hosts no_proxy sends direct.
TEST(EnvironmentProxies, EachSchemeTakesItsVariableAsCurlDoes) {
  struct Case {
    std::map<std::string, std::string> variables;
    const char* url;
    const char* proxy;  // "": direct
  };
  const Case cases[] = {
      {{{"http_proxy", "127.0.0.2:3128"}}, "http://www.so.com/s?q=x", "http://127.0.0.2:3128"},
      {{{"http_proxy", "http://p:1"}}, "https://www.so.com/", ""},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://www.so.com/", ""},  // never in upper case for http
      {{{"HTTPS_PROXY", "http://p:1"}}, "https://www.so.com/", "http://p:1"},
      {{{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}}, "https://x/", "http://a:1"},
      {{{"all_proxy", "socks5h://s:1080"}}, "http://x/", "socks5h://s:1080"},
      {{{"ALL_PROXY", "socks5h://s:1080"}}, "https://x/", "socks5h://s:1080"},
      {{{"http_proxy", "http://h:1"}, {"all_proxy", "http://a:1"}}, "http://x/", "http://h:1"},
      {{{"http_proxy", "http://h:1"}, {"all_proxy", "http://a:1"}}, "https://x/", "http://a:1"},
      {{{"http_proxy", ""}, {"all_proxy", "http://a:1"}}, "http://x/", "http://a:1"},  // empty: not set
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "so.com"}}, "http://www.so.com/s", ""},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "so.com"}}, "http://www.sogou.com/s", "http://h:1"},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", ""}, {"NO_PROXY", "*"}}, "http://x/", ""},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "x"}, {"NO_PROXY", "*"}}, "http://y/", "http://h:1"},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "127.0.0.0/8"}}, "http://user@127.0.0.1:8080/", ""},
  };
  for (const Case& c : cases) {
    const Result<EnvironmentProxies> proxies = EnvironmentProxies::read([&](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(proxies.message(), "") << c.url;
    EXPECT_EQ(proxies->proxy_for(c.url), c.proxy) << c.url << " " << c.variables.begin()->first;
  }
  EXPECT_TRUE(EnvironmentProxies::read([](const char*) -> const char* { return nullptr; })->empty());
  const Result<EnvironmentProxies> bad = EnvironmentProxies::read([](const char* name) -> const char* {
    return name == std::string("https_proxy") ? "ftp://p:21" : nullptr;
  });
  EXPECT_EQ(bad.code(), ErrorCode::invalid);
  EXPECT_EQ(bad.message().rfind("bad https_proxy 'ftp://p:21' (", 0), 0u) << bad.message();
}

TEST(EnvironmentProxies, NoProxyListsNamesAndNetworks) {
  struct Case {
    const char* list;
    const char* host;
    bool direct;
  };
  const Case cases[] = {
      {"*", "www.baidu.com", true},
      {"baidu.com", "www.baidu.com", true},
      {"baidu.com", "baidu.com", true},
      {".baidu.com", "baidu.com", true},
      {"baidu.com", "notbaidu.com", false},
      {"BAIDU.com", "www.Baidu.COM", true},
      {"baidu.com", "www.baidu.com.", true},
      {"so.com, baidu.com", "www.baidu.com", true},
      {"so.com baidu.com", "www.baidu.com", true},
      {"www.baidu.com", "baidu.com", false},
      {"", "baidu.com", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.0.0.0/8", "11.1.2.3", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"127.0.0.1", "localhost", false},
      {"192.168.1.0/33", "192.168.1.1", false},
      {"::1", "[::1]", true},
      {"[::1]", "::1", true},
      {"fd00::/8", "fd12::1", true},
      {"fd00::/8", "fe80::1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(no_proxy_matches(c.list, c.host), c.direct) << c.list << " " << c.host;
}

struct BadLine {
  std::vector<std::string> args;
  const char* reason;
};

TEST(CliLaneOptions, BadValuesExitWithTwoAndAReason) {
  TempDir dir;
  const std::string not_json = dir.file("notes.txt");
  ASSERT_TRUE(test::write_file(not_json, "keyword one\nkeyword two\n"));
  const std::string bad_proxies = dir.file("proxies.txt");
  ASSERT_TRUE(test::write_file(bad_proxies, "http://127.0.0.2:8080\n127.0.0.3:8080\n"));
  const BadLine cases[] = {
      {{"--jobs", "0", "k"}, "bad --jobs '0' (a whole number from 1 to 64)"},
      {{"-j", "65", "k"}, "bad --jobs '65'"},
      {{"--jobs", "two", "k"}, "bad --jobs 'two'"},
      {{"--proxy", "127.0.0.2:8080", "k"}, "bad --proxy '127.0.0.2:8080' (a URL with its scheme"},
      {{"--proxy", "ftp://127.0.0.2:21", "k"}, "bad --proxy 'ftp://127.0.0.2:21'"},
      {{"--proxies", dir.file("missing.txt"), "k"}, "cannot read proxies file"},
      {{"--proxies", bad_proxies, "k"}, "bad proxy on line 2 of"},
      {{"--retries", "-1", "k"}, "bad --retries '-1'"},
      {{"--retries", "101", "k"}, "bad --retries '101'"},
      {{"--backoff", "soon", "k"}, "bad --backoff 'soon'"},
      {{"--backoff", "3601", "k"}, "bad --backoff '3601'"},
      {{"--resume", not_json, "k"}, "line 1 of journal"},
      {{"--resume", dir.file("missing.jsonl"), "k"}, "cannot read journal"},
      {{"--journal", dir.path(), "k"}, "cannot open journal"},
      {{"--verify-stop", "-1", "k"}, "bad --verify-stop '-1' (a whole number from 0 to 1000"},
      {{"--verify-stop", "three", "k"}, "bad --verify-stop 'three'"},
      {{"--block-wait", "1.5", "k"}, "bad --block-wait '1.5' (a whole number from 0 to 10080)"},
      {{"--block-wait", "10081", "k"}, "bad --block-wait '10081'"},
  };
  for (const BadLine& c : cases) {
    const test::CliResult result = test::run_cli(c.args);
    EXPECT_EQ(result.exit_status, 2) << c.reason << "\n" << result.err;
    const std::string first_line = result.err.substr(0, result.err.find('\n'));
    EXPECT_EQ(first_line.rfind("verodero-cli: ", 0), 0u) << result.err;
    EXPECT_NE(first_line.find(c.reason), std::string::npos) << result.err;
  }
}

TEST(CliLaneOptions, GoodValuesAndHelp) {
  const Result<CliOptions> parsed =
      parse_cli_options({"verodero-cli", "-j", "8", "--proxy", "socks5h://u:p@h:1", "--retries", "0",
                         "--backoff", ".25", "--journal=j", "--verify-stop", "0", "--block-wait=120", "k"});
  ASSERT_EQ(parsed.message(), "");
  EXPECT_EQ(parsed->jobs, 8);
  EXPECT_EQ(parsed->proxy_urls, std::vector<std::string>{"socks5h://u:p@h:1"});
  EXPECT_EQ(parsed->retries, 0);
  EXPECT_EQ(parsed->backoff_seconds, 0.25);
  EXPECT_EQ(parsed->journal_file, "j");
  EXPECT_EQ(parsed->verify_stop, 0);
  EXPECT_EQ(parsed->block_wait_minutes, 120);
  const std::string help = test::run_cli({"--help"}).out;
  for (const char* option : {"--jobs N", "--proxy URL", "--proxies FILE", "--retries N", "--backoff SECONDS",
                             "--journal FILE", "--resume FILE", "--verify-stop N", "--block-wait MINUTES"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vd
