// Turning the entries of an accepted page into lines of the keyword's output.
//
// Texts are GBK, or UTF-8 where the page's origin says so (the template and status texts stay GBK). Runs on
// the front end's main thread, inside the page step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "collect/output/keyword_output.h"
#include "collect/output/line_destination.h"
#include "collect/output/line_template.h"
#include "collect/output/output_style.h"
#include "collect/reading/result_page.h"
#include "collect/run/run_controls.h"

namespace vd {

class RegexService;

// Replaces, for each "|"-separated name in order, every occurrence by the value at the same place in the
// "|"-separated values (missing values are empty, extra ones dropped). A piece after the last "|" counts
// only when it is not empty, as split_at gives it. So a value holding "|" shifts the ones after it.
std::string replace_list(std::string_view text, std::string_view names, std::string_view values,
                         bool match_case);

// The title with every match of the service's current pattern (the markup pattern that the front end
// sets at start) deleted.
std::string clean_title(RegexService& titles, std::string_view raw_title);

// What the lines of one keyword carry from page to page in a run. Make one per keyword.
struct KeywordLines {
  OutputStyle style;
  std::int32_t count = 0;                 // lines made so far; the next line's #排名# is one more
  std::unordered_set<std::string> links;  // links of those lines, kept with style.unique_links
  bool lost = false;                      // some page's lines did not reach the destination
};

// Where a page's entries come from.
struct PageOrigin {
  std::string_view keyword;
  SearchEngine engine = SearchEngine::Baidu;
  std::int32_t page = 0;
  TextEncoding text = TextEncoding::gbk;  // of the keyword and the entries
};

// The lines of a page's entries in page order, each with its format's line end; an entry whose link the
// keyword already has is left out when the style asks for unique links. The template is read from the
// controls once per entry of the template format. lines counts the lines made.
std::vector<std::string> page_records(RunControls& controls, KeywordLines& lines, const PageOrigin& origin,
                                      const std::vector<ResultEntry>& entries);

// The same lines as one text; an entry
// whose link the keyword already has is left out when the style asks for unique links. The template is
// read from the controls once per entry of the template format. lines counts the lines made.
std::string page_lines(RunControls& controls, KeywordLines& lines, const PageOrigin& origin,
                       const std::vector<ResultEntry>& entries);

// Writes an accepted page: previous_links becomes the page's links; its lines (page_records) go to the
// output in one write_records call; the lines that reached it are added to run_total (lines that could
// not be written are not counted) and the button shows
// "已采集数 " + run_total. When the output is not written (it did not open, or lines were lost), status
// pane 1 says so. Without lines, the page is taken as the only page of a keyword in the default style.
void write_accepted_page(RunControls& controls, LineDestination& output, std::int32_t& run_total,
                         const PageEntries& page, std::string& previous_links, const PageOrigin& origin = {},
                         KeywordLines* lines = nullptr);

// "文件无法写入：" + path, GBK.
std::string unwritable_file_text(std::string_view path);

}  // namespace vd
