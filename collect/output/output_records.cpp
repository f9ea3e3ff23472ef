/*
 * Turns a page's entries into output records and writes them. page_records numbers lines across
 * pages through the caller's KeywordLines and drops repeated links. write_accepted_page sends the
 * records in a single write_records call, then updates the run total, the button caption and the
 * status pane. The file also gives helpers for list replacement and title cleaning.
 */
#include "collect/output/output_records.h"

#include "collect/output/record_format.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"
#include "text/regex_service.h"
#include "text/text_ops.h"

namespace vd {

using namespace vd::literals;

std::string replace_list(std::string_view text, std::string_view names, std::string_view values,
                         bool match_case) {
  const TextList name_list = split_at(names, "|");
  TextList value_list = split_at(values, "|");
  // Pads missing values with empty texts and drops extra ones, so that value_list[i] exists for
  // every name.
  value_list.resize(name_list.size());
  std::string result(text);
  for (std::size_t i = 0; i < name_list.size(); ++i) {
    // Each replacement runs on the result of the ones before it, so a later name can match text an
    // earlier value put in.
    result = replace_parts(result, name_list[i], value_list[i], 1, no_limit, match_case);
  }
  return result;
}

std::string clean_title(RegexService& titles, std::string_view raw_title) {
  return titles.replace_matches(raw_title, "");
}

std::string unwritable_file_text(std::string_view path) { return "文件无法写入："_gbk + std::string(path); }

std::vector<std::string> page_records(RunControls& controls, KeywordLines& lines, const PageOrigin& origin,
                                      const std::vector<ResultEntry>& entries) {
  const OutputStyle& style = lines.style;
  const std::string_view line_end = record_line_end(style.format);
  std::vector<std::string> records;
  records.reserve(entries.size());
  for (const ResultEntry& entry : entries) {
    // Links are compared after address_text, so links differing only by CR, LF or tab bytes count
    // as one. The set lives in lines, so repeats are caught across pages.
    if (style.unique_links && !lines.links.insert(address_text(entry.link)).second) continue;
    // The rank is count + 1 and count grows only for kept entries. Ranks therefore stay
    // consecutive across pages even when duplicates are dropped.
    LineFields fields{origin.keyword, origin.engine, origin.page, lines.count + 1};
    fields.text = origin.text;
    std::string line_template;
    if (style.format == RecordFormat::template_line)
      line_template =
          origin.text == TextEncoding::utf8 ? controls.template_text_utf8() : controls.template_text();
    records.push_back(record_line(style, line_template, entry, fields, origin.text));
    records.back() += line_end;
    ++lines.count;
  }
  return records;
}

std::string page_lines(RunControls& controls, KeywordLines& lines, const PageOrigin& origin,
                       const std::vector<ResultEntry>& entries) {
  std::string text;
  for (const std::string& record : page_records(controls, lines, origin, entries)) text += record;
  return text;
}

void write_accepted_page(RunControls& controls, LineDestination& output, std::int32_t& run_total,
                         const PageEntries& page, std::string& previous_links, const PageOrigin& origin,
                         KeywordLines* lines) {
  // Set before anything is written, so it changes even when the write fails.
  previous_links = page.page_links;
  KeywordLines page_only;
  // Without lines, a fresh KeywordLines is used: ranks start at 1 and no links are remembered from
  // earlier calls.
  KeywordLines& keyword_lines = lines != nullptr ? *lines : page_only;
  const std::vector<std::string> records = page_records(controls, keyword_lines, origin, page.entries);
  // An empty page, including one whose every entry was a repeat, never reaches the destination.
  const std::size_t written = records.empty() ? 0 : output.write_records(records);
  run_total += static_cast<std::int32_t>(written);
  // A partial write marks the whole keyword as lost, while run_total counts only the records that
  // arrived.
  if (written < records.size()) keyword_lines.lost = true;
  controls.set_button_caption("已采集数 "_gbk + integer_text(run_total));
  if (output.failed()) controls.set_status(1, unwritable_file_text(output.path()));
}

}  // namespace vd
