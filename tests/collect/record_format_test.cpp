// csv and jsonl lines of results whose texts hold what breaks hand-made formats, read back with libcsv's
// parser and nlohmann's JSON parser.
#include "collect/output/record_format.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using Rows = std::vector<std::vector<std::string>>;

// The rows of a csv text in libcsv's strict mode (a quote out of place is an error); nullopt when the
// text is not valid csv.
std::optional<Rows> read_csv(std::string_view text) {
  // The state that libcsv's callbacks share through the void pointer. row gathers the fields of
  // the record being read until on_row moves it into rows.
  struct Reading {
    Rows rows;
    std::vector<std::string> row;
  } reading;
  // libcsv may pass a null field for an empty one. Otherwise the string is built from pointer and
  // size, so zero bytes inside a field survive.
  const auto on_field = [](void* field, std::size_t size, void* data) {
    static_cast<Reading*>(data)->row.emplace_back(
        field == nullptr ? "" : std::string(static_cast<char*>(field), size));
  };
  // The vector is moved out, and clear() makes sure the next record starts from an empty row,
  // whatever the moved-from state was.
  const auto on_row = [](int, void* data) {
    auto* r = static_cast<Reading*>(data);
    r->rows.push_back(std::move(r->row));
    r->row.clear();
  };
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return std::nullopt;
  // Parsing fails unless csv_parse takes every byte and csv_fini, which ends a last record without
  // a line end, succeeds.
  const bool parsed =
      csv_parse(&parser, text.data(), text.size(), on_field, on_row, &reading) == text.size() &&
      csv_fini(&parser, on_field, on_row, &reading) == 0;
  // The parser is freed on the failure path as well.
  csv_free(&parser);
  if (!parsed) return std::nullopt;
  return reading.rows;
}

// Texts that hand-made csv or JSON writers get wrong, as GBK titles, and what a reader must get back
// (UTF-8): line breaks become blanks, everything else stays.
struct HardText {
  const char* name;
  std::string gbk;
  std::string utf8;
};

// Each ASCII text reads the same in GBK and UTF-8. Only the _gbk literals differ between their two
// columns. CR LF counts as one line break: "a\r\nb\rc\nd" gives "a b c d".
std::vector<HardText> hard_texts() {
  return {
      {"double quotes", "say \"hi\" \"", "say \"hi\" \""},
      {"commas", "a,b,,c", "a,b,,c"},
      {"tabs", "a\tb\t", "a\tb\t"},
      {"CR LF, CR and LF", "a\r\nb\rc\nd", "a b c d"},
      {"zero bytes", std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
      {"placeholders", "#网址# #标题#"_gbk, "#网址# #标题#"},
      {"Chinese", "外星人图片"_gbk, "外星人图片"},
      {"a backslash and JSON's own escapes", "C:\\x \\u0041 \\\"", "C:\\x \\u0041 \\\""},
      {"control bytes", "\x01\x1f\x7f", "\x01\x1f\x7f"},
      {"empty", "", ""},
  };
}

TEST(RecordFormat, CsvReadsBackFieldForField) {
  const OutputStyle csv{RecordFormat::csv};
  std::string text = output_start(RecordFormat::csv);
  // The UTF-8 byte order mark opens a csv output. read_csv is handed the text without its first
  // three bytes.
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
  const std::vector<HardText> cases = hard_texts();
  for (const HardText& c : cases) {
    // The link carries each hard text too, so that column is tested along with title and abstract.
    const ResultEntry entry{c.gbk, "http://a/?q=" + c.gbk, c.gbk};
    const LineFields fields{c.gbk, SearchEngine::Google, 2, 5};
    const std::string line = record_line(csv, "", entry, fields);
    // No record may contain CR or LF, so each result stays on one line even when its texts held
    // line breaks.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.name;
    text += line + std::string(record_line_end(RecordFormat::csv));
  }
  const std::optional<Rows> rows = read_csv(std::string_view(text).substr(3));
  ASSERT_TRUE(rows) << text;
  // One header row, then one row per case in order.
  ASSERT_EQ(rows->size(), cases.size() + 1);
  EXPECT_EQ((*rows)[0],
            (std::vector<std::string>{"keyword", "engine", "page", "rank", "title", "link", "abstract"}));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HardText& c = cases[i];
    std::string link = "http://a/?q=" + c.gbk;
    std::erase_if(link, [](char b) { return b == '\r' || b == '\n' || b == '\t'; });
    link = utf8_text(link);
    const std::string utf8 = c.utf8;
    // Page 2 and rank 5 come back as the texts "2" and "5". The engine column holds the engine's
    // caption.
    EXPECT_EQ((*rows)[i + 1], (std::vector<std::string>{utf8, "谷歌", "2", "5", utf8, link, utf8})) << c.name;
  }
}

// Jsonl output opens with nothing. Each line must hold no CR, LF or zero byte, so a NUL in the
// texts has to come out escaped.
TEST(RecordFormat, JsonlReadsBackFieldForField) {
  const OutputStyle jsonl{RecordFormat::jsonl};
  EXPECT_EQ(output_start(RecordFormat::jsonl), "");
  for (const HardText& c : hard_texts()) {
    const ResultEntry entry{c.gbk, "http://a/", c.gbk};
    const std::string line = record_line(jsonl, "", entry, {c.gbk, SearchEngine::Bing, 2, 5});
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << c.name;
    // With exceptions turned off, a parse error gives a discarded value, which the next line
    // checks.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(object.is_discarded()) << c.name << ": " << line;
    EXPECT_EQ(object["keyword"], c.utf8) << c.name;
    EXPECT_EQ(object["engine"], "必应");
    EXPECT_EQ(object["page"], 2);
    // Only the type of rank is checked here, not its value.
    EXPECT_TRUE(object["rank"].is_number_integer());
    EXPECT_EQ(object["title"], c.utf8) << c.name;
    EXPECT_EQ(object["link"], "http://a/");
    EXPECT_EQ(object["abstract"], c.utf8) << c.name;
  }
}

