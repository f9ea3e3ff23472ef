#include "web/url_pieces.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

TEST(SchemePrefix, AddsHttpUnlessTheUrlStartsWithAnExactScheme) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"http://a.com/x", "http://a.com/x"},
      {"https://a.com/x", "https://a.com/x"},
      {"a.com/x", "http://a.com/x"},
      {"HTTP://a.com/x", "http://HTTP://a.com/x"},  // the comparison minds case
      {"Https://a.com", "http://Https://a.com"},
      {"ftp://a.com", "http://ftp://a.com"},
      {"", "http://"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_scheme_prefix(c.url), c.expected) << c.url;
}

TEST(UrlPieces, CutByTheFixedSearches) {
  struct Case {
    std::string url;
    bool secure;
    std::string host;
    std::string path;
    int port;
  };
  const std::string gbk_query = "http://www.baidu.com/s?wd=" + "外星人"_gbk;
  const Case cases[] = {
      {"http://www.baidu.com/s?wd=abc&pn=10", false, "www.baidu.com", "/s?wd=abc&pn=10", 80},
      {"http://a.com", false, "a.com", "/", 80},
      {"http://a.com/", false, "a.com", "/", 80},
      // The host is lower-cased; the path keeps its case; the host is found in the URL without case.
      {"http://WWW.Baidu.COM/Some/Path?Q=A#Frag", false, "www.baidu.com", "/Some/Path?Q=A#Frag", 80},
      {"http://127.0.0.1:8080/x", false, "127.0.0.1", "/x", 8080},
      {"https://a.com:8443/y", true, "a.com", "/y", 0},  // the port of a secure URL is never used
      {"HTTPS://a.com/y", true, "https", "//a.com/y", 0},
      // "https://" anywhere makes the URL secure; the host is taken with every scheme removed.
      {"http://a.com/go?to=https://b.com/z", true, "a.com", "/go?to=https://b.com/z", 80},
      // A query straight after the host stays in the host, and the path is "/".
      {"http://a.com?q=1", false, "a.com?q=1", "/", 80},
      // User information is taken for the host; the port is the number value of the rest.
      {"http://user:pass@a.com/p", false, "user", "/p", 0},
      {"http://user:8081@a.com/p", false, "user", "/p", 8081},
      // A colon without digits is port 0; a real number is truncated.
      {"http://a.com:/x", false, "a.com", "/x", 0},
      {"http://a.com:81.9/x", false, "a.com", "/x", 81},
      {"http://a.com:99999999999/x", false, "a.com", "/x", 2147483647},
      // A scheme in capitals has gained a second scheme: its host is the scheme's name.
      {"http://HTTP://Example.COM/Path", false, "http", "//HTTP://Example.COM/Path", 0},
      {gbk_query, false, "www.baidu.com", "/s?wd=" + "外星人"_gbk, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_is_secure(c.url), c.secure);
    EXPECT_EQ(url_host(c.url), c.host);
    EXPECT_EQ(url_path(c.url), c.path);
    if (!c.secure) {
      EXPECT_EQ(url_port(c.url), c.port);
    }
  }
}

TEST(UrlPort, ReadsTheAuthorityWithOrWithoutAScheme) {
  struct Case {
    std::string url;
    int port;
  };
  const Case cases[] = {
      {"HTTP://a.com:99/x", 99},  // the scheme test of the port ignores case
      {"a.com:81/x", 81},         // no scheme: the text before the first "/"
      {"a.com:82", 82},          {"a.com", 80}, {"http://a.com:83", 83},  // no "/" after the authority
      {"http://a.com/x:84", 80},                                          // a colon in the path is not a port
  };
  for (const auto& c : cases) EXPECT_EQ(url_port(c.url), c.port) << c.url;
}

}  // namespace
}  // namespace vd
