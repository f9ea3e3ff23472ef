// verodero-cli with many keywords: lanes, proxies, retries, proxy rests. The engine limits or blocks
// client addresses; proxies on 127.0.0.2 and up dial it from their own addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::FixtureEngine;
using test::FixtureOptions;
using test::ForwardingProxy;
using test::HttpReply;
using test::HttpRequest;
using test::HttpServer;
using test::RefusingPort;
using test::run_cli;
using test::TempDir;

constexpr const char* kTemplate = "#网址# #标题#";

const std::string& captcha_page() {
  static const std::string page = test::read_file(
      std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/blocked-baidu-2022-verification.html");
  return page;
}

// The contents of the files in a folder by keyword (the name up to its first "_"), hidden ones left out.
std::map<std::string, std::vector<std::string>> files_by_keyword(const std::string& folder) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) continue;
    files[name.substr(0, name.find('_'))].push_back(test::read_file(entry.path().string()));
  }
  return files;
}

std::vector<std::string> keywords(int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) list.push_back("k" + std::to_string(i));
  return list;
}

std::vector<std::string> run_args(const TempDir& dir, const std::vector<std::string>& connect_to) {
  std::vector<std::string> args = {"-d", dir.path(), "-w", "0", "-t", kTemplate};
  for (const std::string& entry : connect_to) args.insert(args.end(), {"--connect-to", entry});
  return args;
}

void append(std::vector<std::string>& args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The searches (result pages, not redirect queries) the engine saw, by client address, in order.
std::vector<HttpRequest> searches(const FixtureEngine& engine) {
  std::vector<HttpRequest> found;
  for (HttpRequest& request : const_cast<FixtureEngine&>(engine).server().requests())
    if (request.path == "/s") found.push_back(std::move(request));
  return found;
}

std::vector<std::string> peers(const std::vector<HttpRequest>& requests) {
  std::vector<std::string> list;
  for (const HttpRequest& request : requests) list.push_back(request.peer);
  return list;
}

TEST(CliLanes, FourLanesWriteWhatOneLaneWrites) {
  FixtureEngine engine(FixtureOptions{.pages = 3, .entries = 2, .delay = 5ms});
  std::vector<std::string> list = keywords(11);
  list.push_back("外星人");
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    append(args, {"-q", "-e", "baidu", "--jobs", jobs});
    append(args, list);
    const test::CliResult result = run_cli(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("已采集完成！总采集数量 72 耗时 ", 0), 0u) << result.err;
    const auto files = files_by_keyword(dir.path());
    EXPECT_EQ(files.size(), list.size());
    for (const std::string& keyword : list) {
      const auto found = files.find(keyword);
      ASSERT_NE(found, files.end()) << keyword;
      ASSERT_EQ(found->second.size(), 1u) << keyword;
      EXPECT_EQ(found->second[0],
                engine.expected_file(test::kFixtureBaidu, utf8_to_gbk(keyword), 1, 0, utf8_to_gbk(kTemplate)))
          << keyword;
    }
  }
}

// Four keywords at once that end in the opposite order: the final message still names them in the order
// they were given.
TEST(CliLanes, TheReportListsKeywordsInTheirOrder) {
  HttpServer engine;
  std::atomic<int> together{0};
  engine.otherwise([&](const HttpRequest& request) {
    if (engine.wait_for_requests(4, 5s)) ++together;
    const int n = std::atoi(test::percent_decode(test::query_value(request.target, "q")).substr(1).c_str());
    HttpReply reply = HttpReply::page(n % 2 == 1 ? "" : "<html>"_gbk + "访问异常"_gbk + "</html>");
    reply.delay = std::chrono::milliseconds(100 * (4 - n));
    return reply;
  });
  TempDir dir;
  std::vector<std::string> args = run_args(dir, {"www.so.com:80:" + engine.authority()});
  append(args, {"-q", "-e", "360", "--jobs", "4", "--retries", "0", "k1", "k2", "k3", "k4"});
  const test::CliResult result = run_cli(args);
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_EQ(together, 4) << "the four searches were under way at once";
  EXPECT_TRUE(holds(result.err, "\n以下关键词被搜索引擎要求验证：k2，k4\n")) << result.err;
  EXPECT_TRUE(holds(result.err, "\n以下关键词的网页无法访问：k1，k3\n")) << result.err;
}

