#include "collect/run/collection_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "collect/engines/engine_profile.h"
#include "system/clock.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/window_run.h"
#include "tests/support/fixture_engine.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::PageResult;
using Page = std::vector<PageResult>;

// One run over fakes: controls, pages in memory, a recording desktop and a fresh output folder.
class CollectionRunTest : public ::testing::Test {
 protected:
  CollectionRunTest() {
    titles.set_pattern(markup_pattern());
    controls.output_directory = dir.path() + "/out";
  }

  std::string out() const { return dir.path() + "/out"; }

  // Serves pages 1..served.size() of a Baidu keyword; every page after the last repeats it.
  void serve_baidu(std::string_view keyword, const std::vector<Page>& served, int up_to = 12) {
    for (int page = 1; page <= up_to; ++page) {
      const Page& results = served[std::min<std::size_t>(page, served.size()) - 1];
      web.pages[build_request_url(SearchEngine::Baidu, keyword, page)] = test::baidu_page(results);
    }
  }

  void run() {
    before = local_now();
    test::WindowRun collection(controls, titles, web);
    collection.set_block_rules(block);
    collection.on_button_clicked();
    after = local_now();
    summary = collection.last_summary();
  }

  // The name the keyword's file gets; the run may have crossed a second.
  std::string file_of(std::string_view keyword_in_name, std::string_view extension = "htm") {
    for (const DateTime& t : {before, after}) {
      const std::string name =
          std::string(keyword_in_name) + "_" + datetime_text(t) + "." + std::string(extension);
      if (std::filesystem::exists(out() + "/" + gbk_to_utf8(name))) return name;
    }
    ADD_FAILURE() << "no file for " << gbk_to_utf8(keyword_in_name);
    return {};
  }

  std::string contents_of(std::string_view keyword_in_name) {
    return test::file_in(out(), file_of(keyword_in_name));
  }

  // The Baidu pages asked for, in order, as keyword and page number ("k1").
  std::vector<std::string> asked() const {
    std::vector<std::string> pages;
    for (const std::string& url : web.fetched)
      pages.push_back(test::percent_decode(test::query_value(url, "wd")) +
                      std::to_string(std::stoi(test::query_value(url, "pn")) / 10 + 1));
    return pages;
  }

  std::vector<int> fetched_baidu_pages(std::string_view keyword) {
    std::vector<int> pages;
    for (const std::string& url : web.fetched) {
      for (int page = 1; page <= 12; ++page) {
        if (url == build_request_url(SearchEngine::Baidu, keyword, page)) pages.push_back(page);
      }
    }
    return pages;
  }

  test::TempDir dir;
  test::FakeControls controls;
  test::FakeWeb web;
  test::RecordingDesktop desktop;
  RegexService titles;
  BlockRules block;
  DateTime before, after;
  RunSummary summary;
};

std::string final_text_start(int total) {
  return "已采集完成！总采集数量 "_gbk + std::to_string(total) + " 耗时 "_gbk;
}

TEST_F(CollectionRunTest, TwoKeywordsFromABoxWithSpacesAndAnEmptyLine) {
  controls.keywords = "  外星人　 \r\n\r\n2012"_gbk;
  serve_baidu("外星人"_gbk, {{{"http://a.com/", "<em>外星人</em>图片"_gbk}, {"http://b.com/", "B&amp;B"}}});
  serve_baidu("2012", {{{"http://c.com/", "C"}}});
  run();

  EXPECT_EQ(test::file_names(out()).size(), 2u);
  EXPECT_EQ(contents_of("外星人"_gbk), "http://a.com/|外星人图片\r\nhttp://b.com/|BB\r\n"_gbk);
  EXPECT_EQ(contents_of("2012"), "http://c.com/|C\r\n");
  // Page 2 repeats page 1 and ends each keyword.
  EXPECT_EQ(fetched_baidu_pages("外星人"_gbk), (std::vector<int>{1, 2}));
  EXPECT_EQ(fetched_baidu_pages("2012"), (std::vector<int>{1, 2}));

  EXPECT_EQ(controls.captions,
            (std::vector<std::string>{"停止采集"_gbk, "已采集数 2"_gbk, "已采集数 3"_gbk, "开始采集"_gbk}));
  EXPECT_EQ(controls.status[0].front(), "关键词：外星人(页号：1)"_gbk);
  EXPECT_EQ(controls.status[0].back(), "就绪"_gbk);
  const std::string& final_text = controls.status[1].back();
  EXPECT_EQ(final_text.rfind(final_text_start(3), 0), 0u);
  EXPECT_EQ(summary.final_text, final_text);
  EXPECT_EQ(summary.total, 3);
  EXPECT_FALSE(summary.stopped);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].first, final_text);
  EXPECT_EQ(desktop.messages[0].second, "信息："_gbk);
}

