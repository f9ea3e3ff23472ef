// A result page fetched with the engine table's header lines: what reaches the server, how the body is
// decoded, and the pages that did not arrive whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/blocking_web.h"
#include "tests/support/http_server.h"
#include "text/gbk_literal.h"
#include "web/web_request.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::fetch_result_page;
using test::HttpReply;
using test::HttpServer;

std::string gzipped(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

const std::string kUtf8Page =
    "<html><head><meta charset=utf-8></head><body>\xE5\xA4\x96\xE6\x98\x9F\xE4\xBA\xBA</body></html>";

TEST(FetchResultPage, HeaderLinesGoOutAndTheBodyIsDecodedByItsDeclaration) {
  HttpServer server;
  server.on("/s", HttpReply::page(kUtf8Page, "text/html; charset=UTF-8"));
  const FetchedPage page = fetch_result_page(
      {server.url("/s?wd=x"), "User-Agent: Agent/2\r\nAccept-Language: zh-CN,zh;q=0.9\r\nX-Extra: 1\r\n"});
  EXPECT_EQ(page.body, kUtf8Page);
  EXPECT_EQ(page.charset, "utf-8");
  EXPECT_NE(page.text.find("外星人"_gbk), std::string::npos);
  EXPECT_EQ(page.final_url, server.url("/s?wd=x"));
  EXPECT_FALSE(page.cut || page.timed_out);
  EXPECT_TRUE(page.foreign_coding.empty());
  const test::HttpRequest request = server.requests().at(0);
  EXPECT_EQ(request.header("User-Agent"), "Agent/2");
  EXPECT_EQ(request.header("Accept-Language"), "zh-CN,zh;q=0.9");
  EXPECT_EQ(request.header("X-Extra"), "1");
  EXPECT_EQ(request.header_count("User-Agent"), 1);
}

// A compressed answer is undone when the request asked for compression, and told when it did not: the
// body is then no text, and its results would be lost without a word.
TEST(FetchResultPage, CompressionAskedForOrNot) {
  HttpServer server;
  server.on("/s", HttpReply::page(gzipped(kUtf8Page)).with_header("Content-Encoding", "gzip"));
  const FetchedPage asked = fetch_result_page({server.url("/s"), "Accept-Encoding: gzip, deflate\r\n"});
  EXPECT_EQ(asked.body, kUtf8Page);
  EXPECT_TRUE(asked.foreign_coding.empty());
  EXPECT_NE(server.requests().at(0).header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);

  const FetchedPage unasked = fetch_result_page({server.url("/s"), ""});
  EXPECT_EQ(unasked.foreign_coding, "gzip");
  EXPECT_EQ(server.requests().at(1).header("Accept-Encoding"), std::nullopt);
}

// A body past the limit is cut there, and the page says so.
TEST(FetchResultPage, ABodyPastTheLimitIsCutAndSaysSo) {
  HttpServer server;
  server.on("/big", HttpReply::page(std::string(default_body_limit + 4096, 'a')));
  server.on("/small", HttpReply::page("small"));
  const FetchedPage big = fetch_result_page({server.url("/big"), ""});
  EXPECT_TRUE(big.cut);
  EXPECT_EQ(big.body.size(), default_body_limit);
  EXPECT_FALSE(fetch_result_page({server.url("/small"), ""}).cut);
}

}  // namespace
}  // namespace vd
