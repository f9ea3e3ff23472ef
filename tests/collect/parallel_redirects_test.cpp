// A page's redirect links resolved several at a time by the run engine give the entries, their order and
// the stop at the first link without target that one query after another gives.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "collect/run/collection_run.h"
#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/window_run.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/http_server.h"
#include "text/encoding.h"
#include "text/regex_service.h"
#include "text/text_ops.h"
#include "web/connect_to.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::HttpReply;
using test::HttpRequest;
using test::PageResult;

constexpr int kParallelCounts[] = {1, 10};

// One Baidu page of the keyword "k" collected by the run engine (page limit 1) over the page source, or
// over the network when none is given, with up to `parallel` redirect queries at a time: the lines it
// wrote (link and title), the entries' status texts and what the run met.
struct PageRead {
  std::vector<std::string> links;
  std::vector<std::string> titles;
  std::vector<std::string> statuses;  // status pane 1's texts of the entries and of failed queries
  bool redirect_failed = false;
  std::size_t most_queries_at_once = 0;  // over the page source
};

PageRead read_baidu_page(test::FakeWeb* web, int parallel) {
  test::TempDir dir;
  test::FakeControls controls;
  controls.output_directory = dir.path();
  controls.keywords = "k";
  controls.page_limit = "1";
  controls.line_template = "#网址#|#标题#"_gbk;
  RegexService titles;
  titles.set_pattern(markup_pattern());
  test::RecordingDesktop desktop;
  std::optional<test::WindowRun> run;
  if (web != nullptr)
    run.emplace(controls, titles, *web, parallel);
  else
    run.emplace(controls, titles, parallel);
  run->on_button_clicked();
  PageRead read;
  const std::vector<std::string> names = test::file_names(dir.path());
  EXPECT_EQ(names.size(), 1u);
  if (names.size() != 1) return read;
  for (const std::string& line : split_at(test::file_in(dir.path(), names[0]), "\r\n")) {
    if (line.empty()) continue;
    const std::size_t bar = line.find('|');
    read.links.push_back(line.substr(0, bar));
    read.titles.push_back(bar == std::string::npos ? std::string() : line.substr(bar + 1));
  }
  for (const std::string& status : controls.status[1])
    if (status.starts_with("标题："_gbk) || status.starts_with("重定向查询失败"_gbk))
      read.statuses.push_back(status);
  read.redirect_failed = !run->last_summary().redirect_failed_keywords.empty();
  if (web != nullptr) read.most_queries_at_once = run->transport().most_queries_under_way;
  return read;
}

std::string link(const char* token) { return std::string("http://www.baidu.com/link?url=") + token; }

