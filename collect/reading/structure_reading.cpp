#include "collect/reading/structure_reading.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "collect/links/link_decoders.h"
#include "collect/links/link_rule.h"
#include "collect/reading/structure_finder.h"
#include "text/encoding.h"
#include "text/text_ops.h"
#include "web/url_reference.h"

namespace vd {

namespace {

// What the walk over the page learns of each element, reached through the element's _private.
struct NodeInfo {
  std::size_t text = 0;   // bytes of non-blank text beneath, script and style left out
  int heading_links = 0;  // heading links to outside sites beneath, the element's own included
};

// A result block counts with at most this much text: a long block is no more a result than a full one.
constexpr std::size_t kFullBlockText = 600;
// Heading links looked at, and levels climbed from each; a real page has a few dozen and a dozen. A
// hostile page stops there with what it has.
constexpr std::size_t kMostHeadingLinks = 4000;
constexpr int kMostLevels = 24;

// Texts that label a block as an ad, as engines write them beside or inside it.
const char* const kAdLabels[] = {"广告", "推广", "商业推广", "赞助", "Ad", "Ads", "Sponsored", "Anzeige"};
// Words of class and id names (split at "-", "_" and blanks) that mark ads in the markup of every engine.
const char* const kAdWords[] = {"ad", "ads", "advert", "sponsored", "spread"};
// Parts of a link that only ads have: click counters of the engines' ad systems.
const char* const kAdLinkParts[] = {"/aclk?", "googleadservices.", "/baidu.php?"};

bool is_element(const xmlNode* node) { return node != nullptr && node->type == XML_ELEMENT_NODE; }

bool named(const xmlNode* node, const char* name) {
  return is_element(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool is_heading(const xmlNode* node) { return named(node, "h2") || named(node, "h3"); }

bool is_hidden_text(const xmlNode* node) {
  return named(node, "script") || named(node, "style") || named(node, "noscript") || named(node, "template");
}

NodeInfo& info(const xmlNode* node) { return *static_cast<NodeInfo*>(node->_private); }

std::string attribute(const xmlNode* node, const char* name) {
  XmlChars value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

std::size_t non_blank_bytes(const xmlChar* text) {
  std::size_t count = 0;
  if (text == nullptr) return 0;
  for (; *text != 0; ++text) count += !(*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r');
  return count;
}

// Calls visit(node) for every node beneath root and root itself in document order; visit returns false
// to skip the node's children.
template <typename Visit>
void walk(xmlNode* root, Visit&& visit) {
  xmlNode* node = root;
  while (node != nullptr) {
    if (visit(node) && node->children != nullptr && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node != root && node->next == nullptr) node = node->parent;
    node = node == root ? nullptr : node->next;
  }
}

// Elements inside a line of text; any other element parts words, as a browser shows it.
bool is_inline(const xmlNode* node) {
  return named(node, "a") || named(node, "em") || named(node, "b") || named(node, "strong") ||
         named(node, "span") || named(node, "font") || named(node, "i") || named(node, "u") ||
         named(node, "mark");
}

void gather_text(const xmlNode* root, std::string& out) {
  walk(const_cast<xmlNode*>(root), [&](xmlNode* node) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
      return false;
    }
    if (!is_element(node) || is_hidden_text(node)) return false;
    if (!is_inline(node)) out += ' ';
    return true;
  });
}

struct Address {
  std::string scheme;
  std::string host;  // lower case, without user and port
  std::string path;  // from the first "/" after the host, query included
};

Address address_of(std::string_view url) {
  Address address;
  address.scheme = address_scheme(url);
  if (address.scheme.empty()) return address;
  std::string_view rest = url.substr(address.scheme.size() + 1);
  if (!rest.starts_with("//")) return address;
  rest.remove_prefix(2);
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos)
    authority = authority.substr(0, colon);
  address.host = ascii_lower(authority);
  address.path = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
  if (address.path.front() != '/') address.path.insert(0, "/");
  return address;
}

bool within(std::string_view host, std::string_view domain) {
  return !domain.empty() && (host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                                host[host.size() - domain.size() - 1] == '.'));
}

bool is_web_address(const Address& address) {
  return (address.scheme == "http" || address.scheme == "https") && !address.host.empty();
}

bool has_ad_word(std::string_view names) {
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find_first_of("-_ \t\n", start);
    if (end == std::string_view::npos) end = names.size();
    const std::string word = ascii_lower(names.substr(start, end - start));
    for (const char* ad : kAdWords)
      if (word == ad) return true;
    start = end + 1;
  }
  return false;
}

bool is_ad_label(std::string_view text) {
  const std::string plain = plain_text(text);
  for (const char* label : kAdLabels)
    if (plain == label) return true;
  return false;
}

// A real target the page carries in an attribute: mu, or data-...url; bare data-url counts only where
// bare_data_url (on a heading link it is the address the link shows, its href the one it follows).
std::string target_attribute(const xmlNode* node, bool bare_data_url, std::string* name) {
  for (const xmlAttr* property = node->properties; property != nullptr; property = property->next) {
    const std::string_view key = reinterpret_cast<const char*>(property->name);
    const bool data_url = key.starts_with("data-") && key.ends_with("url") && key.size() >= 8 &&
                          (bare_data_url || key.size() > 8);
    if (key != "mu" && !data_url) continue;
    std::string value = attribute(node, std::string(key).c_str());
    value = cleaned_address(value);
    const std::string scheme = address_scheme(value);
    if (scheme != "http" && scheme != "https") continue;
    if (name != nullptr) *name = std::string(key);
    return value;
  }
  return {};
}

class Finder {
 public:
  Finder(xmlDoc* document, const EngineProfile& profile, std::string_view address)
      : document_(document), profile_(profile), address_(address) {
    const Address page = address_of(address);
    std::string profile_host = ascii_lower(profile.host);
    if (const std::size_t colon = profile_host.find(':'); colon != std::string::npos)
      profile_host.resize(colon);
    own_hosts_.insert(profile_host);
    domains_.push_back(registered_domain(profile_host));
    if (!page.host.empty()) {
      own_hosts_.insert(page.host);
      domains_.push_back(registered_domain(page.host));
    }
  }

