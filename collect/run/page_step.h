// The page step of a collection run: one result page of one keyword, from the request to the lines.
//
// The step is a row of stages, each a function of its own, which the run engine (lanes.h) runs around the
// transfers of its transport:
//
//   1. page_request         the address and header lines (engine_profile.h)
//   2. (fetch)              the transport's (transport.h)
//   3. read_raw_entries     the block cut and entry walk, or the structural reading (result_page.h)
//   4. redirect_links       the links that need a redirect query
//   5. (queries)            the transport's, as in 2
//   6. take_entries         link resolution and title cleaning, each entry shown in status pane 1
//   7. page_outcome         what the page was (page_outcome.h)
//   8. finish_page          the end-of-results test, and an accepted page written (output_records.h)
//
// The stages never wait and never read the stop flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/output/keyword_output.h"
#include "collect/output/line_destination.h"
#include "collect/reading/page_outcome.h"
#include "collect/reading/result_page.h"
#include "collect/run/run_controls.h"
#include "web/redirect_query.h"
#include "web/web_request.h"

namespace vd {

class RegexService;
struct KeywordLines;
struct PageOrigin;

// Stage 1: the request for a page of a keyword (trimmed by the caller).
PageRequest page_request(const EngineProfile& profile, std::string_view keyword, std::int32_t page);

// The results of a fetched page before any redirect query, in page order.
struct PageReading {
  std::vector<RawEntry> raws;
  bool markup_titles = true;  // the titles still hold the page's markup (marker tables)
  // The page was not had whole (cut at the size limit, a transfer that broke off, an unasked encoding):
  // raws are then empty, and the page's outcome is incomplete.
  bool incomplete = false;
  bool over_budget = false;   // the structural reading ran out of XPath steps; raws is empty
  bool by_structure = false;  // read by the page's structure after the expressions found nothing
};

// Stage 3: the page read by the profile's markers, expressions or structure. request_url stands in for
// the final address of a page that has none. With the profile's structure_fallback, a page on which the
// expressions find nothing and that is neither a failure, a verification page nor one of the engine's
// pages without results is read by its structure (by_structure).
PageReading read_raw_entries(const EngineProfile& profile, const FetchedPage& fetched,
                             std::string_view request_url);

// Stage 4: the links of the reading that a redirect query resolves, in entry order.
std::vector<std::string> redirect_links(const EngineProfile& profile, const PageReading& reading);

// Stage 6: the entries, their links resolved by the answers to the queries of redirect_links (in that
// order; a missing answer gives no target, and the entry keeps the engine's link) and their titles
// cleaned. Status pane 1 shows each entry as it is taken, after a word on a query without target.
PageEntries take_entries(RunControls& controls, RegexService& titles, const EngineProfile& profile,
                         PageReading&& reading, std::vector<RedirectReply>&& answers);

// Stage 7: what the page was: incomplete when it was not had whole, unrecognized when its reading ran out
// of XPath steps, results when it gave entries, else what classify_page makes of it.
PageOutcome page_outcome(const EngineProfile& profile, const FetchedPage& fetched,
                         const PageEntries& entries);

// Stage 8: status pane 1 tells the page's trouble; then the end-of-results test. A page that repeats
// previous_links turns outcome results into end_of_results and gives false; any other page is written
// (write_accepted_page, with the page's origin and the keyword's lines so far) and gives true.
bool finish_page(RunControls& controls, LineDestination& output, std::int32_t& run_total,
                 const PageEntries& entries, PageOutcome& outcome, std::string& previous_links,
                 const PageOrigin& origin, KeywordLines* lines);

}  // namespace vd
