/*
 * Maps option names to record formats and text encodings, and record formats to file extensions,
 * through two small tables. Format names must match exactly; encoding names ignore ASCII letter
 * case.
 */
#include "collect/output/output_style.h"

#include <utility>

#include "text/text_ops.h"

namespace vd {

namespace {

struct FormatRow {
  std::string_view name;
  RecordFormat format;
  std::string_view extension;
};

constexpr FormatRow kFormats[] = {
    {"template", RecordFormat::template_line, ""},
    {"csv", RecordFormat::csv, "csv"},
    {"jsonl", RecordFormat::jsonl, "jsonl"},
};

constexpr std::pair<std::string_view, TextEncoding> kEncodings[] = {
    {"gbk", TextEncoding::gbk},
    {"utf-8", TextEncoding::utf8},
    {"utf8", TextEncoding::utf8},
};

}  // namespace

std::optional<RecordFormat> record_format_named(std::string_view name) {
  for (const FormatRow& row : kFormats)
    if (row.name == name) return row.format;
  return std::nullopt;
}

std::optional<TextEncoding> text_encoding_named(std::string_view name) {
  // "UTF-8" and "Utf8" are both accepted, but "utf_8" is not.
  const std::string lower = ascii_lower(name);
  for (const auto& [encoding_name, encoding] : kEncodings)
    if (encoding_name == lower) return encoding;
  return std::nullopt;
}

std::string_view format_extension(RecordFormat format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return row.extension;
  // Empty for a format that is not in the table.
  return {};
}

}  // namespace vd
