// verodero-cli when an engine blocks, fails or keeps silent, and with profiles files of the user's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/engines/profile_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace vd {
namespace {

using test::FixtureEngine;
using test::FixtureOptions;
using test::HttpReply;
using test::HttpServer;
using test::RefusingPort;
using test::run_cli;
using test::TempDir;

// The arguments of a run into dir with plain lines and no pause; progress stays on (one line per keyword
// as it ends, since standard error is not a terminal).
std::vector<std::string> run_args(const TempDir& dir, const std::vector<std::string>& connect_to) {
  std::vector<std::string> args = {"-d", dir.path(), "-w", "0", "-t", "#网址# #标题#"};
  // Each route becomes its own --connect-to option.
  for (const std::string& entry : connect_to) args.insert(args.end(), {"--connect-to", entry});
  return args;
}

std::string only_file(const std::string& folder) {
  std::vector<std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents.push_back(test::read_file(entry.path().string()));
  }
  // A count other than one is recorded as a failure, yet the first file's contents, or an empty
  // string, are still returned so that the caller's comparison also runs.
  EXPECT_EQ(contents.size(), 1u);
  return contents.empty() ? std::string() : contents[0];
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliTrouble, EveryEngineVerificationPageExitsWithThree) {
  FixtureEngine engine(FixtureOptions{.verification = true});
  std::vector<std::string> routes = engine.connect_to_all();
  // Both route lists are passed, so each host they name reaches the fixture.
  for (const std::string& entry : engine.connect_to_verification()) routes.push_back(entry);
  for (const char* name : {"baidu", "360", "sogou", "google"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::vector<std::string> args = run_args(dir, routes);
    args.insert(args.end(), {"-e", name, "外星人", "2012"});
    const test::CliResult result = run_cli(args);
    // Exit 3: the run finished, but the engine let no keyword through.
    EXPECT_EQ(result.exit_status, 3) << result.err;
    // Standard error must begin with both progress lines, each showing 0 lines and the
    // verification reason.
    EXPECT_EQ(result.err.rfind(
                  "[1/2] 外星人: 0 lines, verification page\n[2/2] 2012: 0 lines, verification page\n", 0),
              0u)
        << result.err;
    // The report's first line stays as it was; the next names both keywords.
    EXPECT_TRUE(holds(result.err, "\n已采集完成！总采集数量 0 耗时 ")) << result.err;
    EXPECT_TRUE(holds(result.err, "\n以下关键词被搜索引擎要求验证：外星人，2012\n")) << result.err;
  }
}

TEST(CliTrouble, RefusedConnectionsAndEmptyBodiesAreReportedAsUnreachable) {
  RefusingPort refusing;
  HttpServer empty;
  // Every request gets a page with an empty body.
  empty.otherwise([](const test::HttpRequest&) { return HttpReply::page(""); });
  // One route goes to a port that refuses connections, the other to a server that answers with an
  // empty page; both must be reported as unreachable.
  const std::vector<std::string> routes[] = {
      {"www.so.com:80:127.0.0.1:" + std::to_string(refusing.port())},
      {"www.so.com:80:" + empty.authority()},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route[0]);
    TempDir dir;
    std::vector<std::string> args = run_args(dir, route);
    args.insert(args.end(), {"-e", "360", "外星人"});
    const test::CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_TRUE(holds(result.err, "[1/1] 外星人: 0 lines, page failed\n")) << result.err;
    EXPECT_TRUE(holds(result.err, "\n以下关键词的网页无法访问：外星人\n")) << result.err;
    EXPECT_EQ(only_file(dir.path()), "") << "the keyword's file is still made, empty";
  }
}

TEST(CliTrouble, SilentServerIsATimeOut) {
  HttpServer silent;
  silent.otherwise([](const test::HttpRequest&) { return HttpReply::silent(); });
  TempDir dir;
  // Sogou's host goes to a server that never answers.
  std::vector<std::string> args = run_args(dir, {"www.sogou.com:80:" + silent.authority()});
  args.insert(args.end(), {"-e", "sogou", "外星人"});
  const test::CliResult result = run_cli(args);  // waits out the page time-out of 10 seconds
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_TRUE(holds(result.err, "[1/1] 外星人: 0 lines, timed out\n")) << result.err;
  EXPECT_TRUE(holds(result.err, "\n以下关键词访问超时：外星人\n")) << result.err;
}

TEST(CliTrouble, LostLinesWinOverTroubledPages) {
  RefusingPort refusing;
  TempDir dir;
  std::vector<std::string> args =
      run_args(dir, {"www.sogou.com:80:127.0.0.1:" + std::to_string(refusing.port())});
  // Sogou refuses the one keyword; the other's file cannot be made (a name too long), so it is not even
  // asked for.
  const std::string long_keyword(300, 'k');
  // 300 'k' characters make a file name too long to create.
  std::vector<std::string> second = args;
  second.insert(second.end(), {"-e", "sogou", long_keyword, "外星人"});
  const test::CliResult both = run_cli(second);
  // Exit 1, not 3: a result that could not be written decides the status over an unreachable page.
  EXPECT_EQ(both.exit_status, 1) << both.err;
  EXPECT_TRUE(holds(both.err, "\n以下关键词的结果未能写入文件：" + long_keyword + "\n")) << both.err;
  EXPECT_TRUE(holds(both.err, "\n以下关键词的网页无法访问：外星人\n")) << both.err;
}