struct RetryCase {
  const char* name;
  std::vector<std::string> proxies;  // "blocked", "open" (proxies the test starts) or "refusing"
  std::vector<std::string> options;
  int exit_status;
  const char* report_line;                // a line the final message must hold; empty: none
  std::vector<std::string> search_peers;  // the clients of the engine's searches, in order
};

// A page that came as a verification page or failed is asked for again, through the next proxy; only
// what its last try brings is written and reported.
TEST(CliLanes, RetriesGoThroughTheNextProxy) {
  const RetryCase cases[] = {
      {"verification, then results through the next proxy",
       {"blocked", "open"},
       {},
       0,
       "",
       {"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3"}},
      {"verification through every proxy, retries used up",
       {"blocked", "blocked"},
       {"--retries", "1"},
       3,
       "以下关键词被搜索引擎要求验证：外星人",
       {"127.0.0.2", "127.0.0.3"}},
      {"a proxy that refuses, then results", {"refusing", "open"}, {}, 0, "", {"127.0.0.2", "127.0.0.2"}},
      {"a proxy that refuses, retries used up",
       {"refusing"},
       {"--retries", "1"},
       3,
       "以下关键词的网页无法访问：外星人",
       {}},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Started proxies take 127.0.0.2, 127.0.0.3, ... in their order; the engine turns the blocked away.
    std::vector<std::string> addresses, blocked;
    for (const std::string& kind : c.proxies) {
      if (kind == "refusing") continue;
      addresses.push_back("127.0.0." + std::to_string(2 + addresses.size()));
      if (kind == "blocked") blocked.push_back(addresses.back());
    }
    FixtureEngine engine(
        FixtureOptions{.pages = 2, .entries = 2, .blocked_clients = blocked, .captcha_page = captcha_page()});
    RefusingPort refusing;
    std::vector<std::unique_ptr<ForwardingProxy>> proxies;
    TempDir dir;
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    for (const std::string& kind : c.proxies) {
      if (kind == "refusing") {
        append(args, {"--proxy", refusing.url()});
        continue;
      }
      proxies.push_back(std::make_unique<ForwardingProxy>(test::ForwardingProxyOptions{
          .address = addresses[proxies.size()], .upstream = engine.server().authority()}));
      append(args, {"--proxy", proxies.back()->url()});
    }
    append(args, c.options);
    append(args, {"-e", "baidu", "-p", "2", "--backoff", "0.05", "外星人"});
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    EXPECT_EQ(peers(searches(engine)), c.search_peers);
    const auto files = files_by_keyword(dir.path());
    ASSERT_EQ(files.count("外星人"), 1u);
    const std::string expected = c.exit_status == 0 ? engine.expected_file(test::kFixtureBaidu, "外星人"_gbk,
                                                                           1, 0, utf8_to_gbk(kTemplate))
                                                    : "";
    EXPECT_EQ(files.at("外星人").at(0), expected);
    if (*c.report_line != '\0') {
      EXPECT_TRUE(holds(result.err, std::string("\n") + c.report_line + "\n")) << result.err;
    } else {
      const std::string report = result.err.substr(result.err.find("已采集完成！"));
      EXPECT_EQ(report.find('\n'), report.size() - 1) << "no trouble line: " << result.err;
    }
    // Every redirect query went through the proxy of the page's last try.
    for (const HttpRequest& request : engine.server().requests()) {
      if (request.path == "/link") {
        EXPECT_EQ(request.peer, c.search_peers.back());
      }
    }
  }
}

