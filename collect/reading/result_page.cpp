#include "collect/reading/result_page.h"

#include "collect/links/link_rule.h"
#include "collect/reading/structured_page.h"
#include "collect/reading/text_between.h"

namespace vd {

namespace {

// Title and raw href of the heading's first anchor; the link is empty when there is none.
RawEntry read_heading(std::string_view heading, const EngineProfile& profile) {
  int position = 1;
  const MarkerCut anchor = cut_between_any(heading, profile.anchor, position);
  if (anchor.text.empty()) return {};
  // The anchor's own end marker is put back, so that the title cut finds the end of the anchor text.
  const std::string& anchor_end = profile.anchor[anchor.pair_index].end;
  position = 1;
  std::string title = text_between_any(anchor.text + anchor_end, profile.title, position);
  position = 1;
  const std::string raw_link = text_between_any(anchor.text, profile.link, position);
  return {std::move(title), link_before_redirect(profile, raw_link)};
}

}  // namespace

std::string cut_result_block(std::string_view page_text, const EngineProfile& profile) {
  int position = 1;
  return text_between_any(page_text, profile.block, position);
}

void walk_entries(std::string_view block, const EngineProfile& profile, const EntrySink& sink) {
  MarkerSearch headings(block);  // remembers where each heading marker was (not) found
  int position = 1;
  for (;;) {
    const std::string heading = headings.text_between_any(profile.heading, position);
    if (heading.empty()) return;
    RawEntry entry = read_heading(heading, profile);
    if (entry.link.empty()) return;
    if (!sink(std::move(entry))) return;
  }
}

Result<StructuredEntries> structured_entries(const EngineProfile& profile, std::string_view bytes,
                                             std::string_view charset, std::string_view address) {
  Result<StructuredReading> read =
      read_structured_items(profile.structure, {bytes, charset, address, profile.text}, kStepBudget);
  if (!read.ok()) return {read.code(), read.message()};
  StructuredReading& reading = *read;
  StructuredEntries result;
  result.over_budget = reading.over_budget;
  for (StructuredItem& item : reading.items) {
    std::string link = link_before_redirect(profile, item.link);
    if (link.empty()) continue;
    result.entries.push_back({std::move(item.title), std::move(link), std::move(item.abstract)});
  }
  return result;
}

}  // namespace vd
