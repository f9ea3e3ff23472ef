// A request of any kind on the transfer loop (TransferLoop::request), asked for one at a time.
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/blocking_web.h"
#include "tests/support/http_server.h"
#include "text/gbk_literal.h"
#include "web/connect_to.h"
#include "web/cookie_store.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::fetch_page;
using test::HttpReply;
using test::HttpServer;
using test::web_request;

const std::string agent_line =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)\r\n";
const std::string accept_line =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
const std::string language_line = "Accept-Language: zh-cn\r\n";

class WebRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    clear_cookie_store();
    clear_connect_to();
  }
  void TearDown() override { clear_connect_to(); }

  std::string host_line() const { return "Host: " + server.authority() + "\r\n"; }

  HttpServer server;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(WebRequestTest, FetchPageSendsItsLinesInOrder) {
  server.on("/s", HttpReply::page("<html>result</html>"));
  const std::string url = server.url("/s?wd=abc&pn=10");
  EXPECT_EQ(fetch_page(url), "<html>result</html>");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].raw, "GET /s?wd=abc&pn=10 HTTP/1.1\r\n" + host_line() + agent_line +
                                          accept_line + "Referer: " + url + "\r\n" + language_line + "\r\n");
}

TEST_F(WebRequestTest, AnEmptyOrBlankUrlMakesNoRequest) {
  for (const std::string& url : std::vector<std::string>{"", "   ", "　"_gbk}) {
    const WebResponse response = web_request(url);
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(response.final_url, "");
    EXPECT_FALSE(response.timed_out);
    EXPECT_EQ(response.end, TransferEnd::unanswered);
    // Not even when its time is up before it begins.
    WebRequestOptions no_time;
    no_time.timeout_seconds = 0;
    EXPECT_EQ(web_request(url, no_time).body, "");
  }
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST_F(WebRequestTest, AUrlWithoutSchemeIsRequestedOverHttp) {
  server.on("/p", HttpReply::page("ok"));
  const std::string url = server.authority() + "/p";
  std::string final_url;
  EXPECT_EQ(fetch_page(url, PageTextDecoding::by_declaration, &final_url), "ok");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].header("Referer"), "http://" + url);
  EXPECT_EQ(final_url, "http://" + url);
}

TEST_F(WebRequestTest, HeaderRulesOnTheWire) {
  server.on("/h", HttpReply::page("ok"));
  const std::string url = server.url("/h");
  const std::string referer_line = "Referer: " + url + "\r\n";
  struct Case {
    const char* name;
    std::string extra_headers;
    std::string cookies;
    std::string lines;  // the request's lines after Host
  };
  const Case cases[] = {
      {"defaults", "", "", agent_line + accept_line + referer_line + language_line},
      {"caller's agent is the agent and is sent once", "User-Agent:  Spider/2 \r\n", "",
       "User-Agent:  Spider/2 \r\n" + accept_line + referer_line + language_line},
      {"language line: no Accept, no second language line", "Accept-Language: en\r\n", "",
       agent_line + "Accept-Language: en\r\n" + referer_line},
      {"marker: no Referer", "RefererNo\r\n", "", agent_line + accept_line + language_line},
      {"caller's Referer kept", "Referer: http://elsewhere/\r\n", "",
       agent_line + "Referer: http://elsewhere/\r\n" + accept_line + language_line},
      {"explicit cookies", "", "a=1; b=2",
       agent_line + accept_line + referer_line + language_line + "Cookie: a=1; b=2\r\n"},
      {"blank cookies give an empty Cookie line", "", "   ",
       agent_line + accept_line + referer_line + language_line + "Cookie:\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    WebRequestOptions options;
    options.extra_headers = c.extra_headers;
    options.cookies = c.cookies;
    options.timeout_seconds = 10;
    EXPECT_EQ(web_request(url, options).body, "ok");
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].header_block(), host_line() + c.lines);
  }
}

