// Conversions between GBK (the local text), UTF-8, UTF-16 and Big5, through ICU.
//
// Converters: "windows-936-2000" is GBK (0x80 is the euro sign), "windows-950-2000" is Big5. Invalid input
// sequences become U+FFFD, which GBK writes as "?"; characters that GBK lacks become "?". No conversion
// stops early, throws, or reads outside its argument. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// The text a run carries: GBK bytes (the classic engine table) or UTF-8 (the current table and profiles
// files), or the encoding of template lines written out.
enum class TextEncoding { gbk, utf8 };

// UTF-8 bytes to GBK, composing to NFC first so that a base letter and a combining mark become one
// precomposed character where GBK has it. The result ends before its first zero byte.
std::string utf8_to_gbk(std::string_view utf8);
// The same without composing: a combining mark that GBK lacks becomes "?" on its own.
std::string utf8_to_gbk_plain(std::string_view utf8);
// The same result as utf8_to_gbk_plain by the converter alone, without the table that the fast path
// builds on its first use: for the few short texts of a program's start, such as its literals.
std::string utf8_to_gbk_small(std::string_view utf8);
// GBK text to UTF-8 bytes; ends before the first zero byte.
std::string gbk_to_utf8(std::string_view gbk);
// Big5 bytes to GBK with traditional characters mapped to simplified ones; a character without a GBK
// form ends the result, as the zero byte it becomes would.
std::string big5_to_gbk_simplified(std::string_view big5);

std::u16string gbk_to_utf16(std::string_view gbk);
std::string utf16_to_gbk(std::u16string_view utf16);

bool is_valid_utf8(std::string_view bytes);

// UTF-8 to extended GBK: GBK for every character that GBK has, and the GB18030 four-byte sequence for
// any other (a lead byte and a digit, twice: a pair that no GBK text holds), so that a keyword in any
// script survives the GBK paths of the file functions and the journal. Lossless for valid UTF-8; invalid
// input becomes "?" as in utf8_to_gbk_plain.
std::string utf8_to_gbk_extended(std::string_view utf8);
// Extended GBK to UTF-8, the four-byte sequences read back; for GBK text the same as gbk_to_utf8.
std::string gbk_extended_to_utf8(std::string_view path_text);
// UTF-8 or GBK text (as encoding says) as GBK for a status text or a message: UTF-8 in extended GBK, so
// that a front end that shows it through gbk_extended_to_utf8 shows every character; zero bytes kept.
std::string shown_text(std::string_view text, TextEncoding encoding);
// The text of a file as an editor saved it: UTF-16 with its byte order mark (little or big endian, what
// Windows calls "Unicode") becomes UTF-8, a lone surrogate or an odd last byte U+FFFD; a UTF-8 byte order
// mark is dropped; other bytes stay as they are.
std::string text_without_byte_order_mark(std::string_view bytes);

}  // namespace vd