  ~Finder() {
    for (xmlNode* node : touched_) node->_private = nullptr;
  }

  std::vector<FoundResult> run() {
    xmlNode* root = xmlDocGetRootElement(document_);
    if (root == nullptr) return {};
    survey(root);
    find_heading_links();
    note_own_hosts();
    std::vector<xmlNode*> blocks = result_blocks();
    // Each block's first heading link to an outside site, found by climbing from the links.
    std::unordered_map<xmlNode*, const HeadingLink*> first_links;
    for (xmlNode* block : blocks) first_links.emplace(block, nullptr);
    for (const HeadingLink& entry : heading_links_) {
      if (!entry.outside) continue;
      int level = 0;
      for (xmlNode* node = entry.link; is_element(node) && level < 2 * kMostLevels;
           node = node->parent, ++level) {
        const auto found = first_links.find(node);
        if (found == first_links.end()) continue;
        if (found->second == nullptr) found->second = &entry;
        break;
      }
    }
    std::vector<FoundResult> results;
    std::set<std::string> links;
    for (xmlNode* block : blocks) {
      FoundResult result;
      if (!read_block(block, first_links[block], result)) continue;
      if (!links.insert(result.target).second) continue;
      results.push_back(std::move(result));
    }
    return results;
  }

 private:
  struct HeadingLink {
    xmlNode* link;
    xmlNode* heading;
    bool outside = false;
  };

  // One walk: every element's text length, the headings and the links.
  void survey(xmlNode* root) {
    auto leave = [&](xmlNode* node) {
      if (is_element(node) && is_element(node->parent) && node->parent->_private != nullptr)
        info(node->parent).text += info(node).text;
    };
    xmlNode* node = root;
    while (node != nullptr) {
      bool descend = false;
      if (is_element(node)) {
        infos_.emplace_back();
        node->_private = &infos_.back();
        touched_.push_back(node);
        if (is_heading(node) && headings_.size() < kMostHeadingLinks) headings_.push_back(node);
        if (named(node, "a")) anchors_.push_back(node);
        descend = !is_hidden_text(node) && node->children != nullptr;
      } else if (node->type == XML_TEXT_NODE && is_element(node->parent)) {
        info(node->parent).text += non_blank_bytes(node->content);
      }
      if (descend) {
        node = node->children;
        continue;
      }
      for (;;) {
        leave(node);
        if (node == root) return;
        if (node->next != nullptr) {
          node = node->next;
          break;
        }
        node = node->parent;
      }
    }
  }