TEST_F(WebRequestTest, PostSendsItsBodyWithContentLines) {
  server.on("/form", HttpReply::page("posted"));
  const std::string url = server.url("/form");
  WebRequestOptions options;
  options.method = RequestMethod::post;
  options.body = std::string("a=1&b=2\0c3", 10) + "4";  // 11 bytes, one of them zero
  options.cookies = "k=v";
  EXPECT_EQ(web_request(url, options).body, "posted");

  options.body.clear();
  options.cookies.clear();
  EXPECT_EQ(web_request(url, options).body, "posted");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, "POST /form HTTP/1.1\r\n" + host_line() + agent_line + accept_line +
                                 "Referer: " + url + "\r\n" + language_line +
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n"
                                 "Cookie: k=v\r\n\r\n" +
                                 options.body.assign(std::string("a=1&b=2\0c3", 10) + "4"));
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].header_count("Content-Type"), 0);
  EXPECT_EQ(requests[1].header_count("Content-Length"), 0);
  EXPECT_EQ(requests[1].body, "");
}

TEST_F(WebRequestTest, ALargePostGoesOutWithoutWaitingForContinue) {
  server.on("/big", HttpReply::page("ok"));
  WebRequestOptions options;
  options.method = RequestMethod::post;
  options.body = std::string(200000, 'x');
  options.timeout_seconds = 10;
  EXPECT_EQ(web_request(server.url("/big"), options).body, "ok");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].header_count("Expect"), 0);
  EXPECT_EQ(server.requests()[0].body.size(), 200000u);
}

TEST_F(WebRequestTest, CookiesSetByOneResponseGoWithTheNextRequestToTheHost) {
  server.on("/login", HttpReply::page("in")
                          .with_header("Set-Cookie", "sid=abc; path=/")
                          .with_header("Set-Cookie", "lang=zh"));
  server.on("/next", HttpReply::page("next"));
  const WebResponse login = web_request(server.url("/login"));
  EXPECT_EQ(login.body, "in");
  EXPECT_EQ(login.cookies_received, "sid=abc;lang=zh;");

  EXPECT_EQ(fetch_page(server.url("/next")), "next");
  // Explicit cookies: the store is neither read nor written, only the caller's line goes out.
  WebRequestOptions explicit_cookies;
  explicit_cookies.cookies = "mine=1";
  EXPECT_EQ(web_request(server.url("/next"), explicit_cookies).body, "next");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header_count("Cookie"), 0);
  // The order of the store's cookies is the client's.
  const std::string sent = requests[1].header("Cookie").value_or("");
  EXPECT_TRUE(sent == "sid=abc; lang=zh" || sent == "lang=zh; sid=abc") << sent;
  EXPECT_EQ(requests[2].header_count("Cookie"), 1);
  EXPECT_EQ(requests[2].header("Cookie"), "mine=1");
}

TEST_F(WebRequestTest, CookiesReceivedWithExplicitCookiesAreStoredUnderTheHost) {
  server.on("/set", HttpReply::page("set").with_header("Set-Cookie", "token=t1"));
  server.on("/use", HttpReply::page("use"));
  WebRequestOptions options;
  options.cookies = "mine=1";
  const WebResponse set = web_request(server.url("/set"), options);
  EXPECT_EQ(set.body, "set");
  EXPECT_EQ(set.cookies_received, "token=t1;");
  EXPECT_EQ(cookie_store_lines(), std::vector<std::string>{"127.0.0.1\tFALSE\t/\tFALSE\t0\ttoken\tt1"});
  EXPECT_EQ(fetch_page(server.url("/use")), "use");
  EXPECT_EQ(server.requests().back().header("Cookie"), "token=t1");
}

TEST_F(WebRequestTest, AHeaderBlockOfAnyLengthIsTakenWholeWithItsCookies) {
  HttpReply reply = HttpReply::page("body");
  for (int i = 0; i < 40; ++i) reply.with_header("X-Filler-" + std::to_string(i), std::string(200, 'f'));
  reply.with_header("Set-Cookie", "late=1; path=/");
  server.on("/long", reply);
  const std::string wire = reply.wire_bytes();
  const std::string expected_block = wire.substr(0, wire.size() - reply.body.size());
  ASSERT_GT(expected_block.size(), 4096u);

  const WebResponse response = web_request(server.url("/long"));
  EXPECT_EQ(response.body, "body");
  EXPECT_EQ(response.headers, expected_block);
  EXPECT_EQ(response.cookies_received, "late=1;");
  fetch_page(server.url("/long"));
  EXPECT_EQ(server.requests().back().header("Cookie"), "late=1");
}

