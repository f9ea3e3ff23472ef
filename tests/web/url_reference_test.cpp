#include "web/url_reference.h"

#include <gtest/gtest.h>

namespace vd {
namespace {

TEST(ResolveReference, AgainstAPageAddress) {
  const std::string base = "https://www.example.com/a/b/c?q=1#top";
  const struct {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"http://other.test/x", "http://other.test/x"},
      {"HTTPS://Other.test", "HTTPS://Other.test"},
      {"//cdn.test/p", "https://cdn.test/p"},
      {"/url?q=http://t.test/&sa=U", "https://www.example.com/url?q=http://t.test/&sa=U"},
      {"d", "https://www.example.com/a/b/d"},
      {"./d", "https://www.example.com/a/b/d"},
      {"../d", "https://www.example.com/a/d"},
      {"../../../../d", "https://www.example.com/d"},
      {"d/./e/../f", "https://www.example.com/a/b/d/f"},
      {"..", "https://www.example.com/a/"},
      {"?x=2", "https://www.example.com/a/b/c?x=2"},
      {"#frag", "https://www.example.com/a/b/c?q=1#frag"},
      {"", "https://www.example.com/a/b/c?q=1"},
      // Browsers drop tab, CR and LF inside an address and blanks around it.
      {"  /p\r\na\tth \n", "https://www.example.com/path"},
      {"javascript:void(0)", "javascript:void(0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_reference(base, c.reference), c.expected) << c.reference;
}

TEST(ResolveReference, BasesWithoutAPathOrScheme) {
  EXPECT_EQ(resolve_reference("http://host.test", "x"), "http://host.test/x");
  EXPECT_EQ(resolve_reference("http://host.test?q", "/y"), "http://host.test/y");
  EXPECT_EQ(resolve_reference("http://host.test:8080/a/", "b?c#d"), "http://host.test:8080/a/b?c#d");
  // Without a base to resolve against, the reference stays relative.
  EXPECT_EQ(resolve_reference("", "/x"), "/x");
  EXPECT_EQ(resolve_reference("not an address", "../x"), "../x");
}

TEST(AddressScheme, LettersBeforeTheFirstColon) {
  EXPECT_EQ(address_scheme("HTTP://x"), "http");
  EXPECT_EQ(address_scheme("svn+ssh://x"), "svn+ssh");
  EXPECT_EQ(address_scheme("/a:b"), "");
  EXPECT_EQ(address_scheme("1http://x"), "");
  EXPECT_EQ(address_scheme("no colon"), "");
}

}  // namespace
}  // namespace vd
