// Reading a result page by its structure alone, with no expressions: the organic results of a result
// list are a run of sibling blocks that each hold one heading link (an h2 or h3 holding a link, or a link
// holding one) to a site outside the engine, with text beside it. Such runs are found and weighed by how
// much result-like text their blocks hold; blocks of the winning run's shape elsewhere in its column
// join it. Ads, the engine's own boxes (links into its own hosts other than its link wrappers), strips of
// small cards and sitelinks are left out.
//
// Nothing here knows an engine's class names or ids: what is known of the engine is its host (from the
// profile and the page's address), its link decoders and its redirect prefix.
//
// Texts out are GBK, or UTF-8 as the page source asks, as those of structured_page.h. Any thread; every
// libxml2 object lives inside one call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/reading/result_page.h"
#include "collect/reading/structured_page.h"
#include "system/result.h"

namespace vd {

// The results of the page in page order: title (the heading's text), link (a real target the page
// carries for the result, else the heading link made absolute; no decoder applied yet) and abstract
// (the block's main text beside the title). A link that repeats an earlier one is left out. A page whose
// tree would be larger than any result page's is the error too_large, with no items.
Result<std::vector<StructuredItem>> read_by_structure(const EngineProfile& profile, const PageSource& page);

// As structured_entries (result_page.h), for a page read by its structure: each link through the
// profile's decoders.
Result<std::vector<RawEntry>> structure_entries(const EngineProfile& profile, std::string_view bytes,
                                                std::string_view charset, std::string_view address);

}  // namespace vd