// Three verification pages in a row rest a proxy for ten back-offs; the other proxy carries the pages
// meanwhile, and the rested one is used again afterwards.
TEST(CliLanes, AProxyRestsAfterThreeVerificationPagesInARow) {
  FixtureEngine engine(FixtureOptions{.pages = 1,
                                      .entries = 1,
                                      .delay = 30ms,
                                      .blocked_clients = {"127.0.0.2"},
                                      .captcha_page = captcha_page()});
  ForwardingProxy blocked({.address = "127.0.0.2", .upstream = engine.server().authority()});
  ForwardingProxy open({.address = "127.0.0.3", .upstream = engine.server().authority()});
  TempDir dir;
  std::vector<std::string> args = run_args(dir, engine.connect_to_all());
  // -v: the rest is told in a status text.
  append(args, {"-v", "-e", "baidu", "-p", "1", "--backoff", "0.05", "--proxy", blocked.url(), "--proxy",
                open.url()});
  const std::vector<std::string> list = keywords(16);
  append(args, list);
  const test::CliResult result = run_cli(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(holds(result.err, "代理连续三次被要求验证，暂停使用 0.5 秒：" + blocked.url() + "\n"))
      << result.err;
  const auto files = files_by_keyword(dir.path());
  for (const std::string& keyword : list)
    EXPECT_EQ(files.at(keyword).at(0),
              engine.expected_file(test::kFixtureBaidu, keyword, 1, 1, utf8_to_gbk(kTemplate)));

  const std::vector<HttpRequest> all = searches(engine);
  std::vector<std::size_t> through_blocked;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].peer == "127.0.0.2") through_blocked.push_back(i);
  ASSERT_GE(through_blocked.size(), 4u) << "the proxy came back after its rest";
  const HttpRequest& third = all[through_blocked[2]];
  const HttpRequest& fourth = all[through_blocked[3]];
  EXPECT_GE(fourth.arrived - third.arrived, 500ms);
  // Each of the first three was retried through the open proxy; during the rest, keywords went on
  // through it alone.
  EXPECT_GE(through_blocked[3] - through_blocked[2], 3u);
}

struct BlockedCase {
  const char* name;
  int blocked_proxies;  // 0: the run asks directly
  std::vector<std::string> options;
  std::size_t searches;
  const char* last_line;  // of the report; nullptr: none of a blocked run
};

// An engine that turns every search away: after the given count of verification pages in a row, with no
// proxy left to turn to, the run stops asking. The keywords not begun get no file and no journal line and
// are named; the run exits 3.
TEST(CliLanes, AnEngineThatKeepsAskingForVerificationIsLeftAlone) {
  const BlockedCase cases[] = {
      {"directly, three in a row", 0, {}, 3, "以下 5 个关键词因搜索引擎要求验证未采集：k4，k5，k6，k7，k8"},
      {"--verify-stop 2",
       0,
       {"--verify-stop", "2"},
       2,
       "以下 6 个关键词因搜索引擎要求验证未采集：k3，k4，k5，k6，k7，k8"},
      {"--verify-stop 0 never stops", 0, {"--verify-stop", "0"}, 8, nullptr},
      {"two proxies, each rested in turn",
       2,
       {"--retries", "0"},
       6,
       "以下 2 个关键词因搜索引擎要求验证未采集：k7，k8"},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> blocked = {"127.0.0.1"};
    for (int i = 0; i < c.blocked_proxies; ++i) blocked.push_back("127.0.0." + std::to_string(2 + i));
    FixtureEngine engine(
        FixtureOptions{.pages = 1, .entries = 1, .blocked_clients = blocked, .captcha_page = captcha_page()});
    std::vector<std::unique_ptr<ForwardingProxy>> proxies;
    TempDir dir;
    const std::string journal = dir.file("j.jsonl");
    const std::string out = dir.file("out");
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    for (int i = 0; i < c.blocked_proxies; ++i) {
      proxies.push_back(std::make_unique<ForwardingProxy>(
          test::ForwardingProxyOptions{.address = blocked[1 + i], .upstream = engine.server().authority()}));
      append(args, {"--proxy", proxies.back()->url(), "--backoff", "1"});
    }
    append(args, c.options);
    append(args, {"-q", "-d", out, "-e", "baidu", "--journal", journal});
    const std::vector<std::string> list = keywords(8);
    append(args, list);
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_EQ(searches(engine).size(), c.searches);
    const std::string journal_text = test::read_file(journal);
    const auto files = files_by_keyword(out);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const bool begun = i < c.searches;
      EXPECT_EQ(files.count(list[i]), begun ? 1u : 0u) << list[i];
      EXPECT_EQ(holds(journal_text, "\"keyword\":\"" + list[i] + "\""), begun) << list[i];
    }
    if (c.last_line != nullptr) {
      EXPECT_TRUE(result.err.ends_with(std::string("\n") + c.last_line + "\n")) << result.err;
    } else {
      EXPECT_FALSE(holds(result.err, "未采集")) << result.err;
    }
  }
}

