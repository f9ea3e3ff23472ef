#include "web/dial_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/connect_to.h"

namespace vd {
namespace {

TEST(DialRule, PrivateAddressesOnlyWhereTheRequestBeganOrTheUserRoutedIt) {
  constexpr RequestStart user = RequestStart::user_address;
  constexpr RequestStart link = RequestStart::page_link;
  struct Case {
    const char* name;
    RequestStart start;
    bool began_private;
    Dial dial;  // redirected, private address, routed by the user, written address
    bool allowed;
    bool began_private_after;
  };
  const Case cases[] = {
      {"a public address", user, false, {false, false, false, false}, true, false},
      {"a public address after a redirect", user, false, {true, false, false, false}, true, false},
      {"an engine on the user's network", user, false, {false, true, false, false}, true, true},
      {"its redirect to another private address", user, true, {true, true, false, false}, true, true},
      {"a public engine redirecting to a private address",
       user,
       false,
       {true, true, false, false},
       false,
       false},
      {"... even to an address written in the Location",
       user,
       false,
       {true, true, false, true},
       false,
       false},
      {"an engine routed to loopback by connect-to", user, false, {false, true, true, false}, true, false},
      {"its redirect to its own routed host", user, false, {true, true, true, false}, true, false},
      {"its redirect to loopback without an entry", user, false, {true, true, false, true}, false, false},
      {"a link whose name resolves to a private address",
       link,
       false,
       {false, true, false, false},
       false,
       false},
      {"a link naming a private address itself", link, false, {false, true, false, true}, true, true},
      {"a link routed by connect-to", link, false, {false, true, true, false}, true, false},
      {"a link to a public address", link, false, {false, false, false, false}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DialVerdict verdict = judge_dial(c.start, c.began_private, c.dial);
    EXPECT_EQ(verdict.allowed, c.allowed);
    EXPECT_EQ(verdict.began_private, c.began_private_after);
  }
}

TEST(DialRule, AddressesThatLeadToTheUsersOwnMachineOrNetwork) {
  struct Case {
    const char* address;
    bool is_private;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.255.0.9", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.168.1.1", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"100.128.0.1", false},
      {"8.8.8.8", false},
      {"220.181.38.148", false},
      {"::1", true},
      {"[::1]", true},
      {"::", true},
      {"fe80::1", true},
      {"fec0::1", true},
      {"fd12:3456::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:8.8.8.8", false},
      {"::127.0.0.1", true},
      {"2400:da00::6666", false},
      {"www.baidu.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_private_address(c.address), c.is_private) << c.address;
  EXPECT_TRUE(is_numeric_address("[fe80::1]"));
  EXPECT_TRUE(is_numeric_address("10.0.0.1"));
  EXPECT_FALSE(is_numeric_address("localhost"));
  EXPECT_FALSE(is_numeric_address("10.0.0.1.example"));
}

TEST(DialRule, ConnectToEntriesThatNameAnAddress) {
  const std::vector<std::string> entries = {"www.baidu.com:80:127.0.0.1:8080", "www.so.com:80::8081",
                                            ":443:10.0.0.5:443", "www.sogou.com::[::1]:80"};
  struct Case {
    const char* host;
    long port;
    bool routed;
  };
  const Case cases[] = {
      {"www.baidu.com", 80, true}, {"WWW.BAIDU.COM", 80, true},   {"www.baidu.com", 8080, false},
      {"www.so.com", 80, false},  // the port changes, the address is the network's
      {"anything", 443, true},     {"www.sogou.com", 1234, true}, {"www.google.com", 80, false},
      {"[::1]", 80, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(connect_to_routes(entries, c.host, c.port), c.routed) << c.host << ":" << c.port;
  EXPECT_FALSE(connect_to_routes({}, "www.baidu.com", 80));
}

}  // namespace
}  // namespace vd
