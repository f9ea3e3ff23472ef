// Turning response bodies into GBK text: the charset test of fetched pages and the body conversions
// that a request can ask for.
#pragma once

#include <string>
#include <string_view>

#include "text/numbers.h"

namespace vd {

// decode_mode 0: converts from UTF-8 to GBK when a <meta> element of the page's head declares UTF-8, or
// when nothing is declared and the text is valid UTF-8 beyond ASCII (page_charset.h); 2: always converts
// from UTF-8; any other value: the text unchanged.
std::string decode_page_text(std::string_view text, int decode_mode = 0);

// The page as GBK text by the charset that the response's Content-Type value declares, else its head's
// <meta> declaration, else what its bytes are (page_is_utf8). The result ends before any zero byte that
// a conversion meets.
std::string decode_page_body(std::string_view body, std::string_view content_type);

// conversion 1: the body up to its first zero byte, from UTF-8 to GBK without composing combining
// marks; 2: the same from Big5 to GBK with simplified characters; any other value: the body as it is.
Bytes convert_body(std::string_view body, int conversion);

}  // namespace vd