// A blocked run keeps its pause after every verification page, and what it left is taken up by --resume
// once the engine answers again: every keyword once, whole.
TEST(CliLanes, ABlockedRunIsPacedAndTakenUpByResume) {
  TempDir dir;
  const std::string journal = dir.file("j.jsonl");
  const std::string out = dir.file("out");
  const std::vector<std::string> list = keywords(5);
  {
    FixtureEngine blocked(FixtureOptions{
        .pages = 2, .entries = 2, .blocked_clients = {"127.0.0.1"}, .captcha_page = captcha_page()});
    std::vector<std::string> args = run_args(dir, blocked.connect_to_all());
    append(args, {"-q", "-w", "1", "-d", out, "-e", "baidu", "--journal", journal});
    append(args, list);
    const test::CliResult result = run_cli(args);
    ASSERT_EQ(result.exit_status, 3) << result.err;
    const std::vector<HttpRequest> asked = searches(blocked);
    ASSERT_EQ(asked.size(), 3u);
    for (std::size_t i = 1; i < asked.size(); ++i)
      EXPECT_GE(asked[i].arrived - asked[i - 1].arrived, 1s) << "the pause after a verification page";
  }
  FixtureEngine open(FixtureOptions{.pages = 2, .entries = 2});
  std::vector<std::string> args = run_args(dir, open.connect_to_all());
  append(args, {"-q", "-d", out, "-e", "baidu", "--resume", journal});
  append(args, list);
  const test::CliResult resumed = run_cli(args);
  ASSERT_EQ(resumed.exit_status, 0) << resumed.err;
  const auto files = files_by_keyword(out);
  for (const std::string& keyword : list) {
    ASSERT_EQ(files.count(keyword), 1u) << keyword;
    ASSERT_EQ(files.at(keyword).size(), 1u) << keyword;
    EXPECT_EQ(files.at(keyword)[0],
              open.expected_file(test::kFixtureBaidu, keyword, 1, 0, utf8_to_gbk(kTemplate)));
  }
}

struct ProxyKindCase {
  const char* name;
  const char* scheme;
  const char* user_and_password;  // in the URL given to the command line
  const char* authorization;      // what the proxy was given
  int exit_status;
};

// Every kind of proxy, with and without a user and password, carries the result pages and the redirect
// queries; a proxy that turns the client away is a failed page.
TEST(CliLanes, ProxyKindsAndCredentials) {
  const ProxyKindCase cases[] = {
      {"http with a user and password", "http", "user:pw", "Basic dXNlcjpwdw==", 0},
      {"http with a wrong password", "http", "user:bad", "Basic dXNlcjpiYWQ=", 3},
      {"socks5", "socks5", "", "", 0},
      {"socks5h with a user and password", "socks5h", "user:pw", "user:pw", 0},
  };
  for (const ProxyKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 2});
    std::optional<std::pair<std::string, std::string>> credentials;
    if (*c.user_and_password != '\0') credentials = std::pair<std::string, std::string>{"user", "pw"};
    ForwardingProxy proxy(
        {.address = "127.0.0.2", .upstream = engine.server().authority(), .credentials = credentials});
    TempDir dir;
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    append(args, {"-e", "baidu", "-p", "1", "--backoff", "0.01", "--proxy",
                  proxy.url(c.scheme, c.user_and_password), "外星人"});
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    const std::vector<test::ProxiedRequest> carried = proxy.requests();
    ASSERT_FALSE(carried.empty());
    for (const test::ProxiedRequest& request : carried) {
      EXPECT_EQ(request.authorization, c.authorization);
      // The connect-to table still decides where the proxy dials: no host name to look up.
      EXPECT_TRUE(request.target.starts_with("127.0.0.1:")) << request.target;
    }
    if (c.exit_status != 0) {
      EXPECT_TRUE(holds(result.err, "\n以下关键词的网页无法访问：外星人\n")) << result.err;
      EXPECT_EQ(carried.size(), 3u) << "the page and its two retries";
      EXPECT_EQ(engine.server().request_count(), 0u);
      continue;
    }
    EXPECT_EQ(files_by_keyword(dir.path()).at("外星人").at(0),
              engine.expected_file(test::kFixtureBaidu, "外星人"_gbk, 1, 1, utf8_to_gbk(kTemplate)));
    // The page and its two redirect queries, each through the proxy.
    for (const HttpRequest& request : engine.server().requests()) EXPECT_EQ(request.peer, "127.0.0.2");
    EXPECT_EQ(engine.server().request_count(), 3u);
  }
}