  static xmlNode* link_of_heading(xmlNode* heading) {
    xmlNode* found = nullptr;
    walk(heading, [&](xmlNode* node) {
      if (found != nullptr) return false;
      if (named(node, "a") && xmlHasProp(node, reinterpret_cast<const xmlChar*>("href")) != nullptr) {
        found = node;
        return false;
      }
      return is_element(node);
    });
    if (found != nullptr) return found;
    xmlNode* up = heading->parent;
    for (int level = 0; level < 4 && is_element(up); ++level, up = up->parent) {
      if (named(up, "a") && xmlHasProp(up, reinterpret_cast<const xmlChar*>("href")) != nullptr) return up;
    }
    return nullptr;
  }

  std::string absolute(std::string_view href) const {
    return resolve_reference(address_, cleaned_address(href));
  }

  // Whether a link leads outside the engine. from_attribute: the page gave it as a result's real target,
  // which is the engine's own when it is on the engine's domain at all.
  bool leads_outside(std::string_view link, bool from_attribute) const {
    const Address address = address_of(link);
    if (!is_web_address(address)) return false;
    for (const char* part : kAdLinkParts)
      if (link.find(part) != std::string_view::npos) return false;
    bool engine_domain = false;
    for (const std::string& domain : domains_) engine_domain = engine_domain || within(address.host, domain);
    if (!engine_domain) return true;
    if (from_attribute) return false;
    if (is_wrapper(link, address)) return true;
    // Another host of the engine's domain is the engine's own when the page links to it elsewhere (its
    // menus and boxes); one that only a result heading leads to is a site of its own (a cloud or blog).
    return own_hosts_.count(address.host) == 0;
  }

  bool is_wrapper(std::string_view link, const Address& address) const {
    const std::string gbk(link);
    if (needs_redirect_query(profile_, gbk)) return true;
    if (!profile_.link_decoders.empty() && decode_link(profile_.link_decoders, gbk) != gbk) return true;
    for (const char* path : kWrapperPaths)
      if (address.path.starts_with(path)) return true;
    return false;
  }

  void find_heading_links() {
    std::unordered_set<xmlNode*> seen;
    for (xmlNode* heading : headings_) {
      xmlNode* link = link_of_heading(heading);
      if (link == nullptr || !seen.insert(link).second) continue;
      HeadingLink entry{link, heading};
      std::string target = target_attribute(link, false, nullptr);
      const bool from_attribute = !target.empty();
      if (target.empty()) target = absolute(attribute(link, "href"));
      entry.outside = leads_outside(target, from_attribute);
      heading_links_.push_back(entry);
      heading_anchors_.insert(link);
    }
  }

  // The hosts of the engine's domain that the page links to other than from a result heading.
  void note_own_hosts() {
    for (xmlNode* anchor : anchors_) {
      if (heading_anchors_.count(anchor) != 0) continue;
      const std::string href = attribute(anchor, "href");
      if (href.find("//") == std::string::npos) continue;
      const Address address = address_of(absolute(href));
      for (const std::string& domain : domains_) {
        if (within(address.host, domain)) {
          own_hosts_.insert(address.host);
          break;
        }
      }
    }
  }

  static std::string shape_of(const xmlNode* node) {
    std::string classes = attribute(node, "class");
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start < classes.size()) {
      std::size_t end = classes.find_first_of(" \t\r\n\f", start);
      if (end == std::string::npos) end = classes.size();
      if (end > start) tokens.push_back(classes.substr(start, end - start));
      start = end + 1;
    }
    std::sort(tokens.begin(), tokens.end());
    std::string shape = reinterpret_cast<const char*>(node->name);
    for (const std::string& token : tokens) shape += "." + token;
    return shape;
  }

