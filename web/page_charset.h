// Which charset a fetched page is in: what its Content-Type header says, else what a <meta> element of
// its head says. Text elsewhere in the page (a title, a script, the results) never decides it, so a GBK
// page that mentions "charset=utf-8" stays GBK.
//
// Pure functions on bytes; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8"), lower-cased, quotes and
// blanks dropped; empty when there is none.
std::string content_type_charset(std::string_view content_type);

// The charset that a <meta charset=...> or <meta http-equiv="Content-Type" content="...; charset=...">
// declares, looked for in the markup before <body> or </head>, outside comments, scripts, styles,
// titles and text areas. The first declaration wins. Lower-cased; empty when there is none.
std::string meta_charset(std::string_view page);

// The header's charset when it names one, else the meta declaration's; empty when neither does.
std::string declared_charset(std::string_view content_type, std::string_view page);

// The labels that mean UTF-8 ("utf-8", "utf8", "unicode-1-1-utf-8").
bool is_utf8_label(std::string_view charset);

// Whether a page is UTF-8: it declares UTF-8, or it declares nothing and holds valid UTF-8 with at least
// one byte above 0x7F (a GBK page of Chinese text is practically never valid UTF-8).
bool page_is_utf8(std::string_view declared, std::string_view page);

// The value of the first header line of that name (letter case ignored) in a raw header block, blanks
// around it dropped; empty when there is none.
std::string header_value(std::string_view header_block, std::string_view name);

}  // namespace vd
