// The lines written per result, in every format: one line per entry, whatever the page's texts hold,
// with the link and title whole (template lines with both placeholders) or read back field for field
// (csv by libcsv's parser, jsonl by nlohmann's).
//
// Input: a flag byte (format in its value mod 3, UTF-8 template lines with bit 2), the engine byte, the
// page and rank numbers, then the template, the keyword and, up to the end, the entries as pieces in
// threes: title, link, summary.
#include <csv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "collect/output/line_template.h"
#include "collect/output/record_format.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace {

std::size_t count_of(std::string_view text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// The fields of one csv line; empty when it is not exactly one valid row.
std::vector<std::string> csv_fields(std::string_view line) {
  struct Reading {
    std::vector<std::string> fields;
    int rows = 0;
  } reading;
  const auto on_field = [](void* field, std::size_t size, void* data) {
    static_cast<Reading*>(data)->fields.emplace_back(
        field == nullptr ? "" : std::string(static_cast<char*>(field), size));
  };
  const auto on_row = [](int, void* data) { ++static_cast<Reading*>(data)->rows; };
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return {};
  const bool parsed =
      csv_parse(&parser, line.data(), line.size(), on_field, on_row, &reading) == line.size() &&
      csv_fini(&parser, on_field, on_row, &reading) == 0;
  csv_free(&parser);
  if (!parsed || reading.rows != 1) return {};
  return reading.fields;
}

// The template holds the field's placeholder as one it replaces (in "#网址#标题#" the title's placeholder
// shares its "#" with the link's and is text): two values of the field give two lines.
bool places(std::string_view line_template, std::string vd::ResultEntry::*field) {
  vd::ResultEntry a, b;
  a.*field = "A";
  b.*field = "B";
  vd::LineFields fields;
  fields.clock = [] { return vd::DateTime{}; };
  return vd::render_line(line_template, a, fields) != vd::render_line(line_template, b, fields);
}

void check_line(const vd::OutputStyle& style, std::string_view line_template, const vd::ResultEntry& entry,
                const std::string& line) {
  const std::string title = vd::one_line_text(entry.title);
  const std::string link = vd::address_text(entry.link);
  switch (style.format) {
    case vd::RecordFormat::template_line: {
      // Line ends come from the template only.
      const bool gbk = style.encoding == vd::TextEncoding::gbk;
      if (gbk || line_template.find_first_of("\r\n") == std::string_view::npos) {
        VD_FUZZ_CHECK(count_of(line, '\r') == count_of(line_template, '\r'));
        VD_FUZZ_CHECK(count_of(line, '\n') == count_of(line_template, '\n'));
      }
      if (places(line_template, &vd::ResultEntry::link))
        VD_FUZZ_CHECK(line.find(gbk ? link : vd::utf8_text(link)) != std::string::npos);
      if (places(line_template, &vd::ResultEntry::title))
        VD_FUZZ_CHECK(line.find(gbk ? title : vd::utf8_text(title)) != std::string::npos);
      break;
    }
    case vd::RecordFormat::csv: {
      VD_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
      const std::vector<std::string> fields = csv_fields(line);
      VD_FUZZ_CHECK(fields.size() == 7);
      VD_FUZZ_CHECK(fields[4] == vd::utf8_text(title));
      VD_FUZZ_CHECK(fields[5] == vd::utf8_text(link));
      break;
    }
    case vd::RecordFormat::jsonl: {
      VD_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
      const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      VD_FUZZ_CHECK(object.is_object() && object.size() == 7);
      VD_FUZZ_CHECK(object["title"] == vd::utf8_text(title));
      VD_FUZZ_CHECK(object["link"] == vd::utf8_text(link));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vd::fuzz::FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  vd::OutputStyle style;
  style.format = static_cast<vd::RecordFormat>(flags % 3);
  style.encoding = (flags & 4) != 0 ? vd::TextEncoding::utf8 : vd::TextEncoding::gbk;
  vd::LineFields fields;
  fields.engine = static_cast<vd::SearchEngine>(input.byte() % vd::kEngineCount);
  fields.page = input.number();
  fields.rank = input.number();
  fields.clock = [] { return vd::DateTime{2013, 5, 14, 9, 5, 7}; };
  const std::string_view line_template = input.piece();
  fields.keyword = input.piece();

  std::string page;
  std::size_t entries = 0;
  std::string_view rest = input.rest();
  do {
    vd::fuzz::FuzzInput entry_input(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    vd::ResultEntry entry;
    entry.title = entry_input.piece();
    entry.link = entry_input.piece();
    entry.abstract = entry_input.piece();
    rest = entry_input.rest();
    const std::string line = vd::record_line(style, line_template, entry, fields);
    check_line(style, line_template, entry, line);
    page += line;
    page += vd::record_line_end(style.format);
    ++entries;
  } while (!rest.empty() && entries < 16);
  // Every entry gives exactly one line when the template holds no line end of its own.
  if (style.format != vd::RecordFormat::template_line ||
      line_template.find_first_of("\r\n") == std::string_view::npos) {
    const std::string_view line_end = vd::record_line_end(style.format);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = page.find(line_end, at)) != std::string::npos; at += line_end.size())
      ++lines;
    VD_FUZZ_CHECK(lines == entries);
  }
  return 0;
}