// A user and password with "@", "#", "/" and ":" in them, written as percent-escapes, reach the proxy
// as curl reads them; a URL whose "@" stands in its path is refused before anything is asked.
TEST(CliLanes, ProxyCredentialsWithEscapesAndURLsReadOneWay) {
  for (const char* scheme : {"http", "socks5h"}) {
    SCOPED_TRACE(scheme);
    FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 2});
    ForwardingProxy proxy({.address = "127.0.0.2",
                           .upstream = engine.server().authority(),
                           .credentials = std::pair<std::string, std::string>{"u@x", "p#q/r:s"}});
    TempDir dir;
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    append(args, {"-e", "baidu", "-p", "1", "--proxy", proxy.url(scheme, "u%40x:p%23q%2Fr%3As"), "外星人"});
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    ASSERT_FALSE(proxy.requests().empty());
    if (std::string(scheme) == "socks5h") {
      EXPECT_EQ(proxy.requests()[0].authorization, "u@x:p#q/r:s");
    }
  }
  ForwardingProxy open({.address = "127.0.0.2", .upstream = "127.0.0.1:9"});
  TempDir dir;
  std::vector<std::string> args = run_args(dir, {});
  const std::string confusing = "http://user:x@127.0.0.3:8080/@127.0.0.2:" + std::to_string(open.port());
  append(args, {"--proxy", confusing, "外星人"});
  const test::CliResult refused = run_cli(args);
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_TRUE(holds(refused.err, "path")) << refused.err;
  EXPECT_EQ(open.request_count(), 0u);
}

// The current table asks over https: through an http proxy that is a tunnel (CONNECT), with the
// engine's certificate checked inside it.
TEST(CliLanes, HttpsThroughAProxyTunnel) {
  const test::TestCertificates& certificates = test::shared_test_certificates();
  ASSERT_TRUE(certificates.ok()) << certificates.error;
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2, .tls = certificates.server_files()});
  ForwardingProxy proxy({.address = "127.0.0.2", .upstream = engine.server().authority()});
  TempDir dir;
  const test::CliResult result =
      run_cli({"--profiles", "current", "-d", dir.path(), "-w", "0", "-q", "-t", "#网址#", "-e", "360",
               "--cacert", certificates.ca_certificate, "--connect-to", engine.connect_to("www.so.com"),
               "--proxy", proxy.url(), "外星人"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(files_by_keyword(dir.path()).at("外星人").at(0),
            engine.expected_file(test::kFixture360, "外星人"_gbk, 1, 0, "#网址#"_gbk));
  ASSERT_FALSE(proxy.requests().empty());
  for (const test::ProxiedRequest& request : proxy.requests()) EXPECT_EQ(request.kind, "connect");
  for (const HttpRequest& request : engine.server().requests()) EXPECT_EQ(request.peer, "127.0.0.2");
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// Lanes write through the run's output formats: one destination for every keyword gets each keyword's
// records whole and once, whatever the order in which keywords end.
TEST(CliLanesOutput, OneJsonLinesDestinationForFourLanes) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 3, .delay = 5ms});
  TempDir dir;
  const std::string out = dir.file("all.jsonl");
  std::vector<std::string> args = run_args(dir, engine.connect_to_all());
  append(args, {"-q", "--jobs", "4", "--format", "jsonl", "-o", out, "--"});
  append(args, keywords(8));
  const test::CliResult result = run_cli(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string text = test::read_file(out);
  std::map<std::string, int> records;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    ASSERT_TRUE(line.starts_with("{\"keyword\":\"k") && line.ends_with("}")) << line;
    ++records[line.substr(12, line.find('"', 12) - 12)];
  }
  EXPECT_EQ(start, text.size());
  ASSERT_EQ(records.size(), 8u);
  for (const auto& [keyword, count] : records) EXPECT_EQ(count, 6) << keyword;
  // No keyword files and no folder besides the one file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The same keyword twice, collected at the same time in two lanes, keeps two files: the second takes the