TEST_F(WebRequestTest, RedirectsFollowedOrReturnedThemselves) {
  server.on("/from", HttpReply::redirect("/to"));
  server.on("/to", HttpReply::page("arrived"));
  WebRequestOptions options;
  WebResponse response = web_request(server.url("/from"), options);
  EXPECT_EQ(response.body, "arrived");
  EXPECT_TRUE(response.headers.starts_with("HTTP/1.1 200 OK\r\n")) << response.headers;
  EXPECT_EQ(response.headers.find("Location"), std::string::npos);
  EXPECT_EQ(response.final_url, server.url("/to"));
  ASSERT_EQ(server.request_count(), 2u);
  EXPECT_EQ(server.requests()[1].target, "/to");

  server.clear_requests();
  options.allow_redirects = false;
  response = web_request(server.url("/from"), options);
  EXPECT_EQ(response.body, "moved");
  EXPECT_TRUE(response.headers.starts_with("HTTP/1.1 302 Found\r\n")) << response.headers;
  EXPECT_NE(response.headers.find("\r\nLocation: /to\r\n"), std::string::npos) << response.headers;
  EXPECT_EQ(response.final_url, server.url("/from"));
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(WebRequestTest, BodiesComeBackWhateverTheStatus) {
  server.on("/missing", HttpReply::not_found("<h1>gone</h1>"));
  server.on("/zero", HttpReply::page(std::string("before\0after", 12)));
  EXPECT_EQ(fetch_page(server.url("/missing")), "<h1>gone</h1>");
  EXPECT_EQ(web_request(server.url("/zero")).body, std::string("before\0after", 12));
  EXPECT_EQ(fetch_page(server.url("/zero")), "before");
}

TEST_F(WebRequestTest, FetchPageDecodesAPageThatDeclaresUtf8) {
  server.on("/u", HttpReply::page("<meta charset=\"utf-8\">外星人"));
  EXPECT_EQ(fetch_page(server.url("/u")), "<meta charset=\"utf-8\">" + "外星人"_gbk);
  EXPECT_EQ(fetch_page(server.url("/u"), PageTextDecoding::none), "<meta charset=\"utf-8\">外星人");
  WebRequestOptions options;
  EXPECT_EQ(web_request(server.url("/u"), options).body, "<meta charset=\"utf-8\">外星人");
  options.conversion = TextConversion::utf8_to_gbk;
  EXPECT_EQ(web_request(server.url("/u"), options).body, "<meta charset=\"utf-8\">" + "外星人"_gbk);
}

TEST_F(WebRequestTest, TheBodyIsCutAtItsLimit) {
  server.on("/huge", HttpReply::page(std::string(300000, 'b')));
  WebRequestOptions options;
  options.body_limit = 1000;
  const WebResponse response = web_request(server.url("/huge"), options);
  EXPECT_EQ(response.body, std::string(1000, 'b'));
  EXPECT_TRUE(response.body_cut);
  EXPECT_EQ(response.end, TransferEnd::whole);
  EXPECT_TRUE(response.headers.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(default_body_limit, 64u << 20);
}

TEST_F(WebRequestTest, AConnectionClosedHalfWayGivesWhatArrived) {
  HttpReply reply = HttpReply::page("0123456789");
  reply.cut_at = reply.wire_bytes().size() - 6;
  reply.close_after_cut = true;
  server.on("/cut", reply);
  EXPECT_EQ(fetch_page(server.url("/cut")), "0123");
  EXPECT_EQ(web_request(server.url("/cut")).end, TransferEnd::broken);
}

TEST_F(WebRequestTest, SpacesGoOutAsPercent20AndOtherBytesAsTheyStand) {
  server.on("/s", HttpReply::page("ok"));
  const std::string url = server.url("/s?q=a b&k=" + "外星人"_gbk);
  EXPECT_EQ(fetch_page(url), "ok");
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/s?q=a%20b&k=" + "外星人"_gbk);
  EXPECT_EQ(server.requests()[0].header("Referer"), url);
}

TEST_F(WebRequestTest, ConnectToSendsRealHostNamesToTheTestServer) {
  server.otherwise(
      [](const test::HttpRequest& request) { return HttpReply::page("page " + request.target); });
  const std::string port = std::to_string(server.port());
  ASSERT_TRUE(add_connect_to("www.baidu.com:80:127.0.0.1:" + port));
  ASSERT_TRUE(add_connect_to("user:80:127.0.0.1:" + port));
  struct Case {
    std::string url;
    std::string host;
    std::string target;
  };
  const Case cases[] = {
      {"http://WWW.Baidu.com/s?WD=Abc", "www.baidu.com", "/s?WD=Abc"},  // host lower-cased, path kept
      {"http://www.baidu.com:/p", "www.baidu.com", "/p"},               // port 0 is port 80
      {"http://www.baidu.com:abc/q", "www.baidu.com", "/q"},
      {"http://user:pass@www.baidu.com/r", "user", "/r"},  // user information taken for the host
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    server.clear_requests();
    EXPECT_EQ(fetch_page(c.url), "page " + c.target);
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].target, c.target);
    EXPECT_EQ(server.requests()[0].header("Host"), c.host);
    EXPECT_EQ(server.requests()[0].header("Referer"), c.url);
  }
}

