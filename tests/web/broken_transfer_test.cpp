// Answers that break off half-way: a page or a redirect query that did not arrive whole is never taken
// for one that did, on the transfer loop, direct and through a proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/forwarding_proxy.h"
#include "tests/support/hostile_servers.h"
#include "tests/support/http_server.h"
#include "tests/support/refusing_port.h"
#include "web/connect_to.h"
#include "web/proxy_url.h"
#include "web/redirect_query.h"
#include "web/transfer_loop.h"
#include "web/web_request.h"

namespace vd {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::HttpServer;

const std::string kPage = "<html><body>" + std::string(20000, 'x') + "</body></html>";

template <typename Result>
Result in_loop(const std::function<void(TransferLoop&, std::function<void(Result&&)>)>& start) {
  TransferLoop loop;
  std::optional<Result> got;
  start(loop, [&](Result&& result) { got = std::move(result); });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (loop.pending() > 0 && std::chrono::steady_clock::now() < deadline) loop.run_for(100ms);
  EXPECT_TRUE(got.has_value());
  return got.value_or(Result{});
}

// The ways a page is fetched: the loop, and the loop through a proxy.
struct Way {
  const char* name;
  std::function<FetchedPage(const PageRequest&, const std::string& proxy)> fetch;
  bool proxied;
};

const Way kWays[] = {
    {"loop",
     [](const PageRequest& request, const std::string&) {
       return in_loop<FetchedPage>(
           [&](TransferLoop& loop, auto done) { loop.fetch_page(request, {}, done); });
     },
     false},
    {"loop through a proxy",
     [](const PageRequest& request, const std::string& proxy) {
       return in_loop<FetchedPage>([&](TransferLoop& loop, auto done) {
         loop.fetch_page(request, read_proxy_url(proxy)->route, done);
       });
     },
     true},
};

class BrokenTransferTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(add_connect_to("www.so.com:80:" + server.authority())); }
  void TearDown() override { clear_connect_to(); }

  HttpServer server;
  test::ForwardingProxy proxy{{.address = "127.0.0.2", .upstream = server.authority()}};
};

TEST_F(BrokenTransferTest, APageCutOffIsBrokenAWholeOneIsNot) {
  struct Case {
    const char* name;
    HttpReply reply;
    bool broken;
    bool empty;  // nothing of it is handed over
  };
  const std::vector<Case> cases = {
      {"whole", HttpReply::page(kPage), false, false},
      {"half of its Content-Length", test::body_cut_off(kPage, kPage.size() / 2), true, false},
      {"headers only, then closed", test::body_cut_off(kPage, 0), true, true},
      {"chunked without its last chunk", test::chunks_without_end(kPage), true, false},
      {"closed before any byte",
       [] {
         HttpReply reply = HttpReply::page(kPage);
         reply.cut_at = 0;
         reply.close_after_cut = true;
         return reply;
       }(),
       false, true},
  };
  for (const Way& way : kWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      server.on("/s", c.reply);
      const FetchedPage page = way.fetch({"http://www.so.com/s", ""}, proxy.url());
      EXPECT_EQ(page.broken, c.broken);
      EXPECT_FALSE(page.cut || page.timed_out);
      EXPECT_EQ(page.body.empty(), c.empty);
      if (!c.broken && !c.empty) {
        EXPECT_EQ(page.body, kPage);
      }
    }
  }
}

// A connection refused is a page that failed, not one that broke off.
TEST_F(BrokenTransferTest, NothingArrivedIsNotBroken) {
  test::RefusingPort refusing;
  clear_connect_to();
  ASSERT_TRUE(add_connect_to("www.so.com:80:127.0.0.1:" + std::to_string(refusing.port())));
  for (const Way& way : kWays) {
    if (way.proxied) continue;
    SCOPED_TRACE(way.name);
    const FetchedPage page = way.fetch({"http://www.so.com/s", ""}, "");
    EXPECT_FALSE(page.broken);
    EXPECT_TRUE(page.body.empty());
  }
}

// A redirect query whose answer broke off in its header block gives no target, not the Location line
// that had arrived; a Location whose header block ended is taken though the connection closes after it.
TEST_F(BrokenTransferTest, ARedirectQueryCutInItsHeadersHasNoTarget) {
  struct Case {
    const char* name;
    HttpReply reply;
    const char* location;
  };
  HttpReply whole = HttpReply::redirect("http://target.example/whole");
  whole.close_connection = true;
  HttpReply cut_body = HttpReply::page("<html>refresh</html>");
  cut_body.cut_at = cut_body.wire_bytes().size() - 5;
  cut_body.close_after_cut = true;
  const std::vector<Case> cases = {
      {"whole", whole, "http://target.example/whole"},
      {"header block cut", test::headers_cut_off("http://target.example/half"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("/link", c.reply);
    const std::string url = "http://www.so.com/link";
    const RedirectReply looped =
        in_loop<RedirectReply>([&](TransferLoop& loop, auto done) { loop.query_redirect(url, {}, done); });
    EXPECT_EQ(looped.location, c.location);
  }
  // A body without Location that broke off gives nothing to read a target from.
  server.on("/link", cut_body);
  const RedirectReply cut = in_loop<RedirectReply>(
      [&](TransferLoop& loop, auto done) { loop.query_redirect("http://www.so.com/link", {}, done); });
  EXPECT_EQ(cut.location, "");
  EXPECT_EQ(cut.body, "");
}

}  // namespace
}  // namespace vd
