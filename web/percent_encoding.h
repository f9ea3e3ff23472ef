// Percent-encoding of GBK text for the query of a search address.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// The UTF-8 bytes of the GBK text, each written as "%" and two upper-case hex digits. With
// keep_plain, the bytes "," "-" "." "/" 0-9 A-Z a-z stay as they are. The result is ASCII.
std::string percent_encode(std::string_view text, bool keep_plain = false);
// The same for text that is UTF-8 already: its bytes as they are.
std::string percent_encode_utf8(std::string_view text, bool keep_plain = false);

}  // namespace vd