TEST(ParallelRedirects, SameEntriesOrderAndStopAsOneAfterAnother) {
  test::FakeWeb web;
  web.redirects[link("A")] = "http://a.com/";
  web.redirects[link("B")] = "http://b.com/";
  web.redirects[link("C")] = "http://c.com/";
  web.redirect_bodies[link("R")] =
      "<meta http-equiv=\"refresh\" content=\"0; url=http://r.com/?a=1&amp;b=2\">";
  web.redirect_bodies[link("blank")] = "<html>no target here</html>";
  // A heading whose href is not in double quotes ends the walk.
  const std::string unquoted_heading = "<h3 class=\"t\"><a href='http://q.com/'>Q</a></h3>";
  const std::string baidu_end = "</div><p id=\"page\" >";
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> links;
    std::vector<std::string> batch;  // the links queried, in order; all at once when several may run
  };
  const Case cases[] = {
      {"direct links only",
       test::baidu_page({{"http://d1.com/", "1"}, {"http://d2.com/", "2"}}),
       {"http://d1.com/", "http://d2.com/"},
       {}},
      {"redirect links",
       test::baidu_page({{link("A"), "<em>A</em>"}, {link("B"), "B"}, {link("C"), "C"}}),
       {"http://a.com/", "http://b.com/", "http://c.com/"},
       {link("A"), link("B"), link("C")}},
      {"a failed redirect in the middle",
       test::baidu_page({{link("A"), "A"},
                         {"http://d.com/", "D"},
                         {link("lost"), "L"},
                         {link("B"), "B"},
                         {"http://e.com/", "E"}}),
       {"http://a.com/", "http://d.com/", link("lost"), "http://b.com/", "http://e.com/"},
       {link("A"), link("lost"), link("B")}},
      {"a failure first",
       test::baidu_page({{link("lost"), "L"}, {link("A"), "A"}}),
       {link("lost"), "http://a.com/"},
       {link("lost"), link("A")}},
      {"a refresh page, then one without a target",
       test::baidu_page({{link("R"), "R"}, {link("blank"), "N"}, {link("C"), "C"}}),
       {"http://r.com/?a=1&b=2", link("blank"), "http://c.com/"},
       {link("R"), link("blank"), link("C")}},
      {"a heading without a quoted href ends the walk before the later redirects",
       "<div id=\"content_left\"><h3 class=\"t\"><a href=\"" + link("A") + "\">A</a></h3>" +
           unquoted_heading + "<h3 class=\"t\"><a href=\"" + link("B") + "\">B</a></h3>" + baidu_end,
       {"http://a.com/"},
       {link("A")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web.pages[build_request_url(SearchEngine::Baidu, "k", 1)] = c.page;
    web.queried.clear();
    const PageRead in_turn = read_baidu_page(&web, 1);
    EXPECT_EQ(web.queried, c.batch);
    web.queried.clear();
    const PageRead together = read_baidu_page(&web, 10);
    EXPECT_EQ(web.queried, c.batch);
    EXPECT_EQ(in_turn.links, c.links);
    EXPECT_EQ(together.links, c.links);
    EXPECT_EQ(together.titles, in_turn.titles);
    EXPECT_EQ(together.statuses, in_turn.statuses);
    EXPECT_EQ(in_turn.most_queries_at_once, c.batch.empty() ? 0u : 1u);
    EXPECT_EQ(together.most_queries_at_once, c.batch.size());
    // A count below one is one.
    const PageRead none = read_baidu_page(&web, 0);
    EXPECT_EQ(none.links, c.links);
    EXPECT_EQ(none.most_queries_at_once, in_turn.most_queries_at_once);
  }
}

// Fewer answers than redirect links: the links left over have no target and keep the engine's own link.
TEST(ParallelRedirects, MissingAnswersCountAsFailedQueries) {
  test::FakeControls controls;
  RegexService titles;
  titles.set_pattern(markup_pattern());
  const EngineProfile& baidu = engine_profile(SearchEngine::Baidu);
  FetchedPage fetched;
  fetched.text = test::baidu_page({{link("A"), "A"}, {link("B"), "B"}, {link("C"), "C"}});
  PageReading reading = read_raw_entries(baidu, fetched, build_request_url(SearchEngine::Baidu, "k", 1));
  ASSERT_EQ(redirect_links(baidu, reading).size(), 3u);
  std::vector<RedirectReply> answers(1);
  answers[0].location = "http://a.com/";
  const PageEntries page = take_entries(controls, titles, baidu, std::move(reading), std::move(answers));
  EXPECT_EQ(page.page_links, "http://a.com/\r\n" + link("B") + "\r\n" + link("C") + "\r\n");
  EXPECT_TRUE(page.redirect_failed);
}

// A Baidu search page served on 127.0.0.1 under Baidu's own host, with its redirect links answered in
// each of the ways a redirect link can be answered.
class RedirectAnswers : public testing::Test {
 protected:
  RedirectAnswers() {
    titles.set_pattern(markup_pattern());
    server.otherwise([this](const HttpRequest& request) { return answer(request); });
    clear_connect_to();
    EXPECT_TRUE(add_connect_to("www.baidu.com:80:127.0.0.1:" + std::to_string(server.port())));
  }
  ~RedirectAnswers() override { clear_connect_to(); }

  HttpReply answer(const HttpRequest& request) const {
    if (request.path == "/s") {
      return HttpReply::page(test::baidu_page({{link("moved"), "M"},
                                               {link("meta"), "R"},
                                               {"http://direct.example/", "D"},
                                               {link("script"), "S"},
                                               {link("blank"), "B"},
                                               {link("later"), "L"}}));
    }
    const std::string token = test::query_value(request.target, "url");
    if (token == "moved" || token == "later") return HttpReply::redirect("http://a.example/" + token);
    if (token == "meta")
      return HttpReply::page(
          "<html><head><META CONTENT='3;URL=http://b.example/2?x=1&amp;y=2' "
          "HTTP-EQUIV='Refresh'></head></html>");
    if (token == "script")
      return HttpReply::page(
          gbk_to_utf8("<meta charset=\"utf-8\"><script>window.location.replace(\"http:\\/\\/"
                      "c.example\\/外星人\");</script>"_gbk));
    return HttpReply::page("<html><body>please wait</body></html>");
  }

  std::vector<std::string> queried_tokens() const {
    std::vector<std::string> tokens;
    for (const HttpRequest& request : server.requests())
      if (request.path == "/link") tokens.push_back(test::query_value(request.target, "url"));
    std::sort(tokens.begin(), tokens.end());
    return tokens;
  }

  test::HttpServer server;
  RegexService titles;
};

TEST_F(RedirectAnswers, LocationRefreshPageScriptAndNeitherThroughTheWebLayer) {
  const std::string expected =
      "http://a.example/moved\r\nhttp://b.example/2?x=1&y=2\r\nhttp://direct.example/\r\n"
      "http://c.example/外星人\r\nhttp://www.baidu.com/link?url=blank\r\nhttp://a.example/later\r\n"_gbk;
  for (const int parallel : kParallelCounts) {
    SCOPED_TRACE(parallel);
    server.clear_requests();
    const PageRead page = read_baidu_page(nullptr, parallel);
    std::string links;
    for (const std::string& one : page.links) links += one + "\r\n";
    EXPECT_EQ(links, expected);
    ASSERT_EQ(page.titles.size(), 6u);
    EXPECT_EQ(page.titles[4], "B");
    EXPECT_TRUE(page.redirect_failed);
    // The link without a target keeps Baidu's own link, and the page goes on after it.
    std::vector<std::string> tokens = {"blank", "later", "meta", "moved", "script"};
    EXPECT_EQ(queried_tokens(), tokens);
  }
}

TEST(ParallelRedirectsRun, FixtureEngineFileIsTheSameAsOneAfterAnother) {
  test::FixtureEngine engine(test::FixtureOptions{.pages = 2, .entries = 10});
  clear_connect_to();
  ASSERT_TRUE(add_connect_to(engine.connect_to("www.baidu.com")));
  test::RecordingDesktop desktop;
  RegexService titles;
  titles.set_pattern(markup_pattern());
  for (const int parallel : kParallelCounts) {
    SCOPED_TRACE(parallel);
    engine.server().clear_requests();
    test::TempDir dir;
    test::FakeControls controls;
    controls.output_directory = dir.path();
    controls.keywords = "外星人"_gbk;
    controls.line_template = "#网址# #标题#"_gbk;
    test::WindowRun run(controls, titles, parallel);
    run.on_button_clicked();
    const auto names = test::file_names(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(test::file_in(dir.path(), names[0]),
              engine.expected_file(test::kFixtureBaidu, "外星人"_gbk, 1, 0, "#网址# #标题#"_gbk));
    EXPECT_EQ(run.last_summary().total, 20);
    EXPECT_FALSE(run.last_summary().hit_trouble());
    // Three pages (the third repeats the second) and one query per link.
    EXPECT_EQ(engine.server().request_count(), 3u + 30u);
  }
  clear_connect_to();
}

}  // namespace
}  // namespace vd
