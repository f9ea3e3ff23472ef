// The transfer loop: many transfers on one thread, pages set up as plain requests of the same lines are.
#include "web/transfer_loop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/blocking_web.h"
#include "tests/support/http_server.h"
#include "tests/support/refusing_port.h"
#include "text/gbk_literal.h"
#include "web/connect_to.h"
#include "web/cookie_store.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;
using test::HttpReply;
using test::HttpRequest;
using test::HttpServer;
using test::RefusingPort;

// Runs the loop until nothing is pending or the time is up.
void run_until_done(TransferLoop& loop, std::chrono::seconds most = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (loop.pending() > 0 && std::chrono::steady_clock::now() < deadline) loop.run_for(100ms);
}

FetchedPage fetch_in_loop(TransferLoop& loop, const PageRequest& request, std::string_view proxy = {}) {
  std::optional<FetchedPage> got;
  const ProxyRoute route = proxy.empty() ? ProxyRoute{} : read_proxy_url(proxy)->route;
  loop.fetch_page(request, route, [&](FetchedPage&& page) { got = std::move(page); });
  run_until_done(loop);
  EXPECT_TRUE(got.has_value());
  return got.value_or(FetchedPage{});
}

class TransferLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    clear_cookie_store();
    clear_connect_to();
  }
  void TearDown() override { clear_connect_to(); }

  HttpServer server;
  TransferLoop loop;
};

// A page is a GET of its header lines with a 10-second time-out: the same bytes on the wire as a request of
// any kind with those lines, its body read by its declaration. A query on a loop that keeps its
// connections is answered as one on a loop of its own.
TEST_F(TransferLoopTest, PagesAsPlainRequestsHaveThemAndQueriesOnAnyLoop) {
  ASSERT_TRUE(loop.ok());
  server.on("/s", HttpReply::page("<html><meta charset=\"utf-8\">外星人</html>", "text/html; charset=utf-8"));
  server.on("/moved", HttpReply::redirect("/s"));
  server.on("/link", HttpReply::redirect("http://target.test/a?b"));
  server.on("/refresh", HttpReply::page("<meta http-equiv=\"refresh\" content=\"0;url=http://r.test/\">"));
  const PageRequest requests[] = {
      {server.url("/s?wd=1"), "User-Agent: agent\r\nAccept-Language: zh-CN\r\n"},
      {server.url("/moved"), ""},
      {server.url("/missing"), "Accept-Encoding: gzip\r\n"},
  };
  for (const PageRequest& request : requests) {
    SCOPED_TRACE(request.url);
    server.clear_requests();
    WebRequestOptions options;
    options.extra_headers = request.extra_headers;
    options.timeout_seconds = 10;
    const WebResponse plain = test::web_request(request.url, options);
    const FetchedPage looped = fetch_in_loop(loop, request);
    EXPECT_EQ(looped.body, plain.body);
    EXPECT_EQ(looped.text, decode_page_body(plain.body, header_value(plain.headers, "Content-Type")));
    EXPECT_EQ(looped.charset, declared_charset(header_value(plain.headers, "Content-Type"), plain.body));
    EXPECT_EQ(looped.final_url, plain.final_url);
    EXPECT_FALSE(looped.timed_out);
    EXPECT_TRUE(looped.foreign_coding.empty());
    const std::vector<HttpRequest> seen = server.requests();
    ASSERT_EQ(seen.size() % 2, 0u);
    for (std::size_t i = 0; i < seen.size() / 2; ++i) EXPECT_EQ(seen[seen.size() / 2 + i].raw, seen[i].raw);
  }
  for (const char* path : {"/link", "/refresh", "/missing"}) {
    SCOPED_TRACE(path);
    server.clear_requests();
    const RedirectReply blocking = test::query_redirect_reply(server.url(path));
    std::optional<RedirectReply> looped;
    loop.query_redirect(server.url(path), {}, [&](RedirectReply&& reply) { looped = std::move(reply); });
    run_until_done(loop);
    ASSERT_TRUE(looped.has_value());
    EXPECT_EQ(looped->location, blocking.location);
    EXPECT_EQ(looped->body, blocking.body);
    const std::vector<HttpRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].raw, seen[0].raw);
  }
}

