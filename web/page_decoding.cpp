#include "web/page_decoding.h"

#include "text/encoding.h"
#include "web/page_charset.h"

namespace vd {

std::string decode_page_text(std::string_view text, PageTextDecoding decoding) {
  if (decoding == PageTextDecoding::from_utf8 ||
      (decoding == PageTextDecoding::by_declaration && page_is_utf8(meta_charset(text), text)))
    return utf8_to_gbk(text);
  return std::string(text);
}

std::string decode_page_body(std::string_view body, std::string_view content_type) {
  if (page_is_utf8(declared_charset(content_type, body), body)) return utf8_to_gbk(body);
  return std::string(body);
}

Bytes convert_body(std::string_view body, TextConversion conversion) {
  switch (conversion) {
    case TextConversion::utf8_to_gbk:
      return text_to_bytes(utf8_to_gbk_plain(bytes_to_text(body)));
    case TextConversion::big5_to_gbk:
      return text_to_bytes(big5_to_gbk_simplified(bytes_to_text(body)));
    case TextConversion::none:
      break;
  }
  return Bytes(body);
}

}  // namespace vd
