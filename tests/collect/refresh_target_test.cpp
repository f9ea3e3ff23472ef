#include "collect/reading/refresh_target.h"

#include <gtest/gtest.h>

#include "collect/engines/engine_profile.h"
#include "collect/links/link_rule.h"
#include "tests/collect/collect_fakes.h"
#include "text/regex_service.h"

namespace vd {
namespace {

TEST(RefreshTarget, MetaRefreshAndLocationReplace) {
  struct Case {
    std::string body;
    std::string target;
  } const cases[] = {
      // As Baidu answers a redirect link without a Location: a script and a meta refresh for no script.
      {"<meta content=\"always\" name=\"referrer\"><script>try{if(window.opener&&window.opener.location.href)"
       "{window.opener=null}}catch(e){}window.location.replace(\"http://www.example.com/a?b=1\")</script>"
       "<noscript><META http-equiv=\"refresh\" content=\"0;URL='http://www.example.com/a?b=1'\"></noscript>",
       "http://www.example.com/a?b=1"},
      {"<meta http-equiv=refresh content=\"5; url=http://x.test/p&amp;q=1\">", "http://x.test/p&q=1"},
      {"<meta content=\"0 ; URL = http://x.test/\" http-equiv='Refresh' />", "http://x.test/"},
      // The meta wins over a script that points elsewhere.
      {"<meta\nhttp-equiv=\"refresh\"\ncontent=\"0;url=http://meta.test/\">"
       "<script>location.replace('http://script.test/')</script>",
       "http://meta.test/"},
      {"<script>window.location.replace( 'http:\\/\\/y.test\\/p' );</script>", "http://y.test/p"},
      // A meta that is not a refresh, and a refresh without an address, give way to the script.
      {"<meta http-equiv=\"content-type\" content=\"text/html; url=http://no.test/\">"
       "<meta http-equiv=\"refresh\" content=\"30\"><script>location.replace(\"http://yes.test/\")</script>",
       "http://yes.test/"},
      {"<metadata http-equiv=\"refresh\" content=\"0;url=http://no.test/\">", ""},
      {"<script>location.replace(target)</script>", ""},
      {"<script>location.replace(\"http://cut.test/", ""},
      {"<html><body>moved</body></html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(refresh_target(c.body), c.target) << c.body;
}

TEST(RefreshTarget, RedirectLinkAnsweredWithAPage) {
  const EngineProfile& baidu = engine_profile(SearchEngine::Baidu);
  test::FakeWeb web;
  const std::string with_location = "http://www.baidu.com/link?url=L";
  const std::string with_page = "http://www.baidu.com/link?url=P";
  const std::string with_neither = "http://www.baidu.com/link?url=N";
  web.redirects[with_location] = "http://location.test/";
  web.redirect_bodies[with_location] = "<meta http-equiv=\"refresh\" content=\"0;url=http://ignored.test/\">";
  web.redirect_bodies[with_page] = "<meta http-equiv=\"refresh\" content=\"0;url=http://page.test/\">";
  web.redirect_bodies[with_neither] = "<html>gone</html>";
  // A page of the three links, read through the page step's stages.
  web.pages[build_request_url(SearchEngine::Baidu, "k", 1)] =
      test::baidu_page({{with_location, "L"}, {with_page, "P"}, {with_neither, "N"}});
  const PageEntries page = test::read_page_alone(web, baidu, "k");
  ASSERT_EQ(page.entries.size(), 3u);
  EXPECT_EQ(page.entries[0].link, "http://location.test/");
  EXPECT_EQ(page.entries[1].link, "http://page.test/");
  EXPECT_EQ(page.entries[2].link, with_neither);
  EXPECT_TRUE(page.redirect_failed);
  EXPECT_EQ(web.queried, (std::vector<std::string>{with_location, with_page, with_neither}));
}

// What a redirect answer gives as the link: made absolute against the queried address, without the bytes
// that would break a line, and nothing at all when it is no web address a browser would follow.
TEST(RedirectTarget, AnswersThatAreNoUsableTarget) {
  const std::string queried = "http://www.baidu.com/link?url=abc";
  const struct {
    const char* name;
    RedirectReply answer;
    std::string target;
  } cases[] = {
      {"absolute", {"https://t.test/a?b=1", ""}, "https://t.test/a?b=1"},
      {"relative path", {"/moved/here?x=1", ""}, "http://www.baidu.com/moved/here?x=1"},
      {"scheme-relative", {"//t.test/p", ""}, "http://t.test/p"},
      {"line breaks and tabs inside",
       {"http://t.test/a\r\nSet-Cookie: x\t", ""},
       "http://t.test/aSet-Cookie: x"},
      {"relative refresh page",
       {"", "<meta http-equiv=refresh content='0;url=/r'>"},
       "http://www.baidu.com/r"},
      {"empty", {"", ""}, ""},
      {"blank", {"   ", ""}, ""},
      {"not a web address", {"javascript:alert(1)", ""}, ""},
      {"ftp", {"ftp://t.test/", ""}, ""},
      {"zero byte", {std::string("http://t.test/\0x", 16), ""}, ""},
      {"a megabyte long", {"http://t.test/" + std::string(1 << 20, 'a'), ""}, ""},
  };
  for (const auto& c : cases) {
    RedirectReply answer = c.answer;
    EXPECT_EQ(redirect_target(std::move(answer), queried), c.target) << c.name;
  }
}

}  // namespace
}  // namespace vd
