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
#include "tests/cli/cli_process.h"
#include "tests/support/temp_dir.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::TempDir;

TEST(Proxies, UrlsAreCheckedAndTheirPasswordsHidden) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
  };
  const Case cases[] = {
      {"http://127.0.0.2:8080", "http://127.0.0.2:8080"},
      {"  HTTPS://proxy.example:3128/ ", "https://proxy.example:3128"},
      {"socks5://10.0.0.1:1080", "socks5://10.0.0.1:1080"},
      {"socks5h://user:secret@proxy:1080", "socks5h://user:***@proxy:1080"},
      {"http://user@proxy", "http://user@proxy"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"127.0.0.2:8080", nullptr},
      {"ftp://proxy:21", nullptr},
      {"socks4://proxy:1080", nullptr},
      {"http://", nullptr},
      {"http://proxy:0", nullptr},
      {"http://proxy:65536", nullptr},
      {"http://proxy:80x", nullptr},
      {"http://:pw@proxy:80", nullptr},
      {"http://pro xy:80", nullptr},
      {"http://proxy:80/path", nullptr},
      {"http://代理:80", nullptr},
  };
  for (const Case& c : cases) {
    const ProxyParse parsed = parse_proxy(c.text);
    if (c.shown == nullptr) {
      EXPECT_NE(parsed.error, "") << c.text;
      EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(parsed.error, "") << c.text;
      EXPECT_EQ(parsed.proxy.shown, c.shown) << c.text;
    }
  }
}

TEST(Proxies, FilesHoldOnePerLineWithComments) {
  TempDir dir;
  const std::string good = dir.file("good.txt");
  ASSERT_TRUE(test::write_file(
      good, "# office\r\nhttp://127.0.0.2:8080\r\n\n   \n  socks5h://u:p@127.0.0.3:1080 # home\n"));
  const ProxyList read = read_proxies_file(good);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.proxies.size(), 2u);
  EXPECT_EQ(read.proxies[0].url, "http://127.0.0.2:8080");
  EXPECT_EQ(read.proxies[1].url, "socks5h://u:p@127.0.0.3:1080");

  const std::string bad = dir.file("bad.txt");
  ASSERT_TRUE(test::write_file(bad, "http://127.0.0.2:8080\n127.0.0.3:8080\n"));
  EXPECT_NE(read_proxies_file(bad).error.find("line 2"), std::string::npos);
  const std::string empty = dir.file("empty.txt");
  ASSERT_TRUE(test::write_file(empty, "# none yet\n"));
  EXPECT_NE(read_proxies_file(empty).error.find("no proxy"), std::string::npos);
  EXPECT_NE(read_proxies_file(dir.path()).error.find("cannot read"), std::string::npos);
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

TEST(ProxyPool, ThreeVerificationPagesInARowRestAProxy) {
  const LaneClock::time_point now{};
  ProxyPool pool({{"http://a:1", "http://a:1"}, {"http://b:1", "http://b:1"}},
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

TEST(Journal, LinesGoOutWholeAndTheLastOneOfAKeywordCounts) {
  TempDir dir;
  const std::string path = dir.file("j.jsonl");
  std::string error;
  Journal journal = Journal::open(path, &error);
  ASSERT_TRUE(journal.is_open()) << error;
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

  const JournalRecord record = JournalRecord::read(path, &error);
  ASSERT_EQ(error, "");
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
      {"a cut line that is not the last", line.substr(0, 30) + "\n" + line + "\n", "line 1 "},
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
    std::string error;
    const JournalRecord record = JournalRecord::read(path, &error);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  JournalRecord::read(dir.file("missing.jsonl"), &error);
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
  std::string error;
  const JournalRecord record = JournalRecord::read(journal, &error);
  ASSERT_EQ(error, "");

  KeywordFiles(out + "/", journal).take_up(journal, record);
  EXPECT_EQ(test::read_file(out + "/a_1.htm"), "whole\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(partial));
  EXPECT_FALSE(std::filesystem::exists(out + "/b_1.htm"));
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
    const EnvironmentProxies proxies = EnvironmentProxies::read([&](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(proxies.error(), "") << c.url;
    EXPECT_EQ(proxies.proxy_for(c.url), c.proxy) << c.url << " " << c.variables.begin()->first;
  }
  EXPECT_TRUE(EnvironmentProxies::read([](const char*) -> const char* { return nullptr; }).empty());
  const EnvironmentProxies bad = EnvironmentProxies::read([](const char* name) -> const char* {
    return name == std::string("https_proxy") ? "ftp://p:21" : nullptr;
  });
  EXPECT_EQ(bad.error().rfind("bad https_proxy 'ftp://p:21' (", 0), 0u) << bad.error();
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
  const CliParse parsed = parse_cli_options({"verodero-cli", "-j", "8", "--proxy", "socks5h://u:p@h:1",
                                             "--retries", "0", "--backoff", ".25", "--journal=j", "k"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.jobs, 8);
  EXPECT_EQ(parsed.options.proxy_urls, std::vector<std::string>{"socks5h://u:p@h:1"});
  EXPECT_EQ(parsed.options.retries, 0);
  EXPECT_EQ(parsed.options.backoff_seconds, 0.25);
  EXPECT_EQ(parsed.options.journal_file, "j");
  const std::string help = test::run_cli({"--help"}).out;
  for (const char* option : {"--jobs N", "--proxy URL", "--proxies FILE", "--retries N", "--backoff SECONDS",
                             "--journal FILE", "--resume FILE"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vd
