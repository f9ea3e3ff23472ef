// The current table on the result pages that the engines really served from 2012 to 2026, and on their
// verification pages: real-pages/README.md lists the organic links each page must give, in page order.
#include <gtest/gtest.h>

#include <map>

#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "tests/collect/real_page_lists.h"
#include "text/regex_service.h"
#include "web/page_decoding.h"

namespace vd {
namespace {

using namespace vd::literals;

// The README lists Google's 2012 links as the page writes them (/url?q=...); the lines carry their
// targets, written out here by hand so that a fault of the decoder shows.
const std::map<std::string, std::vector<std::string>> kUnwrapped = {
    {"google-2012-wangbo.html",
     {"http://blog.sina.com.cn/u/1810695743", "http://baike.baidu.com/view/240361.htm",
      "http://name.renren.com/xingming/wangbo103545.html", "http://site.douban.com/webber/",
      "http://leaders.people.com.cn/GB/7098517.html", "http://taishanren.blog.sohu.com/",
      "http://www.hudong.com/wiki/%E7%8E%8B%E6%B3%A2", "http://t.qq.com/yywangbo",
      "http://weibo.com/1608283412", "http://www.dlteacher.com/blog/user1/3526/index.html"}},
};

// The links a page's lines must carry, in page order.
std::vector<std::string> expected_links(const std::string& file, const std::vector<std::string>& listed) {
  const auto unwrapped = kUnwrapped.find(file);
  if (unwrapped == kUnwrapped.end()) {
    for (const std::string& link : listed) EXPECT_FALSE(link.starts_with("/url?")) << file << ": " << link;
    return listed;
  }
  EXPECT_EQ(unwrapped->second.size(), listed.size()) << file;
  for (std::size_t i = 0; i < listed.size() && i < unwrapped->second.size(); ++i)
    EXPECT_TRUE(listed[i].starts_with("/url?q=" + unwrapped->second[i].substr(0, 20))) << listed[i];
  return unwrapped->second;
}

// Serves page bytes as the network does: the text decoded by the page's declaration, the bytes as they
// are. Redirect queries get no answer.
class SavedPages : public test::PageSource {
 public:
  std::map<std::string, std::string> bytes;
  std::string fetch_page(std::string_view url, std::string* final_url) override {
    return fetch({std::string(url), {}}).text;
  }
  FetchedPage fetch(const PageRequest& request) override {
    FetchedPage page;
    page.body = bytes[request.url];
    page.text = decode_page_body(page.body, "text/html");
    page.final_url = request.url;
    return page;
  }
  std::string query_redirect_target(std::string_view) override { return {}; }
};

struct Page {
  const char* file;
  SearchEngine engine;
  const char* keyword;  // UTF-8, as searched
  PageOutcome outcome;
};

struct PageRead {
  std::vector<std::string> links;
  PageOutcome outcome = PageOutcome::end_of_results;
};

PageRead read_saved_page(const Page& page) {
  const EngineProfile& profile = current_profiles()[static_cast<int>(page.engine)];
  const std::string keyword = utf8_to_gbk(page.keyword);
  SavedPages web;
  web.bytes[build_request_url(profile, keyword, 1)] = test::read_file(test::kRealPages + page.file);
  EXPECT_FALSE(web.bytes.begin()->second.empty()) << page.file;
  PageRead read;
  for (const ResultEntry& entry : test::read_page_alone(web, profile, keyword, &read.outcome).entries)
    read.links.push_back(entry.link);
  return read;
}

const Page kRealPages[] = {
    {"baidu-2015-number.html", SearchEngine::Baidu, "number", PageOutcome::results},
    {"baidu-2022-wodeip.html", SearchEngine::Baidu, "我的ip", PageOutcome::results},
    {"360-2019-suzhoufeipin.html", SearchEngine::Search360, "苏州废品回收", PageOutcome::results},
    {"360-2022-sichuan-dizhen.html", SearchEngine::Search360, "四川6.8级地震", PageOutcome::results},
    {"sogou-2019-seo.html", SearchEngine::Sogou, "seo", PageOutcome::results},
    {"sogou-2023-vue.html", SearchEngine::Sogou, "vue", PageOutcome::results},
    {"google-2012-wangbo.html", SearchEngine::Google, "王波", PageOutcome::results},
    {"google-2025-ai-tools.html", SearchEngine::Google, "ai tools", PageOutcome::results},
    {"bing-2025-cn-yaan.html", SearchEngine::Bing, "雅安", PageOutcome::results},
    {"bing-2026-caffeine-sleep.html", SearchEngine::Bing, "does caffeine affect sleep", PageOutcome::results},
    {"blocked-baidu-2022-verification.html", SearchEngine::Baidu, "我的ip", PageOutcome::verification},
    {"blocked-bing-2026-challenge.html", SearchEngine::Bing, "x", PageOutcome::verification},
};

// Every listed link comes out, in order, with at most two other lines on the page; the blocked pages
// give nothing and are taken for verification pages.
TEST(CurrentTableRealPages, EveryOrganicLinkAndAtMostTwoOthers) {
  const auto lists = test::listed_real_links();
  ASSERT_EQ(lists.size(), 10u);
  for (const Page& page : kRealPages) {
    SCOPED_TRACE(page.file);
    const PageRead read = read_saved_page(page);
    EXPECT_EQ(read.outcome, page.outcome);
    const auto listed = lists.find(page.file);
    if (listed == lists.end()) {
      EXPECT_TRUE(read.links.empty());
      continue;
    }
    const std::vector<std::string> expected = expected_links(page.file, listed->second);
    std::size_t next = 0;
    std::vector<std::string> others;
    for (const std::string& link : read.links) {
      if (next < expected.size() && link == expected[next])
        ++next;
      else
        others.push_back(link);
    }
    EXPECT_EQ(next, expected.size()) << "first missing: " << expected[next];
    EXPECT_LE(others.size(), 2u) << testing::PrintToString(others);
  }
}

// The titles are text: no markup, references decoded, one blank between words.
TEST(CurrentTableRealPages, TitlesAndSummariesAreText) {
  const EngineProfile& bing = current_profiles()[static_cast<int>(SearchEngine::Bing)];
  SavedPages web;
  const std::string url = build_request_url(bing, "x", 1);
  web.bytes[url] = test::read_file(test::kRealPages + "bing-2026-caffeine-sleep.html");
  const PageEntries page = test::read_page_alone(web, bing, "x", nullptr, false);
  ASSERT_FALSE(page.entries.empty());
  for (const ResultEntry& entry : page.entries) {
    EXPECT_FALSE(entry.title.empty());
    for (const std::string* text : {&entry.title, &entry.abstract}) {
      EXPECT_EQ(text->find('<'), std::string::npos) << *text;
      EXPECT_EQ(text->find("&amp;"), std::string::npos) << *text;
      EXPECT_EQ(text->find("  "), std::string::npos) << *text;
      EXPECT_EQ(text->find('\n'), std::string::npos) << *text;
    }
  }
  EXPECT_FALSE(page.entries.front().abstract.empty());
}

}  // namespace
}  // namespace vd
