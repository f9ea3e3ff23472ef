// Turning response bodies into GBK text: the charset test of fetched pages and the body conversions
// that a request can ask for.
#pragma once

#include <string>
#include <string_view>

#include "text/numbers.h"

namespace vd {

// How a page's text is taken.
enum class PageTextDecoding {
  // From UTF-8 to GBK when a <meta> element of the page's head declares UTF-8, or when nothing is
  // declared and the text is valid UTF-8 beyond ASCII (page_charset.h); else unchanged.
  by_declaration,
  from_utf8,  // always from UTF-8 to GBK
  none,       // unchanged
};

std::string decode_page_text(std::string_view text,
                             PageTextDecoding decoding = PageTextDecoding::by_declaration);

// The page as GBK text by the charset that the response's Content-Type value declares, else its head's
// <meta> declaration, else what its bytes are (page_is_utf8). The result ends before any zero byte that
// a conversion meets.
std::string decode_page_body(std::string_view body, std::string_view content_type);

// What a request's body becomes before it is handed over.
enum class TextConversion {
  none,         // the body as it is
  utf8_to_gbk,  // up to its first zero byte, from UTF-8 to GBK without composing combining marks
  big5_to_gbk,  // up to its first zero byte, from Big5 to GBK with simplified characters
};

Bytes convert_body(std::string_view body, TextConversion conversion);

}  // namespace vd
