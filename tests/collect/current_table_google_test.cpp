// The current table's Google entry on small pages, each made to show one piece of Google's markup: the
// sitelinks under a result, in the layouts of several years, and a search that found nothing on a page
// that also carries the refresh of Google's no-JavaScript page.
#include <gtest/gtest.h>

#include "collect/run/page_step.h"
#include "tests/collect/collect_fakes.h"
#include "text/gbk_literal.h"
#include "text/regex_service.h"

namespace vd {
namespace {

using namespace vd::literals;

const EngineProfile& google() { return current_profiles()[static_cast<int>(SearchEngine::Google)]; }

struct PageRead {
  std::vector<std::string> links;
  PageOutcome outcome = PageOutcome::end_of_results;
};

PageRead read_google_page(const std::string& page, const std::string& final_url = {}) {
  const std::string url = build_request_url(google(), "x", 1);
  test::FakeWeb web;
  web.pages[url] = page;
  if (!final_url.empty()) web.final_urls[url] = final_url;
  PageRead read;
  for (const ResultEntry& entry : test::read_page_alone(web, google(), "x", &read.outcome, false).entries)
    read.links.push_back(entry.link);
  return read;
}

// Google's basic page of 2012: the page laid out in a table, results as ol > li.g, full sitelinks in a
// table below the first result's heading, one-line sitelinks (div.osl) below the second's.
const char kSitelinks2012[] =
    "<html><body><table id=mn><tr><td id=leftnav><h3>Search tools</h3></td><td><div id=center_col>"
    "<div id=res><div id=search><div id=ires><ol>"
    "<li class=g><h3 class=r><a href=\"/url?q=http://www.nbc.com/&amp;sa=U&amp;ei=a\">NBC</a></h3>"
    "<div class=s><cite>www.nbc.com/</cite><span class=st>The official site.</span></div>"
    "<table class=nrgt><tr class=mslg><td><div class=sld><h3 class=r>"
    "<a href=\"/url?q=http://www.nbc.com/video/&amp;sa=U\">Watch Full Episodes</a></h3>"
    "<div class=s>Episodes of your favourite shows.</div></div></td>"
    "<td><div class=sld><h3 class=r><a href=\"/url?q=http://www.nbc.com/shows/&amp;sa=U\">Shows</a></h3>"
    "</div></td></tr><tr class=mslg><td><div class=sld><h3 class=r>"
    "<a href=\"/url?q=http://www.nbc.com/schedule/&amp;sa=U\">Schedule</a></h3></div></td></tr></table></li>"
    "<li class=g><h3 class=r><a href=\"/url?q=http://www.nbc.com/the-voice/&amp;sa=U\">The Voice</a></h3>"
    "<div class=s><span class=st>The Voice on NBC.</span><div class=osl>"
    "<a href=\"/url?q=http://www.nbc.com/the-voice/video/&amp;sa=U\">Video</a></div></div></li>"
    "<li class=g><h3 class=r><a href=\"/url?q=http://en.wikipedia.org/wiki/NBC&amp;sa=U\">NBC - Wikipedia</a>"
    "</h3></li>"
    "</ol></div></div></div></div></td></tr></table></body></html>";

// A result of the 2020s: its heading link a > h3, the sitelinks h3 > a in a table after it.
const char kSitelinksTable[] =
    "<html><body><div id=search><div id=rso>"
    "<div class=g><div data-hveid=CAEQAA><div class=yuRUbf><a href=\"https://github.com/ggml-org/llama.cpp\">"
    "<h3>GitHub - ggml-org/llama.cpp</h3></a></div><div class=VwiC3b>LLM inference in C/C++</div></div>"
    "<div><table class=jmjoTe><tbody><tr class=mslg><td><div class=usJj9c><h3>"
    "<a href=\"https://github.com/ggml-org/llama.cpp/releases\">Releases</a></h3><div>Tags</div></div></td>"
    "<td><div class=usJj9c><h3><a href=\"https://github.com/ggml-org/llama.cpp/issues\">Issues</a></h3>"
    "</div></td></tr><tr class=mslg><td><div class=usJj9c><h3>"
    "<a href=\"https://github.com/ggml-org/llama.cpp/pulls\">Pull requests</a></h3></div></td></tr>"
    "</tbody></table></div></div>"
    "<div class=g><div data-hveid=CAIQAA><div class=yuRUbf>"
    "<a href=\"https://github.com/ggml-org/llama.cpp/discussions\"><h3>Discussions</h3></a></div></div></div>"
    "<div class=g><div data-hveid=CAMQAA><div class=yuRUbf>"
    "<a href=\"https://en.wikipedia.org/wiki/Llama.cpp\"><h3>llama.cpp - Wikipedia</h3></a></div></div></div>"
    "</div></div></body></html>";

// The same result in 2025's markup: the sitelinks a list of heading links inside the result's block.
std::string sitelinks_list(const std::string& list, const std::string& item) {
  std::string sitelinks;
  for (const char* name : {"releases", "issues", "pulls"}) {
    sitelinks += "<" + item + "><div class=usJj9c><a href=\"https://github.com/ggml-org/llama.cpp/" + name +
                 "\"><h3>" + name + "</h3></a><div>About " + name + "</div></div></" +
                 item.substr(0, item.find(' ')) + ">";
  }
  return "<html><body><div id=search><div id=rso>"
         "<div class=MjjYud><div class=tF2Cxc data-hveid=CAEQAA><div class=yuRUbf><div><span>"
         "<a href=\"https://github.com/ggml-org/llama.cpp\"><h3>GitHub - ggml-org/llama.cpp</h3></a>"
         "</span></div></div><div class=VwiC3b>LLM inference in C/C++</div><div class=Ww4FFb><" +
         list + ">" + sitelinks + "</" + list.substr(0, list.find(' ')) +
         "></div></div></div>"
         "<div class=MjjYud><div class=tF2Cxc data-hveid=CAIQAA><div class=yuRUbf>"
         "<a "
         "href=\"https://github.com/ggml-org/llama.cpp/discussions\"><h3>Discussions</h3></a></div></div></"
         "div>"
         "<div class=MjjYud><div class=tF2Cxc data-hveid=CAMQAA><div class=yuRUbf>"
         "<a href=\"https://en.wikipedia.org/wiki/Llama.cpp\"><h3>llama.cpp - "
         "Wikipedia</h3></a></div></div></div>"
         "</div></div></body></html>";
}

// Sitelinks are left out; the organic results, those of the same site included, all come out.
TEST(CurrentTableGoogle, SitelinksAreNotResults) {
  const std::vector<std::string> nbc = {"http://www.nbc.com/", "http://www.nbc.com/the-voice/",
                                        "http://en.wikipedia.org/wiki/NBC"};
  const std::vector<std::string> llama = {"https://github.com/ggml-org/llama.cpp",
                                          "https://github.com/ggml-org/llama.cpp/discussions",
                                          "https://en.wikipedia.org/wiki/Llama.cpp"};
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> links;
  } cases[] = {
      {"2012, a table below the heading", kSitelinks2012, nbc},
      {"2020s, a table below the heading", kSitelinksTable, llama},
      {"2025, a list inside the result", sitelinks_list("ul class=FxLDp", "li class=MYVUIe"), llama},
      {"2025, a list by its role", sitelinks_list("div role=list", "div role=listitem"), llama},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageRead read = read_google_page(c.page);
    EXPECT_EQ(read.links, c.links);
    EXPECT_EQ(read.outcome, PageOutcome::results);
  }
}

// Google's pages of 2026 carry, for a client without JavaScript, a refresh to the page that asks for
// it. A page that says the search found nothing is the end of the results all the same; the page that
// only asks for JavaScript, and a captcha page, are verification pages.
TEST(CurrentTableGoogle, ASearchThatFoundNothingIsTheEndNotAVerification) {
  const std::string refresh =
      "<noscript><meta content=\"0;url=/httpservice/retry/enablejs?sei=Xy1\" http-equiv=\"refresh\">"
      "<div style=\"display:block\">Please click <a href=\"/httpservice/retry/enablejs?sei=Xy1\">here</a> "
      "if you are not redirected within a few seconds.</div></noscript>";
  const auto page = [&](const std::string& body) {
    return "<!DOCTYPE html><html lang=\"en\"><head><title>qwzxv - Google Search</title>" + refresh +
           "</head><body><div id=main><div id=center_col><div id=res>" + body +
           "<div id=search><div id=rso></div></div></div></div><div id=botstuff></div></div></body></html>";
  };
  const struct {
    const char* name;
    std::string page;
    std::string final_url;
    PageOutcome outcome;
  } cases[] = {
      {"nothing found",
       page("<div id=topstuff><div class=card-section><p role=heading>Your search - <em>qwzxv</em> - did not "
            "match any documents.</p><p>Suggestions:</p><ul><li>Make sure that all words are spelled "
            "correctly.</li></ul></div></div>"),
       "", PageOutcome::end_of_results},
      {"nothing found, in Chinese",
       page("<div id=topstuff><p>" + "找不到和您查询的“<em>qwzxv</em>”相符的内容或信息。"_gbk + "</p></div>"),
       "", PageOutcome::end_of_results},
      {"a keyword with a captcha's words that found nothing",
       page("<div id=topstuff><p>Your search - <em>unusual traffic qwzxv</em> - did not match any "
            "documents.</p></div>"),
       "", PageOutcome::end_of_results},
      {"the page that asks for JavaScript", page(""), "", PageOutcome::verification},
      {"the captcha page",
       "<html><body>Our systems have detected unusual traffic from your computer network."
       "</body></html>",
       "", PageOutcome::verification},
      {"sent to the captcha page, whatever it says", page("<p>did not match any documents</p>"),
       "https://www.google.com/sorry/index?continue=https://www.google.com/search",
       PageOutcome::verification},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageRead read = read_google_page(c.page, c.final_url);
    EXPECT_TRUE(read.links.empty());
    EXPECT_EQ(read.outcome, c.outcome);
  }
}

}  // namespace
}  // namespace vd
