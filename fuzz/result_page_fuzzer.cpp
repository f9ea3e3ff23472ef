// The block cut and the entry walk of each engine's result page, the link rules on what the walk takes,
// and the output line made from each entry; then the structural reading of the same page by the current
// table's entry for the engine.
//
// Input: the engine byte, then the line template as a piece, then the page text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/links/link_rule.h"
#include "collect/output/output_records.h"
#include "collect/reading/result_page.h"
#include "collect/reading/text_between.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vd::fuzz::FuzzInput input(data, size);
  const auto engine = static_cast<vd::SearchEngine>(input.byte() % vd::kEngineCount);
  const std::string_view line_template = input.piece();
  const std::string_view page = input.rest();
  const vd::EngineProfile& profile = vd::engine_profile(engine);

  const std::string block = vd::cut_result_block(page, profile);
  // The cut only takes bytes out of the page (or, without quotes in the markers, out of the same page).
  VD_FUZZ_CHECK(block.size() <= page.size());

  std::vector<vd::RawEntry> entries;
  vd::walk_entries(block, profile, [&](vd::RawEntry&& entry) {
    VD_FUZZ_CHECK(!entry.link.empty());
    VD_FUZZ_CHECK(entry.link.size() <= block.size() && entry.title.size() <= block.size());
    entries.push_back(std::move(entry));
    return entries.size() < 1000;
  });
  // One line per entry: its line ends are the template's own, and a template that places the link and
  // the title (two links, or two titles, give two lines) places them whole.
  const auto line_ends = [](std::string_view text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
  };
  vd::LineFields fixed;
  fixed.clock = [] { return vd::DateTime{}; };
  const bool both_placeholders = vd::render_line(line_template, {"A", "L", ""}, fixed) !=
                                     vd::render_line(line_template, {"B", "L", ""}, fixed) &&
                                 vd::render_line(line_template, {"T", "A", ""}, fixed) !=
                                     vd::render_line(line_template, {"T", "B", ""}, fixed);
  for (const vd::RawEntry& raw : entries) {
    (void)vd::needs_redirect_query(profile, raw.link);
    const std::string line =
        vd::render_line(line_template, vd::ResultEntry{raw.title, raw.link, raw.abstract});
    VD_FUZZ_CHECK(line_ends(line) == line_ends(line_template));
    if (both_placeholders) {
      VD_FUZZ_CHECK(line.find(vd::address_text(raw.link)) != std::string::npos);
      VD_FUZZ_CHECK(line.find(vd::one_line_text(raw.title)) != std::string::npos);
    }
  }

  // Structural reading: every result has a link, and no text of a result spans lines.
  const vd::EngineProfile& current = vd::current_profiles()[static_cast<int>(engine)];
  const vd::StructuredEntries structured =
      vd::structured_entries(current, page, "", "https://www.example.com/s?q=x").value();
  VD_FUZZ_CHECK(!structured.over_budget || structured.entries.empty());
  for (const vd::RawEntry& raw : structured.entries) {
    VD_FUZZ_CHECK(!raw.link.empty());
    VD_FUZZ_CHECK(raw.link.find_first_of("\r\n\t") == std::string::npos);
    VD_FUZZ_CHECK(raw.title.find_first_of("\r\n") == std::string::npos);
    VD_FUZZ_CHECK(raw.abstract.find_first_of("\r\n") == std::string::npos);
  }

  // The cut moves its position forward and never past the end; the walk that remembers where markers
  // were (not) found cuts exactly the same texts at the same positions.
  int position = 1;
  int remembered_position = 1;
  vd::MarkerSearch search(page);
  for (int i = 0; i < 8; ++i) {
    const int before = position;
    const std::string between = vd::text_between_any(page, profile.heading, position);
    VD_FUZZ_CHECK(position >= before);
    VD_FUZZ_CHECK(position <= static_cast<int>(page.size()) + 1);
    VD_FUZZ_CHECK(search.text_between_any(profile.heading, remembered_position) == between);
    VD_FUZZ_CHECK(remembered_position == position);
    if (between.empty()) break;
  }
  return 0;
}
