// The finding behind structure_reading.h, on a page parsed by libxml2: which elements are the result
// blocks, and each block's heading, heading link and target. Not part of the engine's interface; used
// by the structural reading and by the profile suggestion, which describes the same blocks as XPath.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/reading/libxml_support.h"

namespace vd {

// Where a result's link was taken from.
enum class TargetSource {
  link_attribute,   // a data-...url attribute of the heading link
  block_attribute,  // mu or a data-...url attribute of the block
  inner_attribute,  // the same on an element inside the block
  href,             // the heading link's href
};

struct FoundResult {
  xmlNode* block = nullptr;
  xmlNode* heading = nullptr;      // the h2 or h3
  xmlNode* link = nullptr;         // the heading link (an a element)
  xmlNode* target_node = nullptr;  // the element whose attribute gave the link
  std::string target_attribute;    // that attribute's name
  TargetSource source = TargetSource::href;
  std::string target;           // UTF-8, absolute
  xmlNode* abstract = nullptr;  // the block's main text beside the heading; nullptr: none
};

// The results of the parsed page in document order. address is the page's address (UTF-8), for
// relative links and the engine's host. The nodes' _private fields are used during the call and
// cleared after it.
std::vector<FoundResult> find_results(xmlDoc* document, const EngineProfile& profile,
                                      std::string_view address);

// The name under which a host is registered: its last two labels, or three under a country's second
// level ("com.cn"): the engine's domain, of which every host is the engine's own but for its link
// wrappers and the sites the page's results lead to.
std::string registered_domain(std::string_view host);

// Paths of an engine's own host that wrap a result's link rather than lead into the engine.
inline constexpr const char* kWrapperPaths[] = {"/link?", "/link/", "/url?", "/ck/a?"};

// The element's text (UTF-8) without script and style, white space made single blanks.
std::string element_text(const xmlNode* node);

}  // namespace vd