// Every transfer is under way at once: the server holds its answers until all requests have arrived.
TEST_F(TransferLoopTest, TransfersRunAtOnceAndCallbacksMayStartMore) {
  constexpr std::size_t kPages = 6;
  server.otherwise([&](const HttpRequest& request) {
    if (request.path == "/next") return HttpReply::page("next");
    const bool together = server.wait_for_requests(kPages, 5s);
    return HttpReply::page(together ? "together" : "alone");
  });
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kPages; ++i) {
    loop.fetch_page({server.url("/p" + std::to_string(i)), ""}, {}, [&](FetchedPage&& page) {
      texts.push_back(page.text);
      if (texts.size() == 1)
        loop.fetch_page({server.url("/next"), ""}, {},
                        [&](FetchedPage&& next) { texts.push_back(next.text); });
    });
  }
  EXPECT_EQ(loop.pending(), kPages);
  run_until_done(loop);
  ASSERT_EQ(texts.size(), kPages + 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "together"), static_cast<long>(kPages));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "next"), 1);
}

// What the page is when no answer comes, or a proxy could not carry the request.
TEST_F(TransferLoopTest, FailuresTimeOutsAndProxies) {
  RefusingPort refusing;
  HttpServer silent;
  silent.otherwise([](const HttpRequest&) { return HttpReply::silent(); });
  HttpServer failing_proxy;
  failing_proxy.otherwise([](const HttpRequest&) {
    HttpReply reply = HttpReply::page("<html>bad gateway</html>");
    reply.status = 502;
    return reply;
  });
  server.on("/s", HttpReply::page("found"));
  const std::string refused_url = "http://127.0.0.1:" + std::to_string(refusing.port());
  loop.set_page_timeout(300ms);
  struct Case {
    const char* name;
    PageRequest request;
    std::string proxy;
    std::string text;  // empty: a failed page
    bool timed_out = false;
    bool proxied = false;  // the server saw the request in a proxy's form
  };
  const Case cases[] = {
      {"refused", {refused_url + "/s", ""}, "", ""},
      {"not a request at all", {"http://bad host/s", ""}, "", ""},
      {"silent", {silent.url("/s"), ""}, "", timeout_message(), true},
      {"through a proxy", {"http://www.example.test/s", ""}, server.url("/"), "found", false, true},
      {"a proxy that refuses", {server.url("/s"), ""}, refused_url, ""},
      {"a proxy that cannot reach the server", {server.url("/s"), ""}, failing_proxy.url("/"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    const FetchedPage page = fetch_in_loop(loop, c.request, c.proxy);
    EXPECT_EQ(page.text, c.text);
    EXPECT_EQ(page.timed_out, c.timed_out);
    if (c.proxied) {
      ASSERT_EQ(server.request_count(), 1u);
      EXPECT_TRUE(server.requests()[0].proxied);
      EXPECT_EQ(server.requests()[0].target, "http://www.example.test/s");
    }
  }
}

// The loop's budget counts the bodies of the pages it handed over while they live: a page that would go
// past it is cut (incomplete), and once the pages held are let go the next one arrives whole.
TEST_F(TransferLoopTest, PagesHeldAtOnceShareOneBudget) {
  const std::string body(60000, 'b');
  server.on("/p", HttpReply::page(body));
  loop.set_body_budget(100000);
  FetchedPage first = fetch_in_loop(loop, {server.url("/p"), ""});
  EXPECT_FALSE(first.cut);
  EXPECT_EQ(first.body, body);
  const FetchedPage copy = first;  // a copy shares the hold
  first = {};
  const FetchedPage second = fetch_in_loop(loop, {server.url("/p"), ""});
  EXPECT_TRUE(second.cut) << "the copy of the first still holds its share";
  EXPECT_EQ(second.body.size(), 40000u);
}

TEST_F(TransferLoopTest, ABudgetLetGoOfIsFreeAgain) {
  const std::string body(60000, 'b');
  server.on("/p", HttpReply::page(body));
  loop.set_body_budget(100000);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const FetchedPage page = fetch_in_loop(loop, {server.url("/p"), ""});
    EXPECT_FALSE(page.cut);
    EXPECT_EQ(page.body, body);
  }
}

}  // namespace
}  // namespace vd
