// The line template: the text written per result, with placeholders for the result's fields.
//
// Placeholders (letter case not mattering): #网址# the link, #标题# the title, #关键词# the keyword,
// #页号# the result page's number, #排名# the result's place within its keyword (from 1, across pages),
// #摘要# the summary (empty where the engine table reads none), #引擎# the engine's caption (百度, 360,
// 搜狗, 谷歌, 必应), #时间# the date and time the line is made, written as in the output file names.
//
// Texts are GBK; the keyword and the entry are UTF-8 where the fields say so. A line is one line whatever the
// page held: titles, summaries and the keyword have their line breaks made blanks, links lose their CR, LF
// and tab bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "collect/engines/engine_profile.h"
#include "collect/output/output_style.h"
#include "collect/reading/result_page.h"
#include "system/clock.h"

namespace vd {

// The placeholders' values besides the entry's own.
struct LineFields {
  std::string_view keyword = {};
  SearchEngine engine = SearchEngine::Baidu;
  std::int32_t page = 0;
  std::int32_t rank = 0;
  DateTime (*clock)() = local_now;        // read once per line, only when the template holds #时间#
  TextEncoding text = TextEncoding::gbk;  // of the keyword and the entry's title, link and summary
};

// A text of the page as one line: each CR LF pair, lone CR or lone LF becomes one blank.
std::string one_line_text(std::string_view text);
// A link as browsers take an address: its CR, LF and tab bytes dropped.
std::string address_text(std::string_view link);

// The template with each of its own placeholders replaced once, left to right; the inserted values are
// never searched for placeholders. No line end is added. The template is in template_text. The line is
// in encoding: the template's text
// and each value are converted on their own, so no value can join the text around it into another
// character; a UTF-8 value written into a GBK line has what GBK lacks replaced by "?".
std::string render_line(std::string_view line_template, const ResultEntry& entry,
                        const LineFields& fields = {}, TextEncoding encoding = TextEncoding::gbk,
                        TextEncoding template_text = TextEncoding::gbk);

// GBK to UTF-8 with zero bytes kept (gbk_to_utf8 ends at the first one).
std::string utf8_text(std::string_view gbk);
// UTF-8 to GBK with zero bytes kept, what GBK lacks replaced by "?".
std::string gbk_text(std::string_view utf8);

}  // namespace vd
