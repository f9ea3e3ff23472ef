// Titles of a UTF-8 result page, read with the current table, come out unchanged in the UTF-8 formats
// (csv, jsonl and UTF-8 template lines), whatever characters they hold: any plane, any script.
//
// Input: three bytes per character, read as a code point (modulo 0x110000). Characters a title cannot keep
// as they are (controls, surrogates, noncharacters, the blanks and zero-width characters that the reading
// folds or drops) are left out, and a blank only stands between two others, so the title is already in the
// form the reading gives.
#include <csv.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/output/record_format.h"
#include "collect/reading/result_page.h"
#include "fuzz/fuzz_check.h"

namespace {

bool kept(std::uint32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0)) return false;                    // controls, no-break space
  if (c >= 0xD800 && c <= 0xDFFF) return false;                              // surrogates
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;  // noncharacters
  return !(c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || c == 0x3000);
}

void append_utf8(std::string& text, std::uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string escaped_html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The fields of one csv row; empty when the line is not exactly one row.
std::vector<std::string> csv_fields(const std::string& line) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string title;
  for (std::size_t i = 0; i + 3 <= size && title.size() < 4096; i += 3) {
    const std::uint32_t c =
        ((std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2]) % 0x110000;
    if (c == ' ' ? !title.empty() && title.back() != ' ' : kept(c)) append_utf8(title, c);
  }
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) return 0;

  const vd::EngineProfile& bing = vd::current_profiles()[static_cast<int>(vd::SearchEngine::Bing)];
  const std::string page =
      "<html><head><meta charset=\"utf-8\"></head><body><ol id=\"b_results\"><li "
      "class=\"b_algo\"><h2><a href=\"https://t.test/\">" +
      escaped_html(title) + "</a></h2></li></ol></body></html>";
  const std::vector<vd::RawEntry> raws =
      vd::structured_entries(bing, page, "utf-8", "https://www.bing.com/search?q=x")->entries;
  VD_FUZZ_CHECK(raws.size() == 1);
  VD_FUZZ_CHECK(raws[0].title == title);

  const vd::ResultEntry entry{raws[0].title, raws[0].link, ""};
  vd::LineFields fields;
  fields.keyword = title;
  fields.engine = vd::SearchEngine::Bing;
  fields.text = vd::TextEncoding::utf8;
  const std::string line = vd::record_line({vd::RecordFormat::template_line, vd::TextEncoding::utf8},
                                           "#\xB1\xEA\xCC\xE2#", entry, fields);  // #标题# in GBK
  VD_FUZZ_CHECK(line == title);
  const std::vector<std::string> row =
      csv_fields(vd::record_line({vd::RecordFormat::csv}, "", entry, fields));
  VD_FUZZ_CHECK(row.size() == 7 && row[0] == title && row[4] == title);
  const nlohmann::json object =
      nlohmann::json::parse(vd::record_line({vd::RecordFormat::jsonl}, "", entry, fields), nullptr, false);
  VD_FUZZ_CHECK(object.is_object() && object["title"] == title && object["keyword"] == title);
  return 0;
}
