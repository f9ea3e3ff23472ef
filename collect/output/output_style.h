// How a run writes its results: the form of a line, the encoding of template lines, and whether a link
// a keyword already has is written again. The window always uses the default style.
#pragma once

#include <optional>
#include <string_view>

#include "text/encoding.h"

namespace vd {

enum class RecordFormat {
  template_line,  // the line template with its placeholders replaced, CR LF
  csv,            // a header line, then one RFC 4180 row per result, UTF-8 with a byte order mark, CR LF
  jsonl,          // one JSON object per result, UTF-8, LF
};

struct OutputStyle {
  RecordFormat format = RecordFormat::template_line;
  TextEncoding encoding = TextEncoding::gbk;  // template lines only; csv and jsonl are always UTF-8
  bool unique_links = false;                  // a link the keyword already has in this run is left out
  bool operator==(const OutputStyle&) const = default;
};

// "template", "csv", "jsonl"; nullopt for any other name.
std::optional<RecordFormat> record_format_named(std::string_view name);
// "gbk", "utf-8" (or "utf8"), letter case ignored; nullopt for any other name.
std::optional<TextEncoding> text_encoding_named(std::string_view name);
// The file extension a format's files get unless the user names one; empty for the template, whose
// extension is the user's setting.
std::string_view format_extension(RecordFormat format);

}  // namespace vd
