#include "web/page_charset.h"

#include "text/encoding.h"

namespace vd {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool starts_without_case(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

// ASCII letters lower-cased, blanks and quotes around dropped.
std::string label_of(std::string_view value) {
  while (!value.empty() && (is_space(value.front()) || value.front() == '"' || value.front() == '\''))
    value.remove_prefix(1);
  while (!value.empty() && (is_space(value.back()) || value.back() == '"' || value.back() == '\''))
    value.remove_suffix(1);
  std::string label;
  for (char c : value) label += lower(c);
  return label;
}

std::size_t find_without_case(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at)
    if (starts_without_case(text, at, word)) return at;
  return std::string_view::npos;
}

// The charset named after "charset" in a Content-Type value, up to ";", a blank or a quote.
std::string charset_parameter(std::string_view value) {
  for (std::size_t at = find_without_case(value, "charset", 0); at != std::string_view::npos;
       at = find_without_case(value, "charset", at + 1)) {
    std::size_t i = at + 7;
    while (i < value.size() && is_space(value[i])) ++i;
    if (i >= value.size() || value[i] != '=') continue;
    ++i;
    while (i < value.size() && (is_space(value[i]) || value[i] == '"' || value[i] == '\'')) ++i;
    std::size_t end = i;
    while (end < value.size() && value[end] != ';' && value[end] != '"' && value[end] != '\'' &&
           !is_space(value[end]))
      ++end;
    if (end > i) return label_of(value.substr(i, end - i));
  }
  return {};
}

// A tag of that name begins at `at` (just after its "<"): the name, then a blank, "/" or ">".
bool tag_named(std::string_view page, std::size_t at, std::string_view name) {
  if (!starts_without_case(page, at, name)) return false;
  const std::size_t next = at + name.size();
  return next >= page.size() || is_space(page[next]) || page[next] == '/' || page[next] == '>';
}

struct Attribute {
  std::string name;  // lower case
  std::string_view value;
};

// Reads the attribute at `at` inside a tag and moves past it; an empty name at the tag's end.
Attribute read_attribute(std::string_view page, std::size_t& at) {
  while (at < page.size() && (is_space(page[at]) || page[at] == '/')) ++at;
  Attribute attribute;
  while (at < page.size() && !is_space(page[at]) && page[at] != '=' && page[at] != '>' && page[at] != '/')
    attribute.name += lower(page[at++]);
  std::size_t i = at;
  while (i < page.size() && is_space(page[i])) ++i;
  if (i >= page.size() || page[i] != '=') return attribute;
  ++i;
  while (i < page.size() && is_space(page[i])) ++i;
  if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
    const char quote = page[i];
    const std::size_t end = page.find(quote, i + 1);
    const std::size_t stop = end == std::string_view::npos ? page.size() : end;
    attribute.value = page.substr(i + 1, stop - i - 1);
    at = stop == page.size() ? stop : stop + 1;
    return attribute;
  }
  std::size_t end = i;
  while (end < page.size() && !is_space(page[end]) && page[end] != '>') ++end;
  attribute.value = page.substr(i, end - i);
  at = end;
  return attribute;
}

// The charset a <meta> tag declares; at is just after "<meta". Moves past the tag.
std::string charset_of_meta(std::string_view page, std::size_t& at) {
  std::string charset;
  bool content_type = false;
  std::string from_content;
  while (at < page.size() && page[at] != '>') {
    const Attribute attribute = read_attribute(page, at);
    if (attribute.name.empty()) {
      if (at < page.size() && page[at] != '>') ++at;  // a stray byte that no attribute takes
      continue;
    }
    if (attribute.name == "charset" && charset.empty()) charset = label_of(attribute.value);
    if (attribute.name == "http-equiv") content_type = label_of(attribute.value) == "content-type";
    if (attribute.name == "content") from_content = charset_parameter(attribute.value);
  }
  if (!charset.empty()) return charset;
  return content_type ? from_content : std::string();
}

// Where the raw text of a script, style, title or text area that starts at `at` ends.
std::size_t end_of_raw_text(std::string_view page, std::size_t at, std::string_view name) {
  const std::string close = "</" + std::string(name);
  const std::size_t end = find_without_case(page, close, at);
  return end == std::string_view::npos ? page.size() : end + close.size();
}

constexpr std::string_view kRawTextElements[] = {"script", "style", "title", "textarea"};

}  // namespace

std::string content_type_charset(std::string_view content_type) { return charset_parameter(content_type); }

std::string meta_charset(std::string_view page) {
  std::size_t at = 0;
  while ((at = page.find('<', at)) != std::string_view::npos) {
    ++at;
    if (page.substr(at).starts_with("!--")) {
      const std::size_t end = page.find("-->", at + 3);
      if (end == std::string_view::npos) return {};
      at = end + 3;
      continue;
    }
    if (tag_named(page, at, "body") || tag_named(page, at, "/head")) return {};
    if (tag_named(page, at, "meta")) {
      at += 4;
      std::string charset = charset_of_meta(page, at);
      if (!charset.empty()) return charset;
      continue;
    }
    for (std::string_view name : kRawTextElements) {
      if (tag_named(page, at, name)) {
        at = end_of_raw_text(page, at, name);
        break;
      }
    }
  }
  return {};
}

std::string declared_charset(std::string_view content_type, std::string_view page) {
  std::string charset = content_type_charset(content_type);
  return charset.empty() ? meta_charset(page) : charset;
}

bool is_utf8_label(std::string_view charset) {
  return charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

bool page_is_utf8(std::string_view declared, std::string_view page) {
  if (!declared.empty()) return is_utf8_label(declared);
  bool above_ascii = false;
  for (char c : page) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      above_ascii = true;
      break;
    }
  }
  return above_ascii && is_valid_utf8(page);
}

std::string header_value(std::string_view header_block, std::string_view name) {
  while (!header_block.empty()) {
    const std::size_t lf = header_block.find('\n');
    std::string_view line = header_block.substr(0, lf);
    header_block = lf == std::string_view::npos ? std::string_view() : header_block.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() <= name.size() || line[name.size()] != ':') continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(line[i]) == lower(name[i]);
    if (!same) continue;
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return std::string(value);
  }
  return {};
}

}  // namespace vd
