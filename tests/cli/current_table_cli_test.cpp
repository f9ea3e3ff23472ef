// verodero-cli with the current table, as users run it: https requests with a browser's headers to the
// engines' real hosts (dialled on 127.0.0.1 through --connect-to), trusted through --cacert, against
// result pages that the engines really served.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace vd {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::HttpServer;
using test::run_cli;
using test::TempDir;

const std::string kPages = std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/";

std::string page_file(const std::string& name) { return test::read_file(kPages + name); }

// The lines of a file, without their CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An engine on 127.0.0.1 over TLS that answers every search with the page its handler gives, and
// records what it was asked.
class CurrentTableCli : public testing::Test {
 protected:
  CurrentTableCli() : server({.tls = test::shared_test_certificates().server_files()}) {
    EXPECT_TRUE(test::shared_test_certificates().ok()) << test::shared_test_certificates().error;
    server.otherwise([this](const HttpRequest& request) { return answer(request); });
  }

  HttpReply answer(const HttpRequest& request) {
    if (request.path == "/search" || request.path == "/s") return HttpReply::page(page_for(request));
    return HttpReply::not_found();
  }

  // The arguments of a run of the current table into dir, with the engines' https hosts dialled here.
  std::vector<std::string> args(const std::vector<std::string>& more) {
    std::vector<std::string> all = {"--profiles", "current", "-d",     dir.path(), "-w",
                                    "0",          "-t",      "#网址#", "-q"};
    for (const char* host : {"www.baidu.com", "www.bing.com"})
      all.insert(all.end(),
                 {"--connect-to", std::string(host) + ":443:127.0.0.1:" + std::to_string(server.port())});
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  std::vector<std::string> with_ca(std::vector<std::string> more) {
    more.insert(more.begin(), {"--cacert", test::shared_test_certificates().ca_certificate});
    return args(more);
  }

  std::function<std::string(const HttpRequest&)> page_for = [](const HttpRequest&) { return std::string(); };
  TempDir dir;
  HttpServer server;
};

// Bing's real page of 2026: its ten organic results, their /ck/a links decoded, over a request that
// looks like a browser's. The second page repeats the first, which ends the keyword.
TEST_F(CurrentTableCli, BingOverTlsWritesTheRealTargets) {
  const std::string bing = page_file("bing-2026-caffeine-sleep.html");
  page_for = [&](const HttpRequest&) { return bing; };
  const test::CliResult result = run_cli(with_ca({"-e", "bing", "does caffeine affect sleep"}));
  ASSERT_EQ(result.exit_status, 0) << result.err << result.out;
  const std::vector<std::string> files = files_in(dir.path());
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::string> lines = lines_of(test::read_file(files[0]));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "https://www.sleepfoundation.org/nutrition/caffeine-and-sleep");
  EXPECT_EQ(lines.back(), "https://sleep.me/post/caffeine-and-sleep");

  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/search?q=does%20caffeine%20affect%20sleep&first=1");
  EXPECT_EQ(requests[1].target, "/search?q=does%20caffeine%20affect%20sleep&first=11");
  EXPECT_EQ(requests[0].header("Host"), "www.bing.com");
  EXPECT_TRUE(
      requests[0].header("User-Agent").value_or("").starts_with("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
  EXPECT_EQ(requests[0].header("Accept-Language"), "zh-CN,zh;q=0.9");
}

// Baidu's page of 2022 carries the real targets in mu: no redirect query is made.
TEST_F(CurrentTableCli, BaiduTakesTheTargetsThePageCarries) {
  const std::string baidu = page_file("baidu-2022-wodeip.html");
  page_for = [&](const HttpRequest&) { return baidu; };
  const test::CliResult result = run_cli(with_ca({"-e", "baidu", "-p", "1", "我的ip"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> lines = lines_of(test::read_file(files_in(dir.path()).at(0)));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines.front(), "https://ip.900cha.com/");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/s?ie=utf-8&wd=%E6%88%91%E7%9A%84ip&pn=0");
}

// Without the test's CA the certificate is not trusted: the page cannot be had, and the run says so.
TEST_F(CurrentTableCli, AnUntrustedCertificateIsAPageThatCannotBeHad) {
  page_for = [](const HttpRequest&) { return std::string("<html>never read</html>"); };
  const test::CliResult result = run_cli(args({"-e", "bing", "k"}));
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_NE(result.err.find("以下关键词的网页无法访问：k"), std::string::npos) << result.err;
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(CurrentTableCli, BadCertificateFilesAreBadOptions) {
  TempDir config;
  const std::string not_pem = config.file("not.pem");
  ASSERT_TRUE(test::write_file(not_pem, "just text\n"));
  for (const std::string& file : {config.file("missing.pem"), not_pem, config.path()}) {
    const test::CliResult result = run_cli(args({"--cacert", file, "k"}));
    EXPECT_EQ(result.exit_status, 2) << file;
    EXPECT_NE(result.err.find(file), std::string::npos) << result.err;
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// A page of a layout the table does not know, next to a real verification page and a real page without
// results: only the first is a structure the table cannot read.
TEST_F(CurrentTableCli, UnknownLayoutsVerificationAndEmptyResults) {
  const std::map<std::string, std::string> pages = {
      {"new", "<html><body><div id=\"results-2027\"><a href=\"https://x.test/\">x</a></div></body></html>"},
      {"blocked", page_file("blocked-bing-2026-challenge.html")},
      {"nothing",
       "<html><ol id=\"b_results\"><li class=\"b_no\"><h1>There are no results for "
       "nothing</h1></li></ol></html>"},
  };
  page_for = [&](const HttpRequest& request) {
    for (const auto& [keyword, page] : pages)
      if (request.target.find("q=" + keyword + "&") != std::string::npos) return page;
    return std::string();
  };
  const test::CliResult result = run_cli(with_ca({"-e", "bing", "new", "blocked", "nothing"}));
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_NE(result.err.find("以下关键词的网页结构无法识别：new\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("以下关键词被搜索引擎要求验证：blocked\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("nothing"), std::string::npos) << result.err;
}

// A page whose second result holds a million empty elements would cost its reading more than any result
// page (its tree, and the XPath steps over it): the keyword is told as a page not had whole, exit 3, and
// is not done in the journal; none of the page's results is written.
TEST_F(CurrentTableCli, APageOfAMillionEmptyElementsIsNotDone) {
  const std::string results = test::results_with_a_million_empty_elements();
  const std::string page =
      "<html><body><div id=\"content_left\">" + results + "</div><div id=\"page\"></div></body></html>";
  page_for = [&](const HttpRequest&) { return page; };
  TempDir work;
  const std::string journal = work.file("j.jsonl");
  const test::CliResult result = run_cli(with_ca({"-e", "baidu", "--journal", journal, "k"}));
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_NE(result.err.find("以下关键词的网页未能完整读取：k\n"), std::string::npos) << result.err;
  const std::string line = test::read_file(journal);
  EXPECT_NE(line.find("\"outcome\":\"incomplete\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"lines\":0"), std::string::npos) << line;
  for (const std::string& file : files_in(dir.path())) {
    if (std::filesystem::is_regular_file(file)) {
      EXPECT_EQ(test::read_file(file), "") << file;
    }
  }
}

// --keep-pages keeps every page as its bytes arrived, named by keyword and page number.
TEST_F(CurrentTableCli, KeptPagesAreTheBytesThatArrived) {
  const std::string first = page_file("bing-2025-cn-yaan.html");
  const std::string second = std::string("<html>\0second page</html>", 26);
  page_for = [&](const HttpRequest& request) {
    return request.target.find("first=1&") != std::string::npos || request.target.ends_with("first=1")
               ? first
               : second;
  };
  TempDir kept;
  const std::string folder = kept.path() + "/pages/of a run";
  const test::CliResult result = run_cli(with_ca({"-e", "bing", "--keep-pages", folder, "-p", "2", "雅安"}));
  EXPECT_EQ(result.exit_status, 3) << result.err;  // the second page is no layout the table knows
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{folder + "/雅安_1.html", folder + "/雅安_2.html"}));
  EXPECT_EQ(test::read_file(folder + "/雅安_1.html"), first);
  EXPECT_EQ(test::read_file(folder + "/雅安_2.html"), second);

  const test::CliResult empty = run_cli(args({"--keep-pages", "", "k"}));
  EXPECT_EQ(empty.exit_status, 2);
  const std::string file = kept.file("a file");
  ASSERT_TRUE(test::write_file(file, "x"));
  const test::CliResult not_a_folder = run_cli(args({"--keep-pages", file, "k"}));
  EXPECT_EQ(not_a_folder.exit_status, 2);
  EXPECT_NE(not_a_folder.err.find(file), std::string::npos) << not_a_folder.err;
}

// The printed tables read back as themselves: a user's starting point for a profiles file.
TEST(CurrentTablePrint, PrintedTablesAreTheBuiltInOnes) {
  const test::CliResult current = run_cli({"--print-profiles", "current"});
  ASSERT_EQ(current.exit_status, 0);
  EXPECT_NE(current.out.find("[bing]\n"), std::string::npos);
  EXPECT_NE(current.out.find("mode = xpath\n"), std::string::npos);
  const test::CliResult by_default = run_cli({"--profiles", "current", "--print-profiles"});
  EXPECT_EQ(by_default.out, current.out);
  const test::CliResult classic = run_cli({"--profiles", "current", "--print-profiles", "classic"});
  EXPECT_NE(classic.out, current.out);
  EXPECT_NE(classic.out.find("mode = markers\n"), std::string::npos);
}

}  // namespace
}  // namespace vd
