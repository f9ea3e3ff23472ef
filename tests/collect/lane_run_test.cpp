// The run as a front end with an event loop of its own drives it: start() returns at once, the loop
// carries the run, the finished callback ends it.
#include <gtest/gtest.h>

#include <chrono>

#include "collect/engines/engine_profile.h"
#include "collect/run/lanes.h"
#include "tests/collect/collect_fakes.h"
#include "tests/support/fake_transport.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;

TEST(LaneRunOnALoop, StartReturnsAtOnceAndTheLoopCarriesTheRunToItsEnd) {
  test::TempDir dir;
  test::FakeControls controls;
  test::FakeWeb web;
  test::RecordingDesktop desktop;
  RegexService titles;
  titles.set_pattern(markup_pattern());
  controls.output_directory = dir.path();
  controls.keywords = "k";
  for (int page = 1; page <= 2; ++page)
    web.pages[build_request_url(SearchEngine::Baidu, "k", page)] = test::baidu_page({{"http://a/", "A"}});
  PollReactor reactor;
  test::FakeTransport transport(web, reactor);
  LaneRun run(controls, titles, transport, {});
  int finished = 0;
  run.on_finished([&] { ++finished; });

  run.request_stop();  // no run yet: nothing to stop
  EXPECT_TRUE(controls.captions.empty());
  run.start();
  EXPECT_TRUE(run.running());
  EXPECT_TRUE(web.fetched.empty());  // asked for, answered only from the loop
  run.start();                       // a run is going: no second one
  EXPECT_EQ(controls.captions, std::vector<std::string>{"停止采集"_gbk});

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (run.running() && std::chrono::steady_clock::now() < deadline) reactor.turn(100ms);
  EXPECT_FALSE(run.running());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(web.fetched.size(), 2u);
  EXPECT_EQ(controls.captions, (std::vector<std::string>{"停止采集"_gbk, "已采集数 1"_gbk, "开始采集"_gbk}));
  EXPECT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(run.last_summary().total, 1);
  EXPECT_EQ(reactor.timers(), 0u);  // nothing left behind in the loop
}

}  // namespace
}  // namespace vd
