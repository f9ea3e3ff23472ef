/*
 * Renders one output line from a template. It repeatedly finds the earliest of the eight
 * placeholders and copies the template text before it, converted to the line's encoding. It then
 * inserts the field's value, converted from its own encoding. Placeholder names are kept as UTF-8
 * in the table and made GBK once, when first used. The file also gives helpers that flatten line
 * breaks in page text and strip control bytes from links, plus GBK and UTF-8 conversions that keep
 * zero bytes.
 */
#include "collect/output/line_template.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "text/encoding.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace vd {

namespace {

enum class LineField { link, title, keyword, page, rank, abstract, engine, time };

struct Placeholder {
  std::string_view utf8_name;
  LineField field;
};

constexpr Placeholder kPlaceholders[] = {
    {"#网址#", LineField::link},   {"#标题#", LineField::title}, {"#关键词#", LineField::keyword},
    {"#页号#", LineField::page},   {"#排名#", LineField::rank},  {"#摘要#", LineField::abstract},
    {"#引擎#", LineField::engine}, {"#时间#", LineField::time},
};
constexpr std::size_t kPlaceholderCount = std::size(kPlaceholders);

// The placeholders' names in GBK, in the table's order.
const std::array<std::string, kPlaceholderCount>& placeholder_names() {
  // Built once, on the first call, and shared by every later render.
  static const std::array<std::string, kPlaceholderCount> names = [] {
    std::array<std::string, kPlaceholderCount> gbk;
    for (std::size_t i = 0; i < kPlaceholderCount; ++i)
      gbk[i] = utf8_to_gbk_small(kPlaceholders[i].utf8_name);
    return gbk;
  }();
  return names;
}

// Where name occurs in text at or after position (both counted from 1); -1 when it does not. GBK text is
// walked by its characters; UTF-8 needs none of that, since no character's bytes hold another's start.
int find_placeholder(std::string_view text, std::string_view name, int position, TextEncoding encoding) {
  if (encoding == TextEncoding::gbk) return find_part(text, name, position, true);
  // The 1-based position becomes a 0-based offset for find, and the offset found becomes 1-based
  // again.
  const std::size_t at = text.find(name, static_cast<std::size_t>(position - 1));
  return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

// Whether a placeholder's value comes in the fields' text (else it is GBK or ASCII).
bool in_fields_text(LineField field) {
  // These four values come from the page or the keyword and are in fields.text. Page, rank, engine
  // caption and time are made here in GBK or ASCII.
  return field == LineField::link || field == LineField::title || field == LineField::keyword ||
         field == LineField::abstract;
}

// Text of the one encoding made the other's, zero bytes kept.
std::string converted(std::string_view text, TextEncoding from, TextEncoding to) {
  if (from == to) return std::string(text);
  return to == TextEncoding::utf8 ? utf8_text(text) : gbk_text(text);
}

// The value of a placeholder; time_text holds the line's time once it has been read.
std::string field_value(LineField field, const ResultEntry& entry, const LineFields& fields,
                        std::optional<std::string>& time_text) {
  switch (field) {
    case LineField::link:
      return address_text(entry.link);
    case LineField::title:
      return one_line_text(entry.title);
    case LineField::keyword:
      return one_line_text(fields.keyword);
    case LineField::page:
      return integer_text(fields.page);
    case LineField::rank:
      return integer_text(fields.rank);
    case LineField::abstract:
      return one_line_text(entry.abstract);
    case LineField::engine:
      return engine_caption(fields.engine);
    case LineField::time:
      // Read lazily and at most once per line. Several #时间# in one template show the same time,
      // and a template without it never calls the clock.
      if (!time_text) time_text = datetime_text(fields.clock());
      return *time_text;
  }
  return {};
}

}  // namespace

std::string one_line_text(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    line += ' ';
    // The LF of a CR LF pair is skipped, so the pair gives one blank. "a\r\nb" becomes "a b",
    // while "a\n\nb" becomes "a  b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return line;
}

std::string address_text(std::string_view link) {
  std::string address(link);
  std::erase_if(address, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
  return address;
}

std::string render_line(std::string_view line_template, const ResultEntry& entry, const LineFields& fields,
                        TextEncoding encoding, TextEncoding template_text) {
  const auto encoded = [encoding, template_text](std::string_view text) {
    return converted(text, template_text, encoding);
  };
  // Used as they stand when the template itself is UTF-8, since the table's names are UTF-8.
  static const std::array<std::string, kPlaceholderCount> utf8_names = [] {
    std::array<std::string, kPlaceholderCount> utf8;
    for (std::size_t i = 0; i < kPlaceholderCount; ++i) utf8[i] = kPlaceholders[i].utf8_name;
    return utf8;
  }();
  const std::array<std::string, kPlaceholderCount>& names =
      template_text == TextEncoding::utf8 ? utf8_names : placeholder_names();
  const auto find = [&](std::size_t i, int position) {
    return find_placeholder(line_template, names[i], position, template_text);
  };
  // Where each placeholder occurs next at or after position; -1 when it does not.
  std::array<int, kPlaceholderCount> next{};
  // Each placeholder is searched once here. Later only those overtaken by the position are
  // searched again.
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) next[i] = find(i, 1);

  std::string line;
  std::optional<std::string> time_text;
  int position = 1;
  for (;;) {
    std::size_t found = kPlaceholderCount;
    for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
      // Picks the placeholder that occurs earliest. Strict < keeps the lower table index if two
      // were ever at the same place.
      if (next[i] > 0 && (found == kPlaceholderCount || next[i] < next[found])) found = i;
    }
    if (found == kPlaceholderCount) break;
    line += encoded(line_template.substr(position - 1, next[found] - position));
    const LineField field = kPlaceholders[found].field;
    line += converted(field_value(field, entry, fields, time_text),
                      in_fields_text(field) ? fields.text : TextEncoding::gbk, encoding);
    // Skips the placeholder's bytes in the template's encoding. Searching continues in the
    // template only, so inserted values are never scanned.
    position = next[found] + static_cast<int>(names[found].size());
    for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
      // An occurrence that began inside the placeholder just replaced is searched again from the
      // new position. In "#网址#标题#", the '#' that closes #网址# cannot also open #标题#.
      if (next[i] > 0 && next[i] < position) next[i] = find(i, position);
    }
  }
  // The rest of the template after the last placeholder, or the whole template when it holds none.
  line += encoded(line_template.substr(std::min<std::size_t>(position - 1, line_template.size())));
  return line;
}

std::string utf8_text(std::string_view gbk) {
  std::string utf8;
  for (;;) {
    // gbk_to_utf8 stops at a zero byte, so each zero-free piece is converted alone and the zero is
    // put back. "a\0b" becomes convert("a") + "\0" + convert("b").
    const std::size_t zero = gbk.find('\0');
    utf8 += gbk_to_utf8(gbk.substr(0, zero));
    if (zero == std::string_view::npos) return utf8;
    utf8 += '\0';
    gbk.remove_prefix(zero + 1);
  }
}

std::string gbk_text(std::string_view utf8) {
  std::string gbk;
  for (;;) {
    const std::size_t zero = utf8.find('\0');
    gbk += utf8_to_gbk(utf8.substr(0, zero));
    if (zero == std::string_view::npos) return gbk;
    gbk += '\0';
    utf8.remove_prefix(zero + 1);
  }
}

}  // namespace vd