// A Baidu page whose result list ends with <div id="page" >, which only a moved end marker fits.
HttpReply moved_page() {
  // Two results, A and B, come before a marker that has a space ahead of its closing bracket.
  return HttpReply::page(
      "<html><div id=\"content_left\"><h3 class=\"t\"><a href=\"http://a.test/\">A</a></h3>"
      "<h3 class=\"t\"><a href=\"http://b.test/\">B</a></h3></div><div id=\"page\" ><a>2</a></div></html>");
}

TEST(CliProfiles, MovedMarkerFromAProfilesFile) {
  HttpServer server;
  server.otherwise([](const test::HttpRequest&) { return moved_page(); });
  TempDir dir, config;
  const std::string ini = config.file("my engines.ini");
  // The file starts from the classic table and changes only Baidu's block.end.
  ASSERT_TRUE(test::write_file(ini, "base = classic\n[baidu]\nblock.end = <div id=\"page\" >\n"));
  const std::vector<std::string> base = run_args(dir, {"www.baidu.com:80:" + server.authority()});

  // A profiles file that only names the classic table leaves it as it is, and its end markers do not fit:
  // nothing is collected.
  const std::string empty_ini = config.file("empty.ini");
  ASSERT_TRUE(test::write_file(empty_ini, "base = classic\n"));
  std::vector<std::string> builtin = base;
  builtin.insert(builtin.end(), {"-q", "--profiles", empty_ini, "k"});
  // No results still exits with 0 here; only the empty file shows that nothing was collected.
  EXPECT_EQ(run_cli(builtin).exit_status, 0);
  EXPECT_EQ(only_file(dir.path()), "");
  // The folder is emptied and made again so that only_file sees the later run's file alone.
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directory(dir.path());

  std::vector<std::string> missing_args = base;
  missing_args.insert(missing_args.end(), {"-q", "--profiles", "/nonexistent/engines.ini", "k"});
  const test::CliResult missing = run_cli(missing_args);
  // A profiles file that cannot be read exits with 2, the status of a bad line.
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_TRUE(holds(missing.err, "cannot read profiles file /nonexistent/engines.ini")) << missing.err;

  std::vector<std::string> moved = base;
  moved.insert(moved.end(), {"-q", "--profiles", ini, "k"});
  const test::CliResult result = run_cli(moved);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // With -q, standard error must begin with the report.
  EXPECT_EQ(result.err.rfind("已采集完成！", 0), 0u) << "the report alone: " << result.err;
  // One line per result, URL then title as the template orders them, each ended by CR LF.
  EXPECT_EQ(only_file(dir.path()), "http://a.test/ A\r\nhttp://b.test/ B\r\n");
}

TEST(CliProfiles, BrokenLinesAreNamedOnStandardErrorAndTheRestApplies) {
  HttpServer server;
  server.otherwise([](const test::HttpRequest&) { return moved_page(); });
  TempDir dir, config;
  const std::string ini = config.file("engines.ini");
  ASSERT_TRUE(test::write_file(
      ini, "base = classic\n[baidu]\nblock.end = <div id=\"page\" >\nblok.start = x\nno equals here\n"));
  std::vector<std::string> args = run_args(dir, {"www.baidu.com:80:" + server.authority()});
  args.insert(args.end(), {"-q", "--profiles", ini, "k"});
  const test::CliResult result = run_cli(args);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Even with -q: the warnings are not progress. The report follows them.
  const std::string warnings = "verodero-cli: " + ini + ":4: unknown key 'blok.start' (line ignored)\n" +
                               "verodero-cli: " + ini +
                               ":5: broken line, neither [section] nor key = value (line ignored)\n";
  // The warnings come first, in file order, each naming the file and its line.
  EXPECT_EQ(result.err.substr(0, warnings.size()), warnings);
  // The report starts exactly where the warnings end, so nothing stands between them.
  EXPECT_EQ(result.err.find("已采集完成！"), warnings.size()) << result.err;
  EXPECT_EQ(only_file(dir.path()), "http://a.test/ A\r\nhttp://b.test/ B\r\n");
}

TEST(CliProfiles, PrintedProfilesAreTheBuiltInTableInTheFilesForm) {
  // --print-profiles is given with no table name.
  const test::CliResult result = run_cli({"--print-profiles"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(holds(result.out, "[baidu]\n") && holds(result.out, "verify.body = 百度安全验证\n"))
      << result.out;
  // Parsing the printed text back must give no warnings and exactly engine_profiles, so printing
  // and parsing agree.
  const ProfileLoad load = parse_profiles(result.out);
  EXPECT_TRUE(load.warnings.empty()) << profile_warnings_text(load);
  EXPECT_TRUE(load.profiles == engine_profiles());
  EXPECT_TRUE(holds(run_cli({"--help"}).out, "--print-profiles"));
}

}  // namespace
}  // namespace vd
