// The lanes run in this process, against the fixture engine on 127.0.0.1: what a run does when the engine
// keeps asking for verification (with rests scaled down to milliseconds), and the engine and template a
// keyword's pages are asked with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "collect/run/lanes.h"
#include "tests/collect/collect_fakes.h"
#include "tests/support/fixture_engine.h"
#include "text/regex_service.h"
#include "web/connect_to.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;

const std::string& captcha_page() {
  static const std::string page = test::read_file(
      std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/blocked-baidu-2022-verification.html");
  return page;
}

class LaneRunTest : public ::testing::Test {
 protected:
  LaneRunTest() {
    titles.set_pattern(markup_pattern());
    controls.output_directory = dir.path();
    controls.line_template = "#网址# #标题#"_gbk;
  }
  ~LaneRunTest() override { clear_connect_to(); }

  void route(const test::FixtureEngine& engine) {
    for (const std::string& entry : engine.connect_to_all()) ASSERT_TRUE(add_connect_to(entry));
  }

  RunSummary run(int jobs = 1, const BlockRules& block = {}, const RetryPolicy& retry = {}) {
    LaneOptions options;
    options.jobs = jobs;
    options.block = block;
    options.retry = retry;
    LaneRun lanes(controls, titles, std::move(options));
    return lanes.run();
  }

  // The searches the engine saw, as keyword and page number ("k1"), in order.
  static std::vector<std::string> searches(test::FixtureEngine& engine) {
    std::vector<std::string> found;
    for (const test::HttpRequest& request : engine.server().requests()) {
      if (request.path != "/s") continue;
      found.push_back(test::percent_decode(test::query_value(request.target, "wd")) +
                      std::to_string(std::stoi(test::query_value(request.target, "pn")) / 10 + 1));
    }
    return found;
  }

  test::TempDir dir;
  test::FakeControls controls;
  test::RecordingDesktop desktop;
  RegexService titles;
};

// Rests of 10 ms, doubled up to 20 ms, 70 ms in all: four tries of one page.
constexpr BlockRules kScaledRules{.verify_stop = 3, .wait = 70ms, .first_try = 10ms, .longest_try = 20ms};

// One lane: the third verification page in a row makes the run rest and ask for that page again; while
// the engine still blocks, the rests grow until the wait is used up and the run stops asking.
TEST_F(LaneRunTest, ABlockedRunRestsThenTriesTheSamePageAgain) {
  struct Case {
    const char* name;
    int lifted_at_rest;  // the rest after which the engine answers again; 0: never
    std::vector<std::string> searches;
    std::vector<std::string> verification;
    std::vector<std::string> not_begun;
  };
  const Case cases[] = {
      {"the block stays", 0, {"a1", "b1", "c1", "c1", "c1", "c1", "c1"}, {"a", "b", "c"}, {"d"}},
      {"the block lifts", 2, {"a1", "b1", "c1", "c1", "c1", "c2", "d1", "d2"}, {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FixtureEngine engine(test::FixtureOptions{
        .pages = 1, .entries = 1, .blocked_clients = {"127.0.0.1"}, .captcha_page = captcha_page()});
    route(engine);
    controls.keywords = "a\r\nb\r\nc\r\nd";
    controls.status[1].clear();
    int rests = 0;
    controls.on_status = [&](int pane, const std::string& text) {
      if (pane == 1 && text.find("后再试一页"_gbk) != std::string::npos && ++rests == c.lifted_at_rest)
        engine.set_blocked_clients({});
    };
    const RunSummary summary = run(1, kScaledRules);
    controls.on_status = nullptr;
    clear_connect_to();

    EXPECT_EQ(searches(engine), c.searches);
    EXPECT_EQ(summary.verification_keywords, c.verification);
    EXPECT_EQ(summary.blocked_keywords, c.not_begun);
    EXPECT_EQ(summary.blocked, !c.not_begun.empty());
    const std::size_t files = test::file_names(dir.path()).size();
    EXPECT_EQ(files, 4 - c.not_begun.size()) << "no file for a keyword not begun";
    if (c.lifted_at_rest == 0) {
      EXPECT_EQ(rests, 4);
      ASSERT_EQ(desktop.messages.size(), 1u);
      EXPECT_TRUE(
          desktop.messages[0].first.ends_with("\n" + "以下 1 个关键词因搜索引擎要求验证未采集：d"_gbk));
    } else {
      EXPECT_EQ(summary.total, 2) << "c and d collected";
    }
    desktop.messages.clear();
    for (const std::string& name : test::file_names(dir.path()))
      std::filesystem::remove(dir.path() + "/" + gbk_to_utf8(name));
  }
}

// Several lanes: while one lane rests to try its page again, the others ask nothing: a page that came
// back meanwhile is held, a retry that falls due meanwhile waits, and no keyword begins. Three lanes start
// together; the first verification page sends its lane into a retry wait, the second makes the block.
TEST_F(LaneRunTest, WhileOneLaneTriesAgainTheOthersWait) {
  test::FixtureEngine engine(test::FixtureOptions{
      .pages = 1, .entries = 1, .blocked_clients = {"127.0.0.1"}, .captcha_page = captcha_page()});
  route(engine);
  controls.keywords = "k1\r\nk2\r\nk3\r\nk4\r\nk5\r\nk6";
  // Rests of 150 ms and 250 ms: two tries, each long after the retry wait of 60 ms is over.
  const BlockRules rules{.verify_stop = 2, .wait = 400ms, .first_try = 150ms, .longest_try = 250ms};
  const RunSummary summary = run(3, rules, RetryPolicy{.retries = 1, .backoff = 60ms});

  EXPECT_EQ(searches(engine).size(), 3u + 2u) << "the first pages and the two tries";
  EXPECT_TRUE(summary.blocked);
  EXPECT_EQ(summary.verification_keywords, (std::vector<std::string>{"k1", "k2", "k3"}));
  EXPECT_EQ(summary.blocked_keywords, (std::vector<std::string>{"k4", "k5", "k6"}));
  EXPECT_EQ(test::file_names(dir.path()).size(), 3u);
}

// The engine and the template are read once per keyword: a change during a keyword's pages applies from
// the next keyword on; the page limit stays live.
TEST_F(LaneRunTest, AKeywordsPagesAllGoToTheEngineItStartedWith) {
  test::FixtureEngine engine(test::FixtureOptions{.pages = 3, .entries = 1});
  route(engine);
  controls.keywords = "k\r\nm";
  controls.on_status = [&](int pane, const std::string& text) {
    if (pane != 0 || text != "关键词：k(页号：2)"_gbk) return;
    controls.engines = {false, true, false, false};
    controls.line_template = "#网址#"_gbk;
    controls.page_limit = "2";
  };
  const RunSummary summary = run();
  EXPECT_EQ(summary.total, 4);
  std::vector<std::string> hosts;
  for (const test::HttpRequest& request : engine.server().requests())
    if (request.path == "/s") hosts.push_back(request.header("Host").value_or(""));
  EXPECT_EQ(hosts, (std::vector<std::string>{"www.baidu.com", "www.baidu.com", "www.so.com", "www.so.com"}));
  std::vector<std::string> contents;
  for (const std::string& name : test::file_names(dir.path()))
    contents.push_back(test::file_in(dir.path(), name));
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {
      engine.expected_file(test::kFixtureBaidu, "k", 1, 2, "#网址# #标题#"_gbk),
      engine.expected_file(test::kFixture360, "m", 1, 2, "#网址#"_gbk)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
}

}  // namespace
}  // namespace vd
