// A profiles-file entry suggested from a kept result page: XPath expressions for items, title, link and
// abstract keyed on the stable parts of that page's markup (an id around the results, the class words
// the result blocks share, the attributes their targets are in; no positions), which read the page's
// results as the structural reading (structure_reading.h) does. Kept in engines.ini, it pins the reading.
#pragma once

#include <string>
#include <string_view>

#include "collect/engines/engine_profile.h"

namespace vd {

// The entry for the profile's engine as profiles-file text (UTF-8, LF line ends): a comment, the
// section line and the keys mode, scope.start, scope.end, items, title, link and abstract. Empty when
// the page gives no results by its structure. bytes, charset and address as for read_by_structure.
std::string suggested_profile_entry(const EngineProfile& profile, std::string_view bytes,
                                    std::string_view charset, std::string_view address);

}  // namespace vd