TEST_F(WebRequestTest, AHostThatIsNotAHostNameMakesNoRequest) {
  ASSERT_TRUE(add_connect_to("www.baidu.com:80:127.0.0.1:" + std::to_string(server.port())));
  // The query straight after the host stays in the host.
  const WebResponse response = web_request("http://www.baidu.com?wd=1");
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(response.headers, "");
  EXPECT_EQ(response.end, TransferEnd::unanswered);
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST_F(WebRequestTest, AProxyServesHttpUrlsOnly) {
  HttpServer proxy;
  proxy.on("/s", HttpReply::page("via proxy"));
  WebRequestOptions options;
  options.proxy = proxy.authority();
  EXPECT_EQ(web_request("http://www.baidu.com/s?wd=1", options).body, "via proxy");
  ASSERT_EQ(proxy.request_count(), 1u);
  const auto request = proxy.requests()[0];
  EXPECT_TRUE(request.proxied);
  EXPECT_TRUE(request.raw.starts_with("GET http://www.baidu.com/s?wd=1 HTTP/1.1\r\nHost: www.baidu.com\r\n"))
      << request.raw;

  // A secure URL goes direct, here to a server that speaks no TLS, so the handshake never ends.
  ASSERT_TRUE(add_connect_to("www.baidu.com:443:127.0.0.1:" + std::to_string(server.port())));
  options.timeout_seconds = 1;
  EXPECT_EQ(web_request("https://www.baidu.com/s?wd=1", options).body, timeout_message());
  EXPECT_EQ(server.connection_count(), 1u);
  EXPECT_EQ(proxy.connection_count(), 1u);
}

TEST_F(WebRequestTest, ProxyVariablesOfTheEnvironmentAreIgnored) {
  server.on("/p", HttpReply::page("direct"));
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("ALL_PROXY", "http://127.0.0.1:1", 1);
  const std::string page = fetch_page(server.url("/p"));
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(page, "direct");
}

TEST_F(WebRequestTest, ASilentServerGivesTheTimeOutMessageAfterT) {
  server.on("/silent", HttpReply::silent());
  EXPECT_EQ(
      timeout_message(),
      "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk);
  WebRequestOptions options;
  options.timeout_seconds = 1;
  options.conversion = TextConversion::utf8_to_gbk;  // not applied to the message
  const auto start = std::chrono::steady_clock::now();
  const WebResponse response = web_request(server.url("/silent"), options);
  EXPECT_EQ(response.body, timeout_message());
  EXPECT_TRUE(response.timed_out);
  const double waited = seconds_since(start);
  EXPECT_GE(waited, 0.99);
  EXPECT_LT(waited, 3.0);
  EXPECT_EQ(response.headers, "");
  EXPECT_EQ(response.cookies_received, "");
  EXPECT_EQ(response.final_url, "");
}

TEST_F(WebRequestTest, AStalledBodyTimesOut) {
  HttpReply reply = HttpReply::page(std::string(5000, 's'));
  reply.cut_at = reply.wire_bytes().size() - 100;
  server.on("/stall", reply);
  WebRequestOptions options;
  options.timeout_seconds = 1;
  EXPECT_EQ(web_request(server.url("/stall"), options).body, timeout_message());
}

TEST_F(WebRequestTest, ATimeOutOfZeroTimesOutAtOnce) {
  server.on("/p", HttpReply::page("fast"));
  WebRequestOptions options;
  options.timeout_seconds = 0;
  EXPECT_EQ(web_request(server.url("/p"), options).body, timeout_message());
  options.timeout_seconds = -5;
  EXPECT_EQ(web_request(server.url("/p"), options).body, timeout_message());
  EXPECT_EQ(server.connection_count(), 0u);
}

}  // namespace
}  // namespace vd
