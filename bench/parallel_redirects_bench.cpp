// A Baidu result page of 10 redirect links read over the network from the fixture engine on 127.0.0.1,
// which holds back every answer (the page and each redirect) by 50 ms: one keyword's first page through
// the run engine (LaneRun, one lane, on a transfer loop) with its redirect queries one after another
// (parallel 1) and up to 10 at a time (parallel 10).
//
// Figures are wall-clock time per page and x_answer, that time over the time of one answer (a single
// redirect query to the same engine, the best of a few). One after another, a page costs 11 answers;
// with 10 at a time it should cost about 2 (the page, then the queries together), at most 2.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "collect/engines/engine_profile.h"
#include "collect/run/lanes.h"
#include "collect/run/run_controls.h"
#include "tests/support/fixture_engine.h"
#include "text/gbk_literal.h"
#include "text/regex_service.h"
#include "web/connect_to.h"
#include "web/redirect_query.h"
#include "web/transfer_loop.h"

namespace {

using namespace vd::literals;

constexpr int kLinks = 10;
constexpr std::chrono::milliseconds kDelay{50};

// One keyword, its first page only; the lines go to a LinesInMemory.
class BenchControls final : public vd::RunControls {
 public:
  std::string output_directory_text() override { return "/tmp"; }
  std::string keyword_text() override { return "k"; }
  std::string first_page_text() override { return "1"; }
  std::string extension_text() override { return "htm"; }
  std::string pause_text() override { return "0"; }
  std::string page_limit_text() override { return "1"; }
  std::string template_text() override { return "#网址#|#标题#"_gbk; }
  std::array<bool, vd::kEngineCount> engine_buttons() override { return {true, false, false, false}; }
  std::string button_caption() override { return {}; }
  void set_button_caption(std::string_view) override {}
  void set_status(int, std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
  void show_run_message(std::string_view) override {}
};

// The run's lines, kept in memory.
class LinesInMemory final : public vd::LineDestination {
 public:
  bool write_lines(std::string_view text) override {
    lines.append(text);
    return true;
  }
  bool failed() const override { return false; }
  const std::string& path() const override { return name_; }
  std::string lines;

 private:
  std::string name_ = "memory";
};

// The transfer loop of the whole program: connections are kept from one answer to the next, as a run
// keeps them.
vd::TransferLoop& loop() {
  static vd::TransferLoop* instance = new vd::TransferLoop;
  return *instance;
}

// The Location of one redirect query on the loop.
std::string query_target(const std::string& link) {
  std::optional<vd::RedirectReply> reply;
  loop().query_redirect(link, {}, [&](vd::RedirectReply&& got) { reply = std::move(got); });
  while (!reply) loop().run_for(std::chrono::seconds(1));
  return reply->location;
}

// The engine for the whole program, with Baidu's host routed to it.
vd::test::FixtureEngine& engine() {
  static vd::test::FixtureEngine* instance = [] {
    auto* made =
        new vd::test::FixtureEngine(vd::test::FixtureOptions{.pages = 1, .entries = kLinks, .delay = kDelay});
    vd::add_connect_to(made->connect_to("www.baidu.com"));
    return made;
  }();
  return *instance;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of one answer: a redirect query of a link of the page, the best of five.
double one_answer_seconds() {
  static const double seconds = [] {
    engine();
    const std::string link = "http://www.baidu.com/link?url=6b.1.1";
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(query_target(link));
      best = std::min(best, seconds_since(start));
    }
    return best;
  }();
  return seconds;
}

void one_answer(benchmark::State& state) {
  engine();
  const std::string link = "http://www.baidu.com/link?url=6b.1.1";
  for (auto _ : state) {
    const std::string target = query_target(link);
    if (target.empty()) state.SkipWithError("the redirect query got no target");
  }
}

void baidu_page(benchmark::State& state) {
  engine();
  const double answer = one_answer_seconds();
  BenchControls controls;
  vd::RegexService titles;
  titles.set_pattern(vd::markup_pattern());
  LinesInMemory lines;
  vd::LaneOptions options;
  options.parallel_redirects = static_cast<int>(state.range(0));
  options.shared_output = &lines;

  double total = 0;
  for (auto _ : state) {
    lines.lines.clear();
    vd::LaneRun run(controls, titles, loop(), options);
    const auto start = std::chrono::steady_clock::now();
    const vd::RunSummary& summary = run.run();
    total += seconds_since(start);
    // A page that lost a link would time less than the whole page.
    if (summary.total != kLinks || !summary.redirect_failed_keywords.empty() ||
        lines.lines.find("baidu.com/link") != std::string::npos) {
      state.SkipWithError("the page did not give all its resolved links");
      return;
    }
  }
  state.counters["one_answer_ms"] = answer * 1e3;
  state.counters["x_answer"] = total / static_cast<double>(state.iterations()) / answer;
  state.SetItemsProcessed(state.iterations());  // pages per second
}

BENCHMARK(one_answer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(baidu_page)
    ->ArgName("parallel")
    ->Arg(1)
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
