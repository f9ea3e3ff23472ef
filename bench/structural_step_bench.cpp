// The structural page step on the largest real Baidu page (740 KB, 2022), against python3-lxml doing the
// same parse and the same XPath on the same page in the same run.
//
// StructuralStep/scoped is the step as runs do it: the part of the page the entry's scope points at is
// parsed, the items selected, and each item's title, link (through the link decoders) and summary made
// GBK text. StructuralStep/whole parses the whole page, as lxml does. Lxml runs
// bench/lxml/structural_step.py once (Debian's /usr/bin/python3 with python3-lxml) for as many rounds as
// Google Benchmark asks and reports the time of each round as that iteration's time (manual time).
// Every figure is CPU time (of this thread; of the python process), so that other work on the machine
// does not move the ratio. Counters: bytes_per_second of page, items found.
//
// StructureReading/auto reads the same page by its structure alone (no expressions, the whole page
// parsed); StructureReading/bare_parse is libxml2's HTML parse of the whole page with the same options
// and nothing else, the floor that reading is measured against (goal: within 1.25 times).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/reading/result_page.h"
#include "collect/reading/structure_reading.h"
#include "text/encoding.h"

extern char** environ;

namespace {

const std::string kPage =
    std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/baidu-2022-wodeip.html";
const std::string kScript = std::string(VERODERO_SOURCE_DIR) + "/bench/lxml/structural_step.py";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const vd::EngineProfile& baidu() { return vd::current_profiles()[static_cast<int>(vd::SearchEngine::Baidu)]; }

void structural_step(benchmark::State& state, bool scoped) {
  const std::string page = file_bytes(kPage);
  vd::EngineProfile profile = baidu();
  if (!scoped) profile.structure.scope.clear();
  std::size_t items = 0;
  for (auto _ : state) {
    const double start = thread_seconds();
    const std::vector<vd::RawEntry> entries =
        vd::structured_entries(profile, page, "utf-8", "https://www.baidu.com/s?ie=utf-8&wd=x&pn=0")->entries;
    state.SetIterationTime(thread_seconds() - start);
    items = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["items"] = static_cast<double>(items);
}

void structure_reading(benchmark::State& state) {
  const std::string page = file_bytes(kPage);
  const vd::EngineProfile& profile = vd::auto_profiles()[static_cast<int>(vd::SearchEngine::Baidu)];
  std::size_t items = 0;
  for (auto _ : state) {
    const double start = thread_seconds();
    const std::vector<vd::RawEntry> entries =
        vd::structure_entries(profile, page, "utf-8", "https://www.baidu.com/s?ie=utf-8&wd=x&pn=0").value();
    state.SetIterationTime(thread_seconds() - start);
    items = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["items"] = static_cast<double>(items);
}

void bare_parse(benchmark::State& state) {
  const std::string page = file_bytes(kPage);
  for (auto _ : state) {
    const double start = thread_seconds();
    htmlDocPtr document =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "https://www.baidu.com/", "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                           HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC);
    xmlFreeDoc(document);
    state.SetIterationTime(thread_seconds() - start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Runs the program and gives its standard output; empty when it could not run.
std::string output_of(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

void lxml_step(benchmark::State& state) {
  const vd::StructureRules& rules = baidu().structure;
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   kScript,
                                   kPage,
                                   std::to_string(state.max_iterations),
                                   vd::gbk_to_utf8(rules.items.source()),
                                   vd::gbk_to_utf8(rules.title.source()),
                                   vd::gbk_to_utf8(rules.abstract.source())};
  for (const vd::XPathExpression& link : rules.link) argv.push_back(vd::gbk_to_utf8(link.source()));
  std::istringstream lines(output_of(argv));
  std::vector<double> seconds;
  for (std::string line; std::getline(lines, line);) seconds.push_back(std::stod(line));
  if (seconds.size() < 2) {
    state.SkipWithError("bench/lxml/structural_step.py did not run (is python3-lxml installed?)");
    return;
  }
  const double items = seconds.back();
  seconds.pop_back();
  std::size_t round = 0;
  for (auto _ : state) state.SetIterationTime(seconds[round++ % seconds.size()]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes(kPage).size()));
  state.counters["items"] = items;
}

}  // namespace

BENCHMARK_CAPTURE(structural_step, scoped, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(structural_step, whole, false)->Unit(benchmark::kMillisecond)->UseManualTime();
// The rounds are counted before the script runs, so that it times exactly as many as are reported.
BENCHMARK(lxml_step)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

BENCHMARK(structure_reading)->Name("StructureReading/auto")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(bare_parse)->Name("StructureReading/bare_parse")->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