TEST_F(CollectionRunTest, PageLoopBoundsAndEnds) {
  const Page p1{{"http://1/", "1"}}, p2{{"http://2/", "2"}}, p3{{"http://3/", "3"}}, none{};
  struct Case {
    std::string name, first, limit;
    std::vector<Page> served;
    std::vector<int> fetched;
    std::string lines;
  } const cases[] = {
      {"first 3 limit 2: page 3 only", "3", "2", {p1, p2, p3}, {3}, "http://3/|3\r\n"},
      {"first 1 limit 3",
       "1",
       "3",
       {p1, p2, p3, {{"http://4/", "4"}}},
       {1, 2, 3},
       "http://1/|1\r\nhttp://2/|2\r\nhttp://3/|3\r\n"},
      {"first 3 limit 5",
       "3",
       "5",
       {p1, p2, p3, {{"http://4/", "4"}}, {{"http://5/", "5"}}, {{"6", "6"}}},
       {3, 4, 5},
       "http://3/|3\r\nhttp://4/|4\r\nhttp://5/|5\r\n"},
      {"limit 0 runs to the repeated page",
       "1",
       "0",
       {p1, p2, p3},
       {1, 2, 3, 4},
       "http://1/|1\r\nhttp://2/|2\r\nhttp://3/|3\r\n"},
      {"first 0 starts at 1", "0", "1", {p1, p2}, {1}, "http://1/|1\r\n"},
      {"first -5 starts at 1", "-5", "1", {p1, p2}, {1}, "http://1/|1\r\n"},
      {"first x starts at 1, limit x is none",
       "x",
       "x",
       {p1, p2},
       {1, 2, 3},
       "http://1/|1\r\nhttp://2/|2\r\n"},
      {"first page empty ends at once", "1", "0", {none, p2}, {1}, ""},
      {"an empty page after entries is accepted, the next ends",
       "1",
       "0",
       {p1, none, none},
       {1, 2, 3},
       "http://1/|1\r\n"},
      {"same links in another order are a new page",
       "1",
       "0",
       {{{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}},
       {1, 2, 3},
       "a|1\r\nb|2\r\nb|2\r\na|1\r\n"},
      {"same links with other titles are the same page",
       "1",
       "0",
       {{{"a", "1"}}, {{"a", "other"}}},
       {1, 2},
       "a|1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir case_dir;
    controls.output_directory = case_dir.path();
    controls.keywords = "k";
    controls.first_page = c.first;
    controls.page_limit = c.limit;
    web = {};
    serve_baidu("k", c.served);
    before = local_now();
    test::WindowRun collection(controls, titles, web);
    collection.on_button_clicked();
    after = local_now();
    EXPECT_EQ(fetched_baidu_pages("k"), c.fetched);
    const auto names = test::file_names(case_dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(test::file_in(case_dir.path(), names[0]), c.lines);
  }
}

TEST_F(CollectionRunTest, EveryEngineEndToEnd) {
  struct Case {
    std::array<bool, kEngineCount> buttons;
    SearchEngine engine;
    std::string page;
    std::string lines;
  } const cases[] = {
      {{true, false, false, false},
       SearchEngine::Baidu,
       test::baidu_page({{"http://www.baidu.com/link?url=X", "<b>T</b>"}}),
       "http://target/|T\r\n"},
      {{false, true, false, false},
       SearchEngine::Search360,
       test::so_page({{"/rel?a=1&amp;b=2", "T"}}),
       "/rel?a=1&amp;b=2|T\r\n"},
      {{false, false, true, true},
       SearchEngine::Sogou,
       test::sogou_page({{"http://s/", "T&nbsp;"}}),
       "http://s/|T\r\n"},
      {{false, false, false, true},
       SearchEngine::Google,
       test::google_page({{"/url?q=http://g/%20x&amp;sa=U", "T"}, {"http://direct/", "D"}}),
       "http://g/%20x|T\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.engine));
    test::TempDir case_dir;
    controls.output_directory = case_dir.path();
    controls.keywords = "外星 人"_gbk;
    controls.engines = c.buttons;
    controls.page_limit = "1";
    web = {};
    web.pages[build_request_url(c.engine, "外星 人"_gbk, 1)] = c.page;
    web.redirects["http://www.baidu.com/link?url=X"] = "http://target/";
    test::WindowRun collection(controls, titles, web);
    collection.on_button_clicked();
    ASSERT_EQ(web.fetched.size(), 1u);
    EXPECT_EQ(web.fetched[0], build_request_url(c.engine, "外星 人"_gbk, 1));
    const auto names = test::file_names(case_dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(test::file_in(case_dir.path(), names[0]), c.lines);
  }
}

// The second file of the same name in one second takes the next free name: the first file is never
// emptied, so the lines it holds are not lost.
TEST_F(CollectionRunTest, SameKeywordTwiceInOneSecondTakesTheNextName) {
  controls.keywords = "k\r\nk";
  serve_baidu("k", {{{"http://first.example/long", "1"}}});
  web.during_fetch = [&](const std::string&) {
    if (web.fetched.size() == 3) serve_baidu("k", {{{"s", "2"}}});  // the second keyword's first page
  };
  run();
  if (datetime_text(before) != datetime_text(after)) GTEST_SKIP() << "the run crossed a second";
  const std::string first = "k_" + datetime_text(before) + ".htm";
  const std::string second = "k_" + datetime_text(before) + "_2.htm";
  EXPECT_EQ(test::file_names(out()), (std::vector<std::string>{first, second}));
  EXPECT_EQ(test::file_in(out(), first), "http://first.example/long|1\r\n");
  EXPECT_EQ(test::file_in(out(), second), "s|2\r\n");
  EXPECT_EQ(summary.total, 2);
}

TEST_F(CollectionRunTest, NoEngineCheckedMakesNoRequest) {
  controls.keywords = "k";
  controls.engines = {false, false, false, false};
  run();
  EXPECT_TRUE(web.fetched.empty());
  EXPECT_EQ(contents_of("k"), "");  // the file is left behind, empty
  EXPECT_EQ(summary.total, 0);
}

TEST_F(CollectionRunTest, EmptyBoxMakesNoFileAndReportsZero) {
  controls.keywords = "\r\n  \r\n";
  run();
  EXPECT_TRUE(test::file_names(out()).empty());  // the folder is made all the same
  EXPECT_TRUE(web.fetched.empty());
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].first.rfind(final_text_start(0), 0), 0u);
}

TEST_F(CollectionRunTest, StopWhileAPageIsFetched) {
  controls.keywords = "k\r\nnext";
  controls.page_limit = "0";
  serve_baidu("k", {{{"1", "1"}}, {{"2", "2"}}, {{"3", "3"}}});
  test::WindowRun collection(controls, titles, web);
  web.during_fetch = [&](const std::string&) {
    if (web.fetched.size() == 2) collection.on_button_clicked();
  };
  before = local_now();
  collection.on_button_clicked();
  after = local_now();

  // The page in progress is finished and written; nothing after it is started.
  EXPECT_EQ(fetched_baidu_pages("k"), (std::vector<int>{1, 2}));
  EXPECT_EQ(web.fetched.size(), 2u);
  EXPECT_EQ(contents_of("k"), "1|1\r\n2|2\r\n");
  EXPECT_EQ(test::file_names(out()).size(), 1u);
  EXPECT_EQ(controls.captions, (std::vector<std::string>{"停止采集"_gbk, "已采集数 1"_gbk, "停止采集中"_gbk,
                                                         "已采集数 2"_gbk, "开始采集"_gbk}));
  EXPECT_TRUE(collection.last_summary().stopped);
  const std::string& final_text = collection.last_summary().final_text;
  EXPECT_EQ(final_text.rfind("已停止！总采集数量 2 耗时 "_gbk, 0), 0u);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].first, final_text + "\n因停止未采集或未采集完的关键词 2 个：k，next"_gbk);
}

TEST_F(CollectionRunTest, StopCutsThePauseShort) {
  controls.keywords = "k";
  controls.pause = "600";
  serve_baidu("k", {{{"1", "1"}}, {{"2", "2"}}});
  test::WindowRun collection(controls, titles, web);
  // Looks every 10 ms from the run's loop, as a user's click would arrive.
  const test::Every click(collection.reactor(), std::chrono::milliseconds(10), [&] {
    if (controls.caption != "已采集数 1"_gbk) return true;
    collection.on_button_clicked();
    return false;
  });
  const auto started = std::chrono::steady_clock::now();
  collection.on_button_clicked();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(web.fetched.size(), 1u);
  EXPECT_TRUE(collection.last_summary().stopped);
}

TEST_F(CollectionRunTest, PauseIsWholeSeconds) {
  controls.keywords = "k";
  controls.pause = "1.5";
  serve_baidu("k", {{{"1", "1"}}});
  const auto started = std::chrono::steady_clock::now();
  run();
  // One accepted page, one pause of 1000 ms (not 1500), then the repeated page ends the keyword.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(web.fetched.size(), 2u);
}

// The engine and the template are held for a keyword's pages, so that one file never mixes engines; the
// page limit is read after each page and the extension per keyword.
TEST_F(CollectionRunTest, SettingsAreReadWhenUsed) {
  controls.keywords = "k\r\nm";
  serve_baidu("k", {{{"1", "1"}}, {{"2", "2"}}, {{"3", "3"}}});
  for (int page = 1; page <= 2; ++page)
    web.pages[build_request_url(SearchEngine::Sogou, "m", page)] =
        test::sogou_page({{"s" + std::to_string(page), "S" + std::to_string(page)}});
  web.during_fetch = [&](const std::string&) {
    if (web.fetched.size() != 1) return;
    controls.engines = {false, false, true, false};  // for the next keyword
    controls.line_template = "<#标题#>"_gbk;         // the same
    controls.page_limit = "2";                       // read after the page: k ends after page 2
    controls.extension = "txt";                      // read per keyword: too late for k
  };
  run();
  EXPECT_EQ(web.fetched, (std::vector<std::string>{build_request_url(SearchEngine::Baidu, "k", 1),
                                                   build_request_url(SearchEngine::Baidu, "k", 2),
                                                   build_request_url(SearchEngine::Sogou, "m", 1),
                                                   build_request_url(SearchEngine::Sogou, "m", 2)}));
  EXPECT_EQ(contents_of("k"), "1|1\r\n2|2\r\n");
  EXPECT_EQ(test::file_in(out(), file_of("m", "txt")), "<S1>\r\n<S2>\r\n");
}

// Every page that ended in trouble is followed by the pause, the first page of a keyword included; the
// plain end of the results is not: a run of one page from memory takes the pause's second only when
// it pauses.
TEST_F(CollectionRunTest, TroubledPagesAreFollowedByThePause) {
  struct Case {
    const char* name;
    std::optional<std::string> page;  // none: the request fails
    bool paused;
  };
  const Case cases[] = {
      {"failed", std::nullopt, true},
      {"verification", "<title>百度安全验证</title>"_gbk, true},
      {"end of results", test::baidu_page({}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web.pages.clear();
    web.fetched.clear();
    controls.keywords = "k";
    controls.pause = "1";
    if (c.page) web.pages[build_request_url(SearchEngine::Baidu, "k", 1)] = *c.page;
    const auto started = std::chrono::steady_clock::now();
    run();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(web.fetched.size(), 1u);
    EXPECT_EQ(took >= std::chrono::milliseconds(1000), c.paused)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
}

// Verification pages in a row, one per keyword: the run stops asking after the count, and the keywords
// it did not begin get no file and are named.
TEST_F(CollectionRunTest, AnEngineThatKeepsAskingForVerificationStopsTheRun) {
  struct Case {
    const char* name;
    int verify_stop;
    const char* results;  // the keywords whose page has results; the others get a verification page
    std::vector<std::string> asked;
    std::vector<std::string> not_begun;
    const char* last_line;  // of the final message
  };
  const Case cases[] = {
      {"three in a row",
       3,
       "",
       {"a1", "b1", "c1"},
       {"d", "e"},
       "以下 2 个关键词因搜索引擎要求验证未采集：d，e"},
      {"a page with results breaks the row", 3, "c", {"a1", "b1", "c1", "c2", "d1", "e1"}, {}, nullptr},
      {"never", 0, "", {"a1", "b1", "c1", "d1", "e1"}, {}, nullptr},
      {"the last keyword", 5, "", {"a1", "b1", "c1", "d1", "e1"}, {}, "搜索引擎一再要求验证，采集已中止"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir fresh;
    controls.output_directory = fresh.path();
    web.pages.clear();
    web.fetched.clear();
    controls.keywords = "a\r\nb\r\nc\r\nd\r\ne";
    for (const char* keyword : {"a", "b", "c", "d", "e"}) {
      if (std::string_view(c.results).find(keyword) != std::string_view::npos) {
        serve_baidu(keyword, {{{"http://r.com/", "R"}}});
      } else {
        web.pages[build_request_url(SearchEngine::Baidu, keyword, 1)] = "<title>百度安全验证</title>"_gbk;
      }
    }
    block.verify_stop = c.verify_stop;
    run();
    EXPECT_EQ(asked(), c.asked);
    EXPECT_EQ(summary.blocked_keywords, c.not_begun);
    EXPECT_EQ(summary.blocked, c.last_line != nullptr);
    EXPECT_EQ(test::file_names(fresh.path()).size(), 5 - c.not_begun.size()) << "no file for one not begun";
    ASSERT_EQ(desktop.messages.size(), 1u);
    const std::string& message = desktop.messages[0].first;
    if (c.last_line != nullptr) {
      EXPECT_EQ(message.substr(message.rfind('\n') + 1), utf8_to_gbk(c.last_line));
    } else {
      EXPECT_EQ(message.find("未采集"_gbk), std::string::npos);
    }
    desktop.messages.clear();
  }
}

// With a wait, a blocked run rests and asks for the same page again, each rest twice the one before (at
// most the longest), until the wait is used up or the engine answers again.
TEST_F(CollectionRunTest, ABlockedRunRestsAndTriesTheSamePageAgain) {
  block = {.verify_stop = 3,
           .wait = std::chrono::milliseconds(70),
           .first_try = std::chrono::milliseconds(10),
           .longest_try = std::chrono::milliseconds(20)};
  const std::string blocked_page = "<title>百度安全验证</title>"_gbk;
  const auto url = [](const char* keyword) { return build_request_url(SearchEngine::Baidu, keyword, 1); };
  struct Case {
    const char* name;
    std::size_t lifted_after;  // the fetch after which the engine answers again; 0: never
    std::vector<std::string> asked;
    std::vector<std::string> verification;
    std::vector<std::string> not_begun;
  };
  const Case cases[] = {
      {"the block stays", 0, {"a1", "b1", "c1", "c1", "c1", "c1", "c1"}, {"a", "b", "c"}, {"d"}},
      {"the block lifts", 4, {"a1", "b1", "c1", "c1", "c2", "d1", "d2"}, {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir fresh;
    controls.output_directory = fresh.path();
    controls.status[1].clear();
    web.fetched.clear();
    controls.keywords = "a\r\nb\r\nc\r\nd";
    for (const char* keyword : {"a", "b", "c", "d"}) web.pages[url(keyword)] = blocked_page;
    web.during_fetch = [&](const std::string&) {
      if (web.fetched.size() != c.lifted_after) return;
      serve_baidu("c", {{{"http://r.com/", "R"}}});
      serve_baidu("d", {{{"http://r.com/", "R"}}});
    };
    run();
    EXPECT_EQ(asked(), c.asked);
    EXPECT_EQ(summary.verification_keywords, c.verification);
    EXPECT_EQ(summary.blocked_keywords, c.not_begun);
    std::vector<std::string> rests;
    for (const std::string& text : controls.status[1])
      if (text.find("后再试一页"_gbk) != std::string::npos) rests.push_back(text);
    if (c.lifted_after == 0) {
      EXPECT_EQ(rests, (std::vector<std::string>{block_rest_text(std::chrono::milliseconds(10)),
                                                 block_rest_text(std::chrono::milliseconds(20)),
                                                 block_rest_text(std::chrono::milliseconds(20)),
                                                 block_rest_text(std::chrono::milliseconds(20))}));
    } else {
      EXPECT_EQ(summary.total, 2) << "c and d collected";
    }
    desktop.messages.clear();
  }
}

TEST_F(CollectionRunTest, KeywordsNeverNameAFileOutsideTheFolder) {
  controls.keywords = "../x\r\na/b";
  serve_baidu("../x", {{{"1", "1"}}});
  serve_baidu("a/b", {{{"2", "2"}}});
  run();
  EXPECT_EQ(contents_of(".._x"), "1|1\r\n");
  EXPECT_EQ(contents_of("a_b"), "2|2\r\n");
  EXPECT_EQ(test::file_names(out()).size(), 2u);
  EXPECT_EQ(test::file_names(dir.path()), (std::vector<std::string>{"out"}));
  // The keyword itself is unchanged in the request.
  EXPECT_EQ(fetched_baidu_pages("../x"), (std::vector<int>{1, 2}));
}

TEST_F(CollectionRunTest, KeywordWhoseFileCannotBeOpenedIsReported) {
  const std::string long_a(300, 'a'), long_b(300, 'b');  // longer than a file name may be
  controls.keywords = long_a + "\r\ngood\r\n" + long_b + "\r\n" + long_a;
  serve_baidu(long_a, {{{"a", "A"}}});
  serve_baidu("good", {{{"g", "G"}}});
  serve_baidu(long_b, {{{"b", "B"}}});
  run();

  // Its pages are not requested (nothing could be kept) and nothing is counted for it; the other keywords
  // are written as usual.
  EXPECT_TRUE(fetched_baidu_pages(long_a).empty());
  EXPECT_TRUE(fetched_baidu_pages(long_b).empty());
  EXPECT_EQ(contents_of("good"), "g|G\r\n");
  EXPECT_EQ(summary.total, 1);
  EXPECT_EQ(summary.unwritable_keywords, (std::vector<std::string>{long_a, long_b}));
  // The status pane keeps its usual final text; the message adds the keywords on a second line.
  EXPECT_EQ(summary.final_text.rfind(final_text_start(1), 0), 0u);
  EXPECT_EQ(summary.final_text.find('\n'), std::string::npos);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].first,
            summary.final_text + "\n" + "以下关键词的结果未能写入文件："_gbk + long_a + "，"_gbk + long_b);
  bool reported = false;
  for (const std::string& text : controls.status[1]) {
    if (text.starts_with("文件无法写入："_gbk) &&
        text.ends_with(long_a + "_" + datetime_text(before) + ".htm"))
      reported = true;
    if (text.starts_with("文件无法写入："_gbk) &&
        text.ends_with(long_a + "_" + datetime_text(after) + ".htm"))
      reported = true;
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace vd
