// One file for every keyword of a run with a journal, written a whole keyword at a time: a run destroyed
// in the middle (a kill) and the run that takes it up write each keyword's lines into the file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "collect/engines/engine_profile.h"
#include "collect/run/journal.h"
#include "collect/run/keyword_files.h"
#include "collect/run/lanes.h"
#include "tests/collect/collect_fakes.h"
#include "tests/support/fake_transport.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class OneFileJournalTest : public testing::Test {
 protected:
  OneFileJournalTest() {
    titles.set_pattern(markup_pattern());
    controls.output_directory = dir.path();
    controls.keywords = "a\r\nb\r\nc";
    controls.page_limit = "2";
    controls.line_template = "#关键词# #网址#"_gbk;
    for (const char* keyword : {"a", "b", "c"})
      for (int page = 1; page <= 2; ++page)
        web.pages[url(keyword, page)] =
            test::baidu_page({{"http://" + std::string(keyword) + std::to_string(page) + "/", "T"}});
    // b's second page fails: b ends badly with its first page's line written.
    web.pages.erase(url("b", 2));
  }

  static std::string url(const char* keyword, int page) {
    return build_request_url(SearchEngine::Baidu, keyword, page);
  }

  // A run into the one file, resuming the journal when record is given; until it ends, or until
  // kill_at has been asked for (the run is then destroyed as a kill ends it).
  void run(const JournalRecord* record, const std::string& kill_at = {}) {
    Result<Journal> opened = Journal::open(journal_path);
    ASSERT_TRUE(opened->is_open()) << opened.message();
    Journal journal = std::move(opened).value();
    MergedFile file(file_path, "all.txt", "",
                    record != nullptr ? std::max<std::int64_t>(record->last_size(file_path), 0) : -1);
    ASSERT_TRUE(file.is_open());
    LaneOptions options;
    options.retry.retries = 0;
    options.jobs = jobs;
    options.journal = &journal;
    options.journal_path = journal_path;
    options.resume = record;
    options.resume_path = journal_path;
    options.shared_output = &file;
    options.shared_output_file = file_path;
    options.shared_size = [&file] { return file.size(); };
    PollReactor reactor;
    test::FakeTransport transport(web, reactor);
    auto lanes = std::make_unique<LaneRun>(controls, titles, transport, options);
    lanes->start();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lanes->running() && std::chrono::steady_clock::now() < deadline) {
      if (!kill_at.empty() && std::count(web.fetched.begin(), web.fetched.end(), kill_at) > 0) return;
      reactor.turn(100ms);
    }
    ASSERT_FALSE(lanes->running());
    summary = lanes->last_summary();
  }

  test::TempDir dir;
  const std::string journal_path = dir.file("run.jsonl");
  const std::string file_path = dir.file("all.txt");
  test::FakeControls controls;
  test::FakeWeb web;
  test::RecordingDesktop desktop;
  RegexService titles;
  RunSummary summary;
  int jobs = 1;
};

TEST_F(OneFileJournalTest, AKilledRunTakenUpWritesEachKeywordOnce) {
  run(nullptr, url("c", 1));
  // a finished and b ended badly, each with its lines; c's line was held for its end.
  std::string text = test::read_file(file_path);
  EXPECT_EQ(text, "a http://a1/\r\na http://a2/\r\nb http://b1/\r\n");
  // A write of c's lines that the kill cut short.
  ASSERT_TRUE(test::write_file(file_path, text + "c http://c"));

  const Result<JournalRecord> read = JournalRecord::read(journal_path);
  ASSERT_EQ(read.message(), "");
  const JournalRecord& record = *read;
  ASSERT_NE(record.last("b", "baidu"), nullptr);
  EXPECT_EQ(record.last("b", "baidu")->outcome, "failed");
  EXPECT_EQ(record.last_size(file_path), static_cast<std::int64_t>(text.size()));
  web.fetched.clear();
  run(&record);
  text = test::read_file(file_path);
  EXPECT_EQ(text, "a http://a1/\r\na http://a2/\r\nb http://b1/\r\nc http://c1/\r\nc http://c2/\r\n");
  // b's line is in the file already: b is not asked again (that would write it twice), and the report
  // names it as the first run would have.
  EXPECT_EQ(web.fetched, (std::vector<std::string>{url("c", 1), url("c", 2)}));
  EXPECT_EQ(summary.failed_keywords, std::vector<std::string>{"b"});
  EXPECT_EQ(count_of(test::read_file(journal_path), "\"keyword\":\"c\""), 1u);
}

// With keywords collected at once, each keyword's lines still reach the file together, at its end.
TEST_F(OneFileJournalTest, KeywordsAtOnceKeepTheirLinesTogether) {
  web.pages[url("b", 2)] = test::baidu_page({{"http://b2/", "T"}});
  jobs = 3;
  run(nullptr);
  const std::string text = test::read_file(file_path);
  EXPECT_EQ(text.size(), 6 * std::string("a http://a1/\r\n").size());
  for (const char* keyword : {"a", "b", "c"}) {
    const std::string k(keyword);
    EXPECT_NE(text.find(k + " http://" + k + "1/\r\n" + k + " http://" + k + "2/\r\n"), std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace vd
