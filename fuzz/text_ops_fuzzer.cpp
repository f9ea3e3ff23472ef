// The GBK text walks driven by the input: find_part, replace_parts, split_at, trim_spaces and the cuts,
// with their documented properties checked on every input.
//
// The property of the pairing rule that matters most: a byte that can be no second byte ("<", a quote,
// "/", anything below 0x40, 0x7F, 0xFF) always starts a character, whatever byte comes before it. So a
// part that begins with such a byte is found, replaced and split at exactly where a byte-wise search finds
// it; no stray first byte before it can hide it.
//
// Input: operation byte, two numbers, a flag, then the text, the part and the replacement as pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "text/text_ops.h"

namespace {

using vd::fuzz::FuzzInput;

std::string joined(const vd::TextList& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int sign(int x) { return (x > 0) - (x < 0); }

// The part begins with a byte that no first byte can pair with.
bool begins_a_character_anywhere(std::string_view part) {
  return !part.empty() && !vd::is_second_byte(static_cast<unsigned char>(part.front()));
}

std::size_t offset_from(int start) { return start < 1 ? 0 : static_cast<std::size_t>(start) - 1; }

// Every occurrence byte by byte, from the offset on, without overlaps.
std::string replaced_byte_wise(std::string_view text, std::string_view part, std::string_view replacement,
                               std::size_t from) {
  if (from >= text.size()) return std::string(text);
  std::string out(text.substr(0, from));
  for (std::size_t hit; (hit = text.find(part, from)) != std::string_view::npos; from = hit + part.size()) {
    out += text.substr(from, hit - from);
    out += replacement;
  }
  return out + std::string(text.substr(from));
}

void check_find(std::string_view text, std::string_view part, int start) {
  const int exact = vd::find_part(text, part, start, false);
  const int folded = vd::find_part(text, part, start, true);
  const long long from = start < 1 ? 1 : start;
  for (const int hit : {exact, folded}) {
    VD_FUZZ_CHECK(hit == -1 || (hit >= 1 && hit <= vd::byte_length(text)));
  }
  if (part.empty()) {
    VD_FUZZ_CHECK(exact == (from <= static_cast<long long>(text.size()) ? 1 : -1));
    return;
  }
  if (exact > 0) {
    VD_FUZZ_CHECK(exact >= from);
    VD_FUZZ_CHECK(text.substr(exact - 1, part.size()) == part);
    // An exact match is also a match without case, so the folded search stops there or before.
    VD_FUZZ_CHECK(folded > 0 && folded <= exact);
  }
  if (folded > 0) {
    VD_FUZZ_CHECK(folded >= from);
    VD_FUZZ_CHECK(same_folded(text.substr(folded - 1, part.size()), part));
  }
  if (begins_a_character_anywhere(part) && from <= static_cast<long long>(text.size())) {
    const std::size_t hit = text.find(part, offset_from(start));
    VD_FUZZ_CHECK(exact == (hit == std::string_view::npos ? -1 : static_cast<int>(hit) + 1));
  }
}

void check_replace(std::string_view text, std::string_view part, std::string_view replacement, int start,
                   int limit, bool match_case) {
  const std::string replaced = vd::replace_parts(text, part, replacement, start, limit, match_case);
  (void)vd::replace_parts(text, part, replacement, start, vd::no_limit, match_case);
  VD_FUZZ_CHECK(vd::replace_parts(text, part, replacement, start, 0, match_case) == text);
  // A part replaced by itself leaves the text, but for the lone lead byte at the end that a one-byte part
  // drops.
  const std::string same = vd::replace_parts(text, part, part, start, vd::no_limit, true);
  VD_FUZZ_CHECK(same == text || (part.size() == 1 && same == text.substr(0, text.size() - 1)));
  if (replacement.empty() && part.size() > 1) VD_FUZZ_CHECK(replaced.size() <= text.size());
  if (begins_a_character_anywhere(part) && !text.empty()) {
    // As byte-wise, but for the lone first byte at the end that a one-byte part drops.
    const std::string all = vd::replace_parts(text, part, replacement, start, vd::no_limit, true);
    const std::string expected = replaced_byte_wise(text, part, replacement, offset_from(start));
    VD_FUZZ_CHECK(all == expected || (part.size() == 1 && all + text.back() == expected));
  }
}

void check_split(std::string_view text, std::string_view separator, int limit) {
  const vd::TextList items = vd::split_at(text, separator);
  if (text.empty()) {
    VD_FUZZ_CHECK(items.empty());
  } else if (separator.empty()) {
    VD_FUZZ_CHECK(items.size() == 1 && items[0] == text);
  } else {
    // The items with their separators give the text back; a trailing empty piece is no item.
    const std::string whole = joined(items, separator);
    VD_FUZZ_CHECK(whole == text || whole + std::string(separator) == text);
  }
  if (begins_a_character_anywhere(separator) && !text.empty()) {
    std::size_t pieces = 1;
    std::size_t last_end = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, last_end)) {
      ++pieces;
      last_end = at + separator.size();
    }
    if (last_end == text.size()) --pieces;  // a trailing empty piece is no item
    VD_FUZZ_CHECK(items.size() == pieces);
  }
  const vd::TextList limited = vd::split_at(text, separator, limit);
  if (limit <= 0) {
    VD_FUZZ_CHECK(limited.empty());
  } else {
    VD_FUZZ_CHECK(limited.size() <= static_cast<std::size_t>(limit));
    VD_FUZZ_CHECK(text.substr(0, joined(limited, separator).size()) == joined(limited, separator));
  }
}

void check_trim(std::string_view text) {
  const std::string trimmed = vd::trim_spaces(text);
  VD_FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
  VD_FUZZ_CHECK(vd::trim_spaces(trimmed) == trimmed);
  VD_FUZZ_CHECK(vd::ascii_lower(text).size() == text.size());
}

void check_cuts(std::string_view text, int position, int n, std::string_view replacement) {
  const auto length = static_cast<long long>(text.size());
  VD_FUZZ_CHECK(static_cast<long long>(vd::leading_bytes(text, n).size()) <= (n > 0 ? n : 0));
  VD_FUZZ_CHECK(static_cast<long long>(vd::trailing_bytes(text, n).size()) <= length);
  const std::string middle = vd::middle_bytes(text, position, n);
  VD_FUZZ_CHECK(middle.empty() || text.substr(position - 1, middle.size()) == middle);
  const std::string spliced = vd::replace_span(text, position, n, replacement);
  VD_FUZZ_CHECK(spliced.size() <= text.size() + replacement.size());
}

void check_compare(std::string_view a, std::string_view b, bool match_case) {
  VD_FUZZ_CHECK(vd::compare_texts(a, a, match_case) == 0);
  VD_FUZZ_CHECK(sign(vd::compare_texts(a, b, match_case)) == -sign(vd::compare_texts(b, a, match_case)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t operation = input.byte();
  const int first = input.number();
  const int second = input.number();
  const bool flag = input.flag();
  const std::string_view text = input.piece();
  const std::string_view part = input.piece();
  const std::string_view replacement = input.rest();
  switch (operation % 6) {
    case 0:
      check_find(text, part, first);
      break;
    case 1:
      check_replace(text, part, replacement, first, second, flag);
      break;
    case 2:
      check_split(text, part, first);
      break;
    case 3:
      check_trim(text);
      break;
    case 4:
      check_cuts(text, first, second, replacement);
      break;
    default:
      check_compare(text, part, flag);
      break;
  }
  return 0;
}
