// The page step of a collection run: one result page of one keyword, from the request to the lines.
//
// The step is a row of stages, each a function of its own, so that a front end that drives its transfers
// itself (the command line's lanes) runs the same stages around them as the blocking step does:
//
//   1. page_request         the address and header lines (engine_profile.h)
//   2. (fetch)              the front end's: WebAccess::fetch, or a transfer loop
//   3. read_raw_entries     the block cut and entry walk, or the structural reading (result_page.h)
//   4. redirect_links       the links that need a redirect query
//   5. (queries)            the front end's, as in 2
//   6. take_entries         link resolution and title cleaning, each entry shown in status pane 1
//   7. page_outcome         what the page was (page_outcome.h)
//   8. finish_page          the end-of-results test, and an accepted page written (output_records.h)
//
// collect_page runs them all on the front end's main thread; events are handled while the page is
// fetched and once per result heading, so any handler can run nested inside it. It never reads the stop
// flag.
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
#include "collect/run/web_access.h"

namespace vd {

class PageKeeper;
class RegexService;
struct KeywordLines;
struct PageOrigin;

// What a page step reads and writes besides its arguments; the references outlive the step.
struct PageStep {
  RunControls& controls;
  WebAccess& web;
  RegexService& titles;
  LineDestination& output;
  std::int32_t& run_total;
  // 1 or less: each redirect link is resolved as its entry is taken, one query after another. More:
  // the page's headings are walked first and its redirect links then resolved with up to this many
  // queries at a time; the entries, their order and the stop at the first link without target stay the
  // same, and answers for links after that stop are dropped.
  int parallel_redirects = 1;
  // When set, every fetched page is kept as it arrived.
  PageKeeper* keeper = nullptr;
  // The keyword's lines so far (ranks, links written, the style); nullptr: each page is taken as the
  // keyword's only page, in the default style.
  KeywordLines* lines = nullptr;
};

// The troubles of a page besides its outcome: it was not had whole, or a redirect query failed.
struct PageFlags {
  bool incomplete = false;
  bool redirect_failed = false;
  bool read_by_structure = false;  // the table's expressions read nothing; the page's structure did
};

// The engine is read from the controls at each call, its profile from the active profiles. True: the
// page was accepted, its lines written (as far as the output file allows), run_total and the caption
// updated and previous_links replaced by its link list. False: the page repeats previous_links (an empty
// page at a keyword's start included); nothing was written and the keyword's results are over.
// A page that failed, timed out, asked for verification or was not recognized is handled the same way
// (it has no entries) and in addition status pane 1 says what happened. outcome, when given, receives
// what the page was; flags, when given, its further troubles.
bool collect_page(PageStep& step, std::string_view keyword, std::int32_t page, std::string& previous_links,
                  PageOutcome* outcome = nullptr, PageFlags* flags = nullptr);

// Fetches one page for an engine and reads its results (by markers or by structure), resolving links and
// cleaning titles; the status pane 1 shows each entry as it is taken. Writes nothing. outcome, when
// given, receives results when the page gave entries, else what classify_page makes of it.
PageEntries read_result_page(PageStep& step, const EngineProfile& profile, std::string_view keyword,
                             std::int32_t page, PageOutcome* outcome = nullptr);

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
// pages without results is read by its structure (by_structure). Handles events once per result heading.
PageReading read_raw_entries(const EngineProfile& profile, const FetchedPage& fetched,
                             std::string_view request_url);

// Stage 4: the links of the reading that a redirect query resolves, in entry order.
std::vector<std::string> redirect_links(const EngineProfile& profile, const PageReading& reading);

// Stage 6: the entries, their links resolved by the answers to the queries of redirect_links (in that
// order; a missing answer gives no target, and the entry keeps the engine's link) and their titles
// cleaned. Status pane 1 shows each entry as it is taken, after a word on a query without target.
PageEntries take_entries(RunControls& controls, RegexService& titles, const EngineProfile& profile,
                         PageReading&& reading, std::vector<RedirectAnswer>&& answers);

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
