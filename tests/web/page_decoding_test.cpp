#include "web/page_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/gbk_literal.h"
#include "web/page_charset.h"

namespace vd {
namespace {

using namespace vd::literals;

const std::string utf8_zhong = "\xE4\xB8\xAD";  // 中 in UTF-8

struct Case {
  const char* name;
  std::string page;
  std::string expected;
};

// A page is UTF-8 when a <meta> of its head says so (in any of the forms HTML allows), or when it says
// nothing and its bytes are valid UTF-8 beyond ASCII.
TEST(DecodePageText, ConvertsPagesThatDeclareUtf8) {
  const std::vector<Case> cases = {
      {"meta charset", "<meta charset=utf-8>" + utf8_zhong, "<meta charset=utf-8>" + "中"_gbk},
      {"capitals", "<META CHARSET=UTF-8>" + utf8_zhong, "<META CHARSET=UTF-8>" + "中"_gbk},
      {"value in double quotes", "<meta charset=\"utf-8\">" + utf8_zhong,
       "<meta charset=\"utf-8\">" + "中"_gbk},
      {"value in single quotes", "<meta charset='utf-8'>" + utf8_zhong, "<meta charset='utf-8'>" + "中"_gbk},
      {"blanks around the equals sign", "<meta charset = utf-8>" + utf8_zhong,
       "<meta charset = utf-8>" + "中"_gbk},
      {"the label utf8", "<meta charset=utf8>" + utf8_zhong, "<meta charset=utf8>" + "中"_gbk},
      {"content type in a meta",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + utf8_zhong,
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + "中"_gbk},
      {"meta after a title and a script that mention other charsets",
       "<head><title>charset=gbk</title><script>var c='<meta charset=gbk>';</script><meta charset=utf-8>" +
           utf8_zhong,
       "<head><title>charset=gbk</title><script>var c='<meta charset=gbk>';</script><meta charset=utf-8>" +
           "中"_gbk},
      {"nothing declared, valid UTF-8", utf8_zhong + " write charset=utf-8",
       "中"_gbk + " write charset=utf-8"},
      {"combining marks are composed", "charset=utf-8 e\xCC\x81", "charset=utf-8 \xA8\xA6"},
      {"cut at a zero byte", std::string("<meta charset=utf-8>\0tail", 25), "<meta charset=utf-8>"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_page_text(c.page), c.expected) << c.name;
}

// A GBK page stays GBK whatever its text, title or scripts mention: only the head's <meta> declares.
TEST(DecodePageText, LeavesOtherPagesUnchanged) {
  const std::vector<std::string> pages = {
      "",
      "<meta charset=gbk>" + "中"_gbk,
      "中"_gbk + " var s='charset=utf-8';",
      "<head><title>charset=utf-8 " + "中"_gbk + "</title></head>",
      "<head><script>document.write('<meta charset=utf-8>');</script></head>" + "中"_gbk,
      "<head><!-- <meta charset=utf-8> --></head>" + "中"_gbk,
      "<head></head><body><meta charset=utf-8>" + "中"_gbk + "</body>",
      "<meta charset=gbk><meta charset=utf-8>" + "中"_gbk,
      "<meta content=\"charset=utf-8\">" + "中"_gbk,
      std::string("no marker\0here", 14),
      "charset=",
      "charset=utf-",
      "\xD6\xD0"
      "charset=utf-8",
      "\xD6"
      "charset=utf-8",
      "x\xD6"
      "charset=\"utf-8\"",
  };
  for (const std::string& page : pages) EXPECT_EQ(decode_page_text(page), page) << page;
}

// The Content-Type header decides before the page's own declaration.
TEST(DecodePageBody, TheHeaderDecidesFirst) {
  const struct {
    const char* content_type;
    std::string page;
    std::string expected;
  } cases[] = {
      {"text/html; charset=UTF-8", utf8_zhong, "中"_gbk},
      {"text/html;charset=\"utf-8\"", "<meta charset=gbk>" + utf8_zhong, "<meta charset=gbk>" + "中"_gbk},
      {"text/html; charset=gbk", "<meta charset=utf-8>" + "中"_gbk, "<meta charset=utf-8>" + "中"_gbk},
      {"text/html; charset=GB2312", utf8_zhong, utf8_zhong},
      {"text/html", "<meta charset=utf-8>" + utf8_zhong, "<meta charset=utf-8>" + "中"_gbk},
      {"", "中"_gbk + " charset=utf-8", "中"_gbk + " charset=utf-8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_page_body(c.page, c.content_type), c.expected) << c.content_type;
}

TEST(DecodePageText, FromUtf8AlwaysConvertsNoneNever) {
  const std::string declared = "charset=utf-8 " + utf8_zhong;
  EXPECT_EQ(decode_page_text(utf8_zhong, PageTextDecoding::from_utf8), "中"_gbk);
  EXPECT_EQ(decode_page_text(declared, PageTextDecoding::from_utf8), "charset=utf-8 " + "中"_gbk);
  EXPECT_EQ(decode_page_text(declared, PageTextDecoding::none), declared);
  EXPECT_EQ(decode_page_text(utf8_zhong, PageTextDecoding::none), utf8_zhong);
}

TEST(PageCharset, HeaderAndMetaDeclarations) {
  EXPECT_EQ(content_type_charset("text/html; charset=GBK"), "gbk");
  EXPECT_EQ(content_type_charset("text/html;charset = 'utf-8' ; q=1"), "utf-8");
  EXPECT_EQ(content_type_charset("text/html"), "");
  EXPECT_EQ(meta_charset("<meta http-equiv=content-type content='text/html; charset=GB2312'>"), "gb2312");
  EXPECT_EQ(meta_charset("<meta name=x content='charset=utf-8'><meta charset=big5>"), "big5");
  EXPECT_EQ(meta_charset("<meta charset"), "");
  EXPECT_EQ(meta_charset("<metadata charset=utf-8>"), "");
  EXPECT_EQ(meta_charset("<head><style>/* <meta charset=utf-8> */</style></head>"), "");
  // A comment or a script that never ends hides everything after it.
  EXPECT_EQ(meta_charset("<!-- <meta charset=utf-8>"), "");
  EXPECT_EQ(meta_charset("<script><meta charset=utf-8>"), "");
  EXPECT_EQ(declared_charset("text/html; charset=gbk", "<meta charset=utf-8>"), "gbk");
  EXPECT_EQ(declared_charset("text/html", "<meta charset=utf-8>"), "utf-8");
}

TEST(HeaderValue, FirstLineOfThatName) {
  const std::string block =
      "HTTP/1.1 200 OK\r\ncontent-TYPE:  text/html; charset=utf-8 \r\nContent-Type: text/plain\r\n"
      "X-Content-Type: no\r\nContent-Encoding:gzip\r\n\r\n";
  EXPECT_EQ(header_value(block, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(header_value(block, "Content-Encoding"), "gzip");
  EXPECT_EQ(header_value(block, "Location"), "");
  EXPECT_EQ(header_value("Content-Type", "Content-Type"), "");
}

TEST(ConvertBody, ConvertsAsAsked) {
  const std::string with_zero("a\0b", 3);
  EXPECT_EQ(convert_body(with_zero, TextConversion::none), with_zero);
  EXPECT_EQ(convert_body(with_zero, TextConversion::utf8_to_gbk), "a");
  EXPECT_EQ(convert_body(with_zero, TextConversion::big5_to_gbk), "a");

  EXPECT_EQ(convert_body(utf8_zhong + "x", TextConversion::utf8_to_gbk), "中x"_gbk);
  EXPECT_EQ(convert_body("e\xCC\x81", TextConversion::utf8_to_gbk), "e?");               // no composing here
  EXPECT_EQ(convert_body("\xB0\xEA\xA4\xE5", TextConversion::big5_to_gbk), "国文"_gbk);  // Big5 國文
  EXPECT_EQ(convert_body(utf8_zhong, TextConversion::none), utf8_zhong);
}

}  // namespace
}  // namespace vd