  // The run of sibling blocks with the most result-like text, joined by the blocks of its shape elsewhere
  // under the run's parent; in document order.
  std::vector<xmlNode*> result_blocks() {
    for (const HeadingLink& entry : heading_links_) {
      if (!entry.outside) continue;
      int level = 0;
      for (xmlNode* node = entry.link; is_element(node) && level < kMostLevels; node = node->parent, ++level)
        ++info(node).heading_links;
    }
    // Runs: the children of one parent with one tag name that hold heading links to outside sites.
    std::map<std::pair<xmlNode*, std::string>, std::vector<xmlNode*>> runs;
    std::vector<std::pair<xmlNode*, std::string>> run_order;
    for (const HeadingLink& entry : heading_links_) {
      if (!entry.outside) continue;
      int level = 0;
      for (xmlNode* node = entry.link; is_element(node->parent) && level < kMostLevels;
           node = node->parent, ++level) {
        if (named(node->parent, "html")) break;
        auto key = std::make_pair(node->parent, std::string(reinterpret_cast<const char*>(node->name)));
        auto [run, added] = runs.try_emplace(key);
        if (added) run_order.push_back(key);
        if (run->second.empty() || run->second.back() != node) run->second.push_back(node);
      }
    }
    const std::vector<xmlNode*>* best = nullptr;
    double best_score = 0;
    for (const auto& key : run_order) {
      const std::vector<xmlNode*>& blocks = runs[key];
      double score = 0;
      for (xmlNode* block : blocks) {
        const NodeInfo& block_info = info(block);
        const double links = block_info.heading_links;
        score += static_cast<double>(std::min(block_info.text, kFullBlockText)) / (links * links);
      }
      if (score > best_score) {
        best_score = score;
        best = &blocks;
      }
    }
    if (best == nullptr) return {};
    std::set<std::string> shapes;
    std::unordered_set<xmlNode*> members(best->begin(), best->end());
    for (xmlNode* block : *best)
      if (info(block).heading_links == 1) shapes.insert(shape_of(block));
    std::vector<xmlNode*> blocks;
    collect_blocks(best->front()->parent, shapes, members, blocks, 0);
    return blocks;
  }

  void collect_blocks(xmlNode* parent, const std::set<std::string>& shapes,
                      const std::unordered_set<xmlNode*>& members, std::vector<xmlNode*>& blocks, int depth) {
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
      if (!is_element(child) || child->_private == nullptr || info(child).heading_links == 0) continue;
      const bool member = members.count(child) != 0;
      if ((member && info(child).heading_links == 1) || shapes.count(shape_of(child)) != 0) {
        blocks.push_back(child);
        continue;
      }
      const std::size_t before = blocks.size();
      if (depth < kMostLevels) collect_blocks(child, shapes, members, blocks, depth + 1);
      if (blocks.size() == before && member) blocks.push_back(child);
    }
  }

  bool is_ad(xmlNode* block) const {
    for (const xmlNode* node = block; is_element(node) && node != block->parent; node = node->parent) {
      if (has_ad_word(attribute(node, "class")) || has_ad_word(attribute(node, "id"))) return true;
    }
    bool labelled = false;
    walk(block, [&](xmlNode* node) {
      if (labelled) return false;
      if (node->type == XML_TEXT_NODE && node->content != nullptr &&
          is_ad_label(reinterpret_cast<const char*>(node->content)))
        labelled = true;
      return is_element(node) && !is_hidden_text(node);
    });
    return labelled;
  }

  bool read_block(xmlNode* block, const HeadingLink* first, FoundResult& result) {
    if (first == nullptr || is_ad(block)) return false;
    result.block = block;
    result.heading = first->heading;
    result.link = first->link;
    // The real target the page carries, else the heading link.
    std::string name;
    std::string target = target_attribute(first->link, false, &name);
    result.target_node = first->link;
    result.source = TargetSource::link_attribute;
    if (target.empty()) {
      target = target_attribute(block, true, &name);
      result.target_node = block;
      result.source = TargetSource::block_attribute;
    }
    if (target.empty()) {
      walk(block, [&](xmlNode* node) {
        if (!target.empty()) return false;
        if (!is_element(node)) return false;
        // A link inside the block carries its own target (a card's, a news item's), not the block's.
        if (node != block && !named(node, "a")) {
          target = target_attribute(node, true, &name);
          if (!target.empty()) result.target_node = node;
        }
        return !is_hidden_text(node);
      });
      result.source = TargetSource::inner_attribute;
    }
    const bool from_attribute = !target.empty();
    if (!from_attribute) {
      target = absolute(attribute(first->link, "href"));
      result.target_node = first->link;
      result.source = TargetSource::href;
      name = "href";
    }
    if (!leads_outside(target, from_attribute)) return false;
    result.target = std::move(target);
    result.target_attribute = std::move(name);
    result.abstract = abstract_of(block, first->link, first->heading);
    return true;
  }

  // The largest part of the block that holds neither the heading nor its link, narrowed while one child
  // holds two thirds of its text (the summary beside a line with the site's address).
  static xmlNode* abstract_of(xmlNode* block, xmlNode* link, xmlNode* heading) {
    std::unordered_set<const xmlNode*> holders;  // the elements from the block down to the heading and link
    for (xmlNode* start : {link, heading})
      for (xmlNode* node = start; node != nullptr && node != block->parent; node = node->parent)
        holders.insert(node);
    xmlNode* best = nullptr;
    walk(block, [&](xmlNode* node) {
      if (!is_element(node) || node->_private == nullptr || is_hidden_text(node)) return false;
      if (node == link || node == heading) return false;
      if (holders.count(node) != 0) return true;
      if (best == nullptr || info(node).text > info(best).text) best = node;
      return false;
    });
    if (best == nullptr || info(best).text == 0) return nullptr;
    for (;;) {
      xmlNode* only = nullptr;
      for (xmlNode* child = best->children; child != nullptr; child = child->next) {
        if (is_element(child) && child->_private != nullptr && info(child).text * 3 >= info(best).text * 2)
          only = child;
      }
      if (only == nullptr) return best;
      best = only;
    }
  }

  xmlDoc* document_;
  const EngineProfile& profile_;
  std::string address_;
  std::set<std::string> own_hosts_;
  std::vector<std::string> domains_;
  std::deque<NodeInfo> infos_;
  std::vector<xmlNode*> touched_;
  std::vector<xmlNode*> headings_;
  std::vector<xmlNode*> anchors_;
  std::vector<HeadingLink> heading_links_;
  std::unordered_set<xmlNode*> heading_anchors_;
};

}  // namespace

