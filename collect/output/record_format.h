// One result as the line a format writes, and what a format's output starts with.
//
// Template lines are GBK or UTF-8 as the style says; csv and jsonl are UTF-8, whatever the style's
// encoding. Field values are the template's (line_template.h): one line each, links without CR, LF and tab.
#pragma once

#include <string>
#include <string_view>

#include "collect/output/line_template.h"
#include "collect/output/output_style.h"
#include "collect/reading/result_page.h"

namespace vd {

// The line of one result, without its line end. The template, in template_text, is used by the template
// format only.
std::string record_line(const OutputStyle& style, std::string_view line_template, const ResultEntry& entry,
                        const LineFields& fields, TextEncoding template_text = TextEncoding::gbk);

// "\r\n", or "\n" for jsonl.
std::string_view record_line_end(RecordFormat format);

// What a file or stream of the format starts with: for csv the byte order mark and the header line
// "keyword,engine,page,rank,title,link,abstract" with its line end; empty for the others.
std::string output_start(RecordFormat format);

}  // namespace vd
