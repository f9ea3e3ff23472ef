#include "collect/output/record_format.h"

#include <csv.h>

#include <nlohmann/json.hpp>

#include "text/numbers.h"

namespace vd {

namespace {

// The column names of csv and the keys of jsonl, in their order.
constexpr const char* kColumns[] = {"keyword", "engine", "page", "rank", "title", "link", "abstract"};

// The result's fields in UTF-8, in the order of kColumns but for the two numbers.
struct RecordTexts {
  std::string keyword, engine, title, link, abstract;
};

RecordTexts record_texts(const ResultEntry& entry, const LineFields& fields) {
  const auto utf8 = [&fields](std::string text) {
    return fields.text == TextEncoding::utf8 ? text : utf8_text(text);
  };
  return {utf8(one_line_text(fields.keyword)), utf8_text(engine_caption(fields.engine)),
          utf8(one_line_text(entry.title)), utf8(address_text(entry.link)),
          utf8(one_line_text(entry.abstract))};
}

// A field in double quotes with its quotes doubled, by libcsv.
std::string csv_field(std::string_view text) {
  if (text.empty()) return "\"\"";
  const std::size_t size = csv_write(nullptr, 0, text.data(), text.size());
  std::string field(size, '\0');
  csv_write(field.data(), field.size(), text.data(), text.size());
  return field;
}

std::string csv_line(const ResultEntry& entry, const LineFields& fields) {
  const RecordTexts texts = record_texts(entry, fields);
  return csv_field(texts.keyword) + ',' + csv_field(texts.engine) + ',' + integer_text(fields.page) + ',' +
         integer_text(fields.rank) + ',' + csv_field(texts.title) + ',' + csv_field(texts.link) + ',' +
         csv_field(texts.abstract);
}

std::string jsonl_line(const ResultEntry& entry, const LineFields& fields) {
  RecordTexts texts = record_texts(entry, fields);
  nlohmann::ordered_json object;
  object[kColumns[0]] = std::move(texts.keyword);
  object[kColumns[1]] = std::move(texts.engine);
  object[kColumns[2]] = fields.page;
  object[kColumns[3]] = fields.rank;
  object[kColumns[4]] = std::move(texts.title);
  object[kColumns[5]] = std::move(texts.link);
  object[kColumns[6]] = std::move(texts.abstract);
  // The texts are valid UTF-8 (ICU's output); replace instead of throwing all the same.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string csv_header() {
  std::string header;
  for (const char* column : kColumns) {
    if (!header.empty()) header += ',';
    header += column;
  }
  return header;
}

}  // namespace

std::string record_line(const OutputStyle& style, std::string_view line_template, const ResultEntry& entry,
                        const LineFields& fields, TextEncoding template_text) {
  switch (style.format) {
    case RecordFormat::csv:
      return csv_line(entry, fields);
    case RecordFormat::jsonl:
      return jsonl_line(entry, fields);
    case RecordFormat::template_line:
      break;
  }
  return render_line(line_template, entry, fields, style.encoding, template_text);
}

std::string_view record_line_end(RecordFormat format) {
  return format == RecordFormat::jsonl ? "\n" : "\r\n";
}

std::string output_start(RecordFormat format) {
  if (format != RecordFormat::csv) return {};
  return "\xEF\xBB\xBF" + csv_header() + std::string(record_line_end(format));
}

}  // namespace vd
