// A page or a link on a public engine must not steer the program to the user's own machine or network;
// a request that began there, and hosts the user routed there with connect-to, still work. Every server
// here listens on 127.0.0.1: the "engines" are reached under their real names through the connect-to
// table, the "user's machine" is a server reached by a loopback address or name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/blocking_web.h"
#include "tests/support/hostile_servers.h"
#include "tests/support/http_server.h"
#include "web/connect_to.h"
#include "web/cookie_store.h"
#include "web/redirect_query.h"
#include "web/web_request.h"

namespace vd {
namespace {

using test::fetch_page;
using test::HttpReply;
using test::HttpServer;
using test::PrivateService;
using test::query_redirect_target;
using test::RedirectingEngine;

class PrivateRedirect : public testing::Test {
 protected:
  void SetUp() override {
    clear_cookie_store();
    clear_connect_to();
  }
  void TearDown() override { clear_connect_to(); }
  PrivateService service;
};

TEST_F(PrivateRedirect, APublicEngineCannotSendAPageRequestToTheUsersMachine) {
  const std::vector<std::string> targets = {
      service.url("/s"),                   // a loopback address written out
      service.url_via("localhost", "/s"),  // a name that resolves to loopback
      service.url_via("0.0.0.0", "/s"),    // "this network", which reaches the local machine
      service.url_via("127.1.2.3", "/s"),  // elsewhere in 127/8
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    RedirectingEngine engine(target);
    ASSERT_TRUE(add_connect_to(engine.connect_to("www.so.com")));
    EXPECT_EQ(fetch_page("http://www.so.com/s?q=x"), "");
    EXPECT_EQ(engine.server().request_count(), 1u);
    clear_connect_to();
  }
  EXPECT_EQ(service.reached(), 0u);
}

TEST_F(PrivateRedirect, ARequestThatBeganOnTheUsersMachineFollowsItsRedirects) {
  HttpServer local;
  local.on("/from", HttpReply::redirect(service.url("/to")));
  const std::string page = fetch_page(local.url("/from"));
  EXPECT_NE(page.find("secret"), std::string::npos) << page;
  EXPECT_EQ(service.reached(), 1u);
}

// The engine's own host, routed to 127.0.0.1 by the user's connect-to entry, is followed to, and so is a
// redirect by a name the user routed elsewhere on the machine.
TEST_F(PrivateRedirect, HostsTheUserRoutedAreFollowedTo) {
  HttpServer engine;
  engine.on("/s", HttpReply::redirect("http://www.so.com/moved"));
  engine.on("/moved", HttpReply::redirect("http://mirror.example/page"));
  ASSERT_TRUE(add_connect_to("www.so.com:80:127.0.0.1:" + std::to_string(engine.port())));
  ASSERT_TRUE(add_connect_to("mirror.example:80:127.0.0.1:" + std::to_string(service.server().port())));
  const std::string page = fetch_page("http://www.so.com/s?q=x");
  EXPECT_NE(page.find("secret"), std::string::npos) << page;
  EXPECT_EQ(engine.request_count(), 2u);
  EXPECT_EQ(service.reached(), 1u);
}

// A redirect query's link comes from a page: a name in it that resolves to loopback is not dialled; an
// address written in the link, or a host the user routed, is.
TEST_F(PrivateRedirect, ARedirectQueryDoesNotLetANameLeadToTheUsersMachine) {
  service.server().on("/link", HttpReply::redirect("http://target.example/"));
  EXPECT_EQ(query_redirect_target(service.url_via("localhost", "/link?url=1")), "");
  EXPECT_EQ(service.reached(), 0u);

  EXPECT_EQ(query_redirect_target(service.url("/link?url=3")), "http://target.example/");
  ASSERT_TRUE(add_connect_to("www.baidu.com:80:127.0.0.1:" + std::to_string(service.server().port())));
  EXPECT_EQ(query_redirect_target("http://www.baidu.com/link?url=4"), "http://target.example/");
  EXPECT_EQ(service.reached(), 2u);
}

}  // namespace
}  // namespace vd