std::string registered_domain(std::string_view host) {
  std::vector<std::string_view> labels;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels.size() <= 2) return std::string(host);
  std::size_t keep = 2;
  const std::string_view second = labels[labels.size() - 2];
  if (labels.back().size() == 2 && labels.size() >= 3 &&
      (second == "com" || second == "net" || second == "org" || second == "gov" || second == "edu" ||
       second == "co" || second == "ac"))
    keep = 3;
  std::string domain;
  for (std::size_t i = labels.size() - keep; i < labels.size(); ++i) {
    if (!domain.empty()) domain += '.';
    domain += labels[i];
  }
  return domain;
}

std::string element_text(const xmlNode* node) {
  std::string text;
  if (node != nullptr) gather_text(node, text);
  return plain_text(text);
}

std::vector<FoundResult> find_results(xmlDoc* document, const EngineProfile& profile,
                                      std::string_view address) {
  return Finder(document, profile, address).run();
}

Result<std::vector<StructuredItem>> read_by_structure(const EngineProfile& profile, const PageSource& page) {
  std::vector<StructuredItem> items;
  if (page.bytes.empty() || page.bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return items;
  libxml_ready();
  const std::string address =
      page.text == TextEncoding::utf8 ? std::string(page.address) : gbk_to_utf8(page.address);
  const Result<XmlDocument> document =
      read_bounded(page.bytes, address.c_str(), parser_encoding(page.charset, page.bytes),
                   HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                       HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC);
  if (document.code() == ErrorCode::too_large) return {ErrorCode::too_large, document.message()};
  if (!*document) return items;
  const auto out = [&page](std::string utf8) {
    return page.text == TextEncoding::utf8 ? utf8 : utf8_to_gbk(utf8);
  };
  for (const FoundResult& result : find_results(document->get(), profile, address)) {
    StructuredItem item;
    item.link = out(result.target);
    item.title = out(element_text(result.heading));
    item.abstract = out(element_text(result.abstract));
    items.push_back(std::move(item));
  }
  return items;
}

Result<std::vector<RawEntry>> structure_entries(const EngineProfile& profile, std::string_view bytes,
                                                std::string_view charset, std::string_view address) {
  Result<std::vector<StructuredItem>> items =
      read_by_structure(profile, {bytes, charset, address, profile.text});
  if (!items.ok()) return {items.code(), items.message()};
  std::vector<RawEntry> entries;
  for (StructuredItem& item : *items) {
    std::string link = link_before_redirect(profile, item.link);
    if (link.empty()) continue;
    entries.push_back({std::move(item.title), std::move(link), std::move(item.abstract)});
  }
  return entries;
}

}  // namespace vd
