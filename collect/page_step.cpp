#include "collect/page_step.h"

#include <vector>

#include "collect/engine_profile.h"
#include "collect/link_rule.h"
#include "collect/output_records.h"
#include "collect/page_keeper.h"
#include "text/event_pump.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace vd {

using namespace vd::literals;

namespace {

// Appends the entry and shows it in status pane 1, after a word on a redirect query that gave no target
// (the entry then keeps the engine's own link). False when its link is empty: the walk ends there. A
// structural title is text already; a marker title still holds the page's markup.
bool take_entry(PageStep& step, PageEntries& result, std::string link, bool redirect_failed, RawEntry&& raw,
                bool markup_title) {
  if (redirect_failed) {
    result.redirect_failed = true;
    step.controls.set_status(1, outcome_status_text(PageOutcome::redirect_failed) + "："_gbk + link);
  }
  ResultEntry entry;
  entry.link = std::move(link);
  entry.title = markup_title ? clean_title(step.titles, raw.title) : std::move(raw.title);
  entry.abstract = std::move(raw.abstract);
  result.page_links += entry.link + "\r\n";
  step.controls.set_status(1, "标题："_gbk + entry.title + "(网址："_gbk + entry.link + ")");
  const bool go_on = !entry.link.empty();
  result.entries.push_back(std::move(entry));
  return go_on;
}

// Each redirect link is queried as its entry is taken.
bool take_in_turn(PageStep& step, const EngineProfile& profile, PageEntries& result, RawEntry&& raw,
                  bool markup_title) {
  bool failed = false;
  std::string link = resolve_link(profile, raw.link, step.web, &failed);
  return take_entry(step, result, std::move(link), failed, std::move(raw), markup_title);
}

// The redirect links of the page queried together, then the entries taken in order.
void take_all_in_parallel(PageStep& step, const EngineProfile& profile, std::vector<RawEntry>& raws,
                          PageEntries& result, bool markup_title) {
  std::vector<std::string> redirect_links;
  for (const RawEntry& raw : raws)
    if (needs_redirect_query(profile, raw.link)) redirect_links.push_back(raw.link);
  std::vector<RedirectAnswer> answers = step.web.query_redirects(redirect_links, step.parallel_redirects);
  answers.resize(redirect_links.size());  // an access that answered fewer: the rest got no target
  std::size_t next_answer = 0;
  for (RawEntry& raw : raws) {
    std::string link = std::move(raw.link);
    bool failed = false;
    if (needs_redirect_query(profile, link)) {
      std::string target = redirect_target(std::move(answers[next_answer++]), link);
      failed = target.empty();
      if (!failed) link = std::move(target);
    }
    if (!take_entry(step, result, std::move(link), failed, std::move(raw), markup_title)) return;
  }
}

void take_marker_entries(PageStep& step, const EngineProfile& profile, std::string_view page_text,
                         PageEntries& result) {
  const std::string block = cut_result_block(page_text, profile);
  if (block.empty()) return;
  if (step.parallel_redirects > 1) {
    std::vector<RawEntry> raws;
    walk_entries(block, profile, [&](RawEntry&& raw) {
      raws.push_back(std::move(raw));
      return true;
    });
    take_all_in_parallel(step, profile, raws, result, true);
    return;
  }
  walk_entries(block, profile,
               [&](RawEntry&& raw) { return take_in_turn(step, profile, result, std::move(raw), true); });
}

void take_structured_entries(PageStep& step, const EngineProfile& profile, const FetchedPage& page,
                             std::string_view request_url, PageEntries& result) {
  const std::string_view address = page.final_url.empty() ? request_url : std::string_view(page.final_url);
  // An access that hands over text only: the text is the page, in GBK.
  const bool text_only = page.body.empty() && !page.timed_out;
  std::vector<RawEntry> raws =
      structured_entries(profile, text_only ? page.text : page.body,
                         text_only ? std::string_view("gbk") : page.charset, address);
  if (step.parallel_redirects > 1) {
    take_all_in_parallel(step, profile, raws, result, false);
    return;
  }
  for (RawEntry& raw : raws) {
    pump_events();
    if (!take_in_turn(step, profile, result, std::move(raw), false)) return;
  }
}

}  // namespace

PageEntries read_result_page(PageStep& step, const EngineProfile& profile, std::string_view keyword,
                             std::int32_t page, PageOutcome* outcome) {
  PageEntries result;
  const PageRequest request{build_request_url(profile, keyword, page), request_header_text(profile)};
  const FetchedPage fetched = step.web.fetch(request);
  if (step.keeper != nullptr) step.keeper->keep(keyword, page, fetched);
  if (profile.mode == ExtractionMode::xpath)
    take_structured_entries(step, profile, fetched, request.url, result);
  else
    take_marker_entries(step, profile, fetched.text, result);
  result.incomplete = fetched.cut || !fetched.foreign_coding.empty();
  if (outcome != nullptr)
    *outcome = classify_page(profile, fetched.text, fetched.final_url, !result.entries.empty());
  return result;
}

bool collect_page(PageStep& step, std::string_view keyword, std::int32_t page, std::string& previous_links,
                  PageOutcome* outcome, PageFlags* flags) {
  const std::string trimmed = trim_spaces(keyword);
  step.controls.set_status(1, "搜索中......"_gbk);
  PageEntries entries;
  PageOutcome what = PageOutcome::end_of_results;
  const auto engine = select_engine(step.controls.engine_buttons());
  if (engine) {
    // Held for the whole page, so that a table set meanwhile cannot pull the profile away.
    const std::shared_ptr<const ProfileTable> profiles = active_profiles();
    entries = read_result_page(step, (*profiles)[static_cast<int>(*engine)], trimmed, page, &what);
  }
  if (is_trouble(what)) step.controls.set_status(1, outcome_status_text(what));
  if (entries.incomplete) step.controls.set_status(1, outcome_status_text(PageOutcome::incomplete));
  if (flags != nullptr) *flags = {entries.incomplete, entries.redirect_failed};
  const bool repeated = is_end_of_results(entries.page_links, previous_links);
  if (repeated && what == PageOutcome::results) what = PageOutcome::end_of_results;
  if (outcome != nullptr) *outcome = what;
  if (repeated) return false;
  const PageOrigin origin{trimmed, engine.value_or(SearchEngine::Baidu), page};
  write_accepted_page(step.controls, step.output, step.run_total, entries, previous_links, origin,
                      step.lines);
  return true;
}

}  // namespace vd
