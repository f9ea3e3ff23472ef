/*
 * Pins the addresses and header text built from the two engine tables: the classic one, reached by
 * engine through build_request_url, and the current one, indexed by the engine's enum value in
 * current_profiles. It also checks that select_engine takes the first checked engine button, and
 * that each row of engine_profiles sits at its engine's index.
 */
#include "collect/engines/engine_profile.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

// One expected address: the keyword as the bytes passed in, GBK where non-ASCII, and the page
// counted from 1.
struct UrlCase {
  SearchEngine engine;
  std::string keyword;
  int page;
  std::string url;
};

TEST(RequestUrl, EveryEngineFormsItsAddress) {
  // Classic offsets: Baidu's pn is (page-1)*10, so page 3 gives 20 and page 100 gives 990; 360's
  // pn and Sogou's page equal the page; Google's start counts like Baidu. Every keyword byte is
  // escaped for the first three engines, digits included, so 2012 becomes %32%30%31%32.
  const UrlCase cases[] = {
      {SearchEngine::Baidu, "2012", 1, "http://www.baidu.com/s?wd=%32%30%31%32&pn=0"},
      {SearchEngine::Search360, "2012", 1, "http://www.so.com/s?q=%32%30%31%32&pn=1"},
      {SearchEngine::Sogou, "2012", 1, "http://www.sogou.com/web?query=%32%30%31%32&page=1"},
      {SearchEngine::Google, "2012", 1, "http://www.google.com/search?q=2012&start=0"},
      {SearchEngine::Baidu, "2012", 2, "http://www.baidu.com/s?wd=%32%30%31%32&pn=10"},
      {SearchEngine::Search360, "2012", 2, "http://www.so.com/s?q=%32%30%31%32&pn=2"},
      {SearchEngine::Sogou, "2012", 2, "http://www.sogou.com/web?query=%32%30%31%32&page=2"},
      {SearchEngine::Google, "2012", 2, "http://www.google.com/search?q=2012&start=10"},
      {SearchEngine::Baidu, "a", 3, "http://www.baidu.com/s?wd=%61&pn=20"},
      {SearchEngine::Google, "a", 3, "http://www.google.com/search?q=a&start=20"},
      {SearchEngine::Baidu, "a", 100, "http://www.baidu.com/s?wd=%61&pn=990"},
      // Large page numbers stay plain digits, without overflow or exponent form.
      {SearchEngine::Baidu, "a", 2147483647, "http://www.baidu.com/s?wd=%61&pn=21474836460"},
      // The keyword goes out as UTF-8 escapes, except for Google, where its GBK bytes stay raw; the bytes
      // that would change Google's request (a blank, "#", "&", "%", "+", control bytes) are escaped.
      {SearchEngine::Sogou, "外星人"_gbk, 1,
       "http://www.sogou.com/web?query=%E5%A4%96%E6%98%9F%E4%BA%BA&page=1"},
      {SearchEngine::Search360, "a b", 1, "http://www.so.com/s?q=%61%20%62&pn=1"},
      {SearchEngine::Google, "外星 人"_gbk, 1,
       "http://www.google.com/search?q=" + "外星"_gbk + "%20" + "人"_gbk + "&start=0"},
      {SearchEngine::Google, "C#", 2, "http://www.google.com/search?q=C%23&start=10"},
      {SearchEngine::Google, "AT&T", 1, "http://www.google.com/search?q=AT%26T&start=0"},
      {SearchEngine::Google, "100%+1", 1, "http://www.google.com/search?q=100%25%2B1&start=0"},
      {SearchEngine::Google, std::string("a\tb\x7F\x01", 5), 1,
       "http://www.google.com/search?q=a%09b%7F%01&start=0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_request_url(c.engine, c.keyword, c.page), c.url) << c.url;
  }
}

// The current table asks over https with the keyword in UTF-8, letters and digits kept, and Bing counts
// its results from 1.
TEST(RequestUrl, CurrentTableAddresses) {
  // Current offsets: Baidu and Google still count 0, 10, 20 and 360 and Sogou count pages, while
  // Bing's first is (page-1)*10+1, so page 3 gives 21; a blank is still sent as %20.
  const struct {
    SearchEngine engine;
    std::string keyword;
    int page;
    std::string url;
  } cases[] = {
      {SearchEngine::Baidu, "外星人"_gbk, 1,
       "https://www.baidu.com/s?ie=utf-8&wd=%E5%A4%96%E6%98%9F%E4%BA%BA&pn=0"},
      {SearchEngine::Baidu, "a b", 3, "https://www.baidu.com/s?ie=utf-8&wd=a%20b&pn=20"},
      {SearchEngine::Search360, "2012", 2, "https://www.so.com/s?ie=utf-8&q=2012&pn=2"},
      {SearchEngine::Sogou, "vue", 1, "https://www.sogou.com/web?ie=utf8&query=vue&page=1"},
      {SearchEngine::Google, "C#", 2, "https://www.google.com/search?hl=zh-CN&q=C%23&start=10"},
      {SearchEngine::Google, "外星人"_gbk, 1,
       "https://www.google.com/search?hl=zh-CN&q=%E5%A4%96%E6%98%9F%E4%BA%BA&start=0"},
      {SearchEngine::Bing, "a", 1, "https://www.bing.com/search?q=a&first=1"},
      {SearchEngine::Bing, "a", 2, "https://www.bing.com/search?q=a&first=11"},
      {SearchEngine::Bing, "a", 3, "https://www.bing.com/search?q=a&first=21"},
  };
  for (const auto& c : cases) {
    // Each row is taken from current_profiles at the engine's enum value, so that table's order
    // must follow the enum.
    EXPECT_EQ(build_request_url(current_profiles()[static_cast<int>(c.engine)], c.keyword, c.page), c.url);
  }
}

TEST(RequestHeaders, CurrentTableSendsABrowsersLinesClassicNone) {
  for (const EngineProfile& profile : current_profiles()) {
    // Every current row yields a Windows browser User-Agent first, a Chinese Accept-Language line,
    // and a closing CR LF.
    const std::string headers = request_header_text(profile);
    EXPECT_TRUE(headers.starts_with("User-Agent: Mozilla/5.0 (Windows NT 10.0")) << headers;
    EXPECT_NE(headers.find("\r\nAccept-Language: zh-CN,zh;q=0.9\r\n"), std::string::npos) << headers;
    EXPECT_TRUE(headers.ends_with("\r\n"));
  }
  // The first four classic rows send no extra header text at all.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(request_header_text(classic_profiles()[i]), "");
}

TEST(SelectEngine, FirstCheckedButtonWins) {
  using Buttons = std::array<bool, kEngineCount>;
  EXPECT_EQ(select_engine(Buttons{true, false, false, false}), SearchEngine::Baidu);
  EXPECT_EQ(select_engine(Buttons{false, true, false, false}), SearchEngine::Search360);
  EXPECT_EQ(select_engine(Buttons{false, false, true, false}), SearchEngine::Sogou);
  EXPECT_EQ(select_engine(Buttons{false, false, false, true}), SearchEngine::Google);
  // With several buttons checked, the lowest index wins: 360 over Sogou and Google, Baidu over
  // Google.
  EXPECT_EQ(select_engine(Buttons{false, true, true, true}), SearchEngine::Search360);
  EXPECT_EQ(select_engine(Buttons{true, false, false, true}), SearchEngine::Baidu);
  // No button checked gives no engine, not a default one.
  EXPECT_EQ(select_engine(Buttons{false, false, false, false}), std::nullopt);
  // The fifth button, zero-filled in the four-value lists above, picks Bing, and Google still
  // beats it when both are checked.
  EXPECT_EQ(select_engine(Buttons{false, false, false, false, true}), SearchEngine::Bing);
  EXPECT_EQ(select_engine(Buttons{false, false, false, true, true}), SearchEngine::Google);
}

TEST(EngineProfiles, TableRowsMatchTheirEngines) {
  for (int i = 0; i < kEngineCount; ++i) {
    // Row i must hold engine i, since the tables are looked up by the enum value.
    EXPECT_EQ(static_cast<int>(engine_profiles()[i].engine), i);
  }
  EXPECT_EQ(engine_profile(SearchEngine::Baidu).redirect_prefix, "http://www.baidu.com/link?url=");
}

}  // namespace
}  // namespace vd
