// Reading a fetched result page: by markers (the result block, the walk over its headings) or by its
// structure (structured_page.h), and the end-of-results test.
//
// Marker cutting is plain text search between markers (text_between), not markup parsing. Texts are GBK;
// the structural reading of a table whose text is UTF-8 gives UTF-8 entries.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "system/result.h"

namespace vd {

// One collected result.
struct ResultEntry {
  std::string title;       // the anchor text, cleaned of markup
  std::string link;        // after the engine's link rule and any redirect query
  std::string abstract{};  // the result's summary where the table reads one; else empty
};

// The entries of one page in page order, and their links each followed by CR LF (empty without entries).
struct PageEntries {
  std::vector<ResultEntry> entries;
  std::string page_links;
  bool incomplete = false;         // the page was not had whole (cut at the size limit, an unasked encoding)
  bool redirect_failed = false;    // some redirect query gave no target; its entry kept the engine's link
  bool over_budget = false;        // the structural reading ran out of XPath steps: no entries were taken
  bool read_by_structure = false;  // the table's expressions read nothing; the page's structure did
};

// What the walk takes from one result, before any redirect query or cleaning.
struct RawEntry {
  std::string title;  // anchor text, inner markup included (marker tables); plain text (structural ones)
  std::string link;   // link_before_redirect of the raw href; never empty
  std::string abstract{};
};

// The result list of the page: the profile's block markers tried in order, each from the beginning.
// Empty when none of them is found.
std::string cut_result_block(std::string_view page_text, const EngineProfile& profile);

// Called once per entry, in page order; returns false to end the walk after that entry.
using EntrySink = std::function<bool(RawEntry&& entry)>;

// Walks the headings of the block in order. The walk ends at the first heading not found, or at a heading
// whose first anchor gives no link (no anchor, an href not in double quotes, a Google link that wraps no
// target): that heading and every one after it give no entry.
void walk_entries(std::string_view block, const EngineProfile& profile, const EntrySink& sink);

// The results of a page read by its structure, in page order, each link through the profile's decoders.
// bytes are the page as it arrived, charset what it declares, address where it was had. Texts in and out
// are in the profile's text.
struct StructuredEntries {
  std::vector<RawEntry> entries;
  bool over_budget = false;  // the reading ran out of XPath steps; entries is empty
};
// A page too large to read is the error too_large, with no entries (read_structured_items).
Result<StructuredEntries> structured_entries(const EngineProfile& profile, std::string_view bytes,
                                             std::string_view charset, std::string_view address);

// The page repeats the previous accepted page (byte-equal link lists): the keyword's results are over.
inline bool is_end_of_results(std::string_view page_links, std::string_view previous_links) {
  return page_links == previous_links;
}

}  // namespace vd
