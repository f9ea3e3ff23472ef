#include "collect/run/page_step.h"

#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/links/link_rule.h"
#include "collect/output/line_template.h"
#include "collect/output/output_records.h"
#include "collect/reading/structure_reading.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace vd {

using namespace vd::literals;

namespace {

// Appends the entry and shows it in status pane 1, after a word on a redirect query that gave no target
// (the entry then keeps the engine's own link). False when its link is empty: the walk ends there. A
// structural title is text already; a marker title still holds the page's markup.
// A marker entry of a UTF-8 run was read from the page's GBK text: its texts become UTF-8 here, after the
// title's cleaning (which works on GBK). A link that a redirect query gave is taken as it came.
bool take_entry(RunControls& controls, RegexService& titles, PageEntries& result, std::string link,
                bool redirect_failed, RawEntry&& raw, bool markup_title, TextEncoding text) {
  if (redirect_failed) {
    result.redirect_failed = true;
    controls.set_status(
        1, outcome_status_text(PageOutcome::redirect_failed) + "："_gbk + shown_text(link, text));
  }
  ResultEntry entry;
  entry.link = std::move(link);
  entry.title = markup_title ? clean_title(titles, raw.title) : std::move(raw.title);
  entry.abstract = std::move(raw.abstract);
  if (markup_title && text == TextEncoding::utf8) {
    if (!is_valid_utf8(entry.link)) entry.link = gbk_to_utf8(entry.link);
    entry.title = utf8_text(entry.title);
    entry.abstract = utf8_text(entry.abstract);
  }
  result.page_links += entry.link + "\r\n";
  controls.set_status(
      1, "标题："_gbk + shown_text(entry.title, text) + "(网址："_gbk + shown_text(entry.link, text) + ")");
  const bool go_on = !entry.link.empty();
  result.entries.push_back(std::move(entry));
  return go_on;
}

void take_marker_entries(const EngineProfile& profile, std::string_view page_text, PageReading& reading) {
  const std::string block = cut_result_block(page_text, profile);
  if (block.empty()) return;
  walk_entries(block, profile, [&](RawEntry&& raw) {
    reading.raws.push_back(std::move(raw));
    return true;
  });
}

}  // namespace

PageRequest page_request(const EngineProfile& profile, std::string_view keyword, std::int32_t page) {
  return {build_request_url(profile, keyword, page), request_header_text(profile)};
}

PageReading read_raw_entries(const EngineProfile& profile, const FetchedPage& fetched,
                             std::string_view request_url) {
  PageReading reading;
  bool too_large = false;  // its tree would hold more than any result page's
  if (profile.mode == ExtractionMode::automatic) {
    const std::string_view address =
        fetched.final_url.empty() ? request_url : std::string_view(fetched.final_url);
    const bool text_only = fetched.body.empty() && !fetched.timed_out;
    Result<std::vector<RawEntry>> entries =
        structure_entries(profile, text_only ? fetched.text : fetched.body,
                          text_only ? std::string_view("gbk") : fetched.charset, address);
    too_large = entries.code() == ErrorCode::too_large;
    reading.raws = std::move(entries).value();
    reading.markup_titles = false;
  } else if (profile.mode == ExtractionMode::xpath) {
    const std::string_view address =
        fetched.final_url.empty() ? request_url : std::string_view(fetched.final_url);
    // An access that hands over text only: the text is the page, in GBK.
    const bool text_only = fetched.body.empty() && !fetched.timed_out;
    const std::string_view bytes = text_only ? fetched.text : fetched.body;
    const std::string_view charset = text_only ? std::string_view("gbk") : fetched.charset;
    Result<StructuredEntries> structured = structured_entries(profile, bytes, charset, address);
    too_large = structured.code() == ErrorCode::too_large;
    reading.raws = std::move(structured->entries);
    reading.over_budget = structured->over_budget;
    reading.markup_titles = false;
    if (reading.raws.empty() && !reading.over_budget && !too_large && profile.structure_fallback &&
        !fetched.timed_out) {
      const PageOutcome what = classify_page(profile, fetched.text, fetched.final_url, false);
      if (what == PageOutcome::unrecognized ||
          (what == PageOutcome::end_of_results && profile.no_results.empty())) {
        Result<std::vector<RawEntry>> entries = structure_entries(profile, bytes, charset, address);
        too_large = entries.code() == ErrorCode::too_large;
        reading.raws = std::move(entries).value();
        reading.by_structure = !reading.raws.empty();
      }
    }
  } else {
    take_marker_entries(profile, fetched.text, reading);
  }
  reading.incomplete = fetched.cut || fetched.broken || !fetched.foreign_coding.empty() || too_large;
  // Nothing is taken from a page that was not had whole: no query is asked for its links, and no entry
  // of it is shown or written.
  if (reading.incomplete) reading.raws.clear();
  return reading;
}

std::vector<std::string> redirect_links(const EngineProfile& profile, const PageReading& reading) {
  std::vector<std::string> links;
  for (const RawEntry& raw : reading.raws)
    if (needs_redirect_query(profile, raw.link)) links.push_back(raw.link);
  return links;
}

PageEntries take_entries(RunControls& controls, RegexService& titles, const EngineProfile& profile,
                         PageReading&& reading, std::vector<RedirectReply>&& answers) {
  PageEntries result;
  result.incomplete = reading.incomplete;
  result.over_budget = reading.over_budget;
  result.read_by_structure = reading.by_structure;
  std::size_t next_answer = 0;
  for (RawEntry& raw : reading.raws) {
    std::string link = std::move(raw.link);
    bool failed = false;
    if (needs_redirect_query(profile, link)) {
      std::string target = next_answer < answers.size()
                               ? redirect_target(std::move(answers[next_answer]), link)
                               : std::string();
      ++next_answer;
      failed = target.empty();
      if (!failed) link = std::move(target);
    }
    if (!take_entry(controls, titles, result, std::move(link), failed, std::move(raw), reading.markup_titles,
                    profile.text))
      break;
  }
  return result;
}

PageOutcome page_outcome(const EngineProfile& profile, const FetchedPage& fetched,
                         const PageEntries& entries) {
  if (entries.incomplete) return PageOutcome::incomplete;
  // A page read in part is none of the things classify_page tells apart (its entries were dropped).
  if (entries.over_budget) return PageOutcome::unrecognized;
  return classify_page(profile, fetched.text, fetched.final_url, !entries.entries.empty());
}

bool finish_page(RunControls& controls, LineDestination& output, std::int32_t& run_total,
                 const PageEntries& entries, PageOutcome& outcome, std::string& previous_links,
                 const PageOrigin& origin, KeywordLines* lines) {
  if (is_trouble(outcome)) controls.set_status(1, outcome_status_text(outcome));
  const bool repeated = is_end_of_results(entries.page_links, previous_links);
  if (repeated && outcome == PageOutcome::results) outcome = PageOutcome::end_of_results;
  if (repeated) return false;
  write_accepted_page(controls, output, run_total, entries, previous_links, origin, lines);
  return true;
}

}  // namespace vd