// Bytes that are no GBK text still give valid UTF-8, so a JSON reader takes the line.
TEST(RecordFormat, InvalidGbkGivesValidUtf8) {
  // Each input holds bytes that form no valid GBK character.
  for (const std::string& bytes : {std::string("\x81"), std::string("a\xFF\x80z"), std::string("\x81\x30")}) {
    for (const RecordFormat format : {RecordFormat::csv, RecordFormat::jsonl}) {
      const std::string line = record_line({format}, "", {bytes, bytes, bytes}, {bytes});
      EXPECT_TRUE(is_valid_utf8(line)) << line;
    }
    // A jsonl line with these bytes in the keyword and title, and an empty abstract, must still
    // parse.
    EXPECT_FALSE(
        nlohmann::json::parse(record_line({RecordFormat::jsonl}, "", {bytes, "L", ""}, {}), nullptr, false)
            .is_discarded());
  }
}

// A template line is written in GBK unless the style asks for UTF-8. It ends with CRLF and has no
// opening bytes.
TEST(RecordFormat, TemplateLinesInBothEncodings) {
  const ResultEntry entry{"外星人"_gbk, "http://a/", ""};
  EXPECT_EQ(record_line({RecordFormat::template_line}, "#网址# #标题#"_gbk, entry, {}),
            "http://a/ 外星人"_gbk);
  EXPECT_EQ(record_line({RecordFormat::template_line, TextEncoding::utf8}, "#网址# #标题#"_gbk, entry, {}),
            "http://a/ 外星人");
  EXPECT_EQ(record_line_end(RecordFormat::template_line), "\r\n");
  EXPECT_EQ(output_start(RecordFormat::template_line), "");
}

// The texts of a UTF-8 run go into csv, jsonl and UTF-8 template lines exactly; a GBK template line has
// only what GBK lacks replaced. The template and the engine's caption stay GBK.
TEST(RecordFormat, Utf8FieldsInEveryFormat) {
  // These scripts are mostly outside GBK: accents and signs, Greek, Cyrillic, Hangul, Arabic, an
  // emoji and supplementary-plane CJK.
  const std::string scripts[] = {"Café São Paulo – ñ", "Résumé ½ №1", "Ελληνικά", "Кириллица",
                                 "서울 여행",          "مرحبا",       "😀表情包",  "𠀀𠀁"};
  for (const std::string& text : scripts) {
    const ResultEntry entry{text, "http://t.test/" + text, text + "…"};
    LineFields fields{text, SearchEngine::Bing, 1, 2};
    fields.text = TextEncoding::utf8;
    // The template is GBK even though the run's texts are UTF-8.
    const std::string line_template = "#关键词#|#标题#|#网址#|#摘要#|#引擎#"_gbk;
    const std::string utf8_line = text + "|" + text + "|http://t.test/" + text + "|" + text + "…|必应";
    EXPECT_EQ(record_line({RecordFormat::template_line, TextEncoding::utf8}, line_template, entry, fields),
              utf8_line);
    // The GBK line must equal the UTF-8 line passed through utf8_to_gbk. So characters GBK lacks
    // are replaced exactly as that function replaces them.
    EXPECT_EQ(record_line({RecordFormat::template_line}, line_template, entry, fields),
              utf8_to_gbk(utf8_line));
    // A CRLF is added because record_line returns the record without its line end.
    const std::optional<Rows> rows = read_csv(record_line({RecordFormat::csv}, "", entry, fields) + "\r\n");
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0],
              (std::vector<std::string>{text, "必应", "1", "2", text, "http://t.test/" + text, text + "…"}));
    const nlohmann::json object =
        nlohmann::json::parse(record_line({RecordFormat::jsonl}, "", entry, fields));
    EXPECT_EQ(object["keyword"], text);
    EXPECT_EQ(object["title"], text);
    EXPECT_EQ(object["link"], "http://t.test/" + text);
    EXPECT_EQ(object["abstract"], text + "…");
  }
}

TEST(OutputStyle, NamesAndExtensions) {
  EXPECT_EQ(record_format_named("template"), RecordFormat::template_line);
  EXPECT_EQ(record_format_named("csv"), RecordFormat::csv);
  EXPECT_EQ(record_format_named("jsonl"), RecordFormat::jsonl);
  // Format names match exactly: case, a trailing blank or a near name like "json" are refused.
  for (const char* bad : {"", "CSV", "json", "xml", "csv "})
    EXPECT_EQ(record_format_named(bad), std::nullopt) << bad;
  // Encoding names are accepted in more than one spelling and case, unlike format names.
  EXPECT_EQ(text_encoding_named("GBK"), TextEncoding::gbk);
  EXPECT_EQ(text_encoding_named("utf-8"), TextEncoding::utf8);
  EXPECT_EQ(text_encoding_named("UTF8"), TextEncoding::utf8);
  for (const char* bad : {"", "latin1", "utf-16", "gb18030"})
    EXPECT_EQ(text_encoding_named(bad), std::nullopt) << bad;
  EXPECT_EQ(format_extension(RecordFormat::csv), "csv");
  EXPECT_EQ(format_extension(RecordFormat::jsonl), "jsonl");
  // Template lines have no extension.
  EXPECT_EQ(format_extension(RecordFormat::template_line), "");
}

}  // namespace
}  // namespace vd