// next free name instead of emptying the first.
TEST(CliLanesOutput, OneKeywordTwiceInTwoLanesKeepsTwoFiles) {
  FixtureEngine engine(FixtureOptions{.pages = 2, .entries = 2, .delay = 20ms});
  TempDir dir;
  std::vector<std::string> args = run_args(dir, engine.connect_to_all());
  append(args, {"-q", "--jobs", "2", "twice", "twice"});
  const test::CliResult result = run_cli(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto files = files_by_keyword(dir.path());
  ASSERT_EQ(files.count("twice"), 1u);
  ASSERT_EQ(files.at("twice").size(), 2u);
  EXPECT_EQ(files.at("twice")[0], files.at("twice")[1]);
  EXPECT_FALSE(files.at("twice")[0].empty());
}

TEST(CliLanesOutput, ResumingIntoAFileOfOtherLinesIsRefused) {
  TempDir dir;
  const std::string journal = dir.file("j.jsonl");
  ASSERT_TRUE(test::write_file(journal, ""));
  const std::string out = dir.file("all.csv");
  ASSERT_TRUE(test::write_file(out, "earlier lines\n"));
  const test::CliResult result = run_cli({"--resume", journal, "-o", out, "k"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_TRUE(holds(result.err, "--resume")) << result.err;
  EXPECT_EQ(test::read_file(out), "earlier lines\n");
}

// Without --proxy or --proxies, the proxy variables of the environment choose the way, as for curl;
// no_proxy sends a host direct, and a proxy on the line wins over them all.
TEST(CliLanes, ProxyVariablesOfTheEnvironment) {
  FixtureEngine engine(FixtureOptions{.pages = 1, .entries = 1});
  ForwardingProxy variable({.address = "127.0.0.2", .upstream = engine.server().authority()});
  ForwardingProxy given({.address = "127.0.0.3", .upstream = engine.server().authority()});
  using Variables = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Variables variables;
    std::vector<std::string> options;
    const char* peer;  // the engine's client
  };
  const Case cases[] = {
      {{{"http_proxy", variable.url()}}, {}, "127.0.0.2"},
      {{{"all_proxy", variable.url()}}, {}, "127.0.0.2"},
      {{{"HTTP_PROXY", variable.url()}}, {}, "127.0.0.1"},
      {{{"http_proxy", variable.url()}, {"no_proxy", "so.com"}}, {}, "127.0.0.1"},
      {{{"http_proxy", variable.url()}}, {"--proxy", given.url()}, "127.0.0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables.front().first + (c.variables.size() > 1 ? " no_proxy" : "") +
                 (c.options.empty() ? "" : " --proxy"));
    engine.server().clear_requests();
    TempDir dir;
    std::vector<std::string> args = run_args(dir, engine.connect_to_all());
    append(args, c.options);
    append(args, {"-q", "-e", "360", "--retries", "0", "外星人"});
    const test::CliResult result = run_cli(args, {}, {.environment = c.variables});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(files_by_keyword(dir.path()).at("外星人").at(0),
              engine.expected_file(test::kFixture360, "外星人"_gbk, 1, 1, utf8_to_gbk(kTemplate)));
    ASSERT_GE(engine.server().request_count(), 1u);
    for (const HttpRequest& request : engine.server().requests()) EXPECT_EQ(request.peer, c.peer);
  }
  const test::CliResult bad = run_cli({"-q", "k"}, {}, {.environment = {{"https_proxy", "ftp://p:21"}}});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_EQ(bad.err.rfind("verodero-cli: bad https_proxy 'ftp://p:21' (", 0), 0u) << bad.err;
}

}  // namespace
}  // namespace vd
