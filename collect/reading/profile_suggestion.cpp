/*
 * Parses a fetched result page with libxml2, has find_results pick out its result blocks, and
 * writes what those blocks have in common as an XPath profiles-file entry. Items are anchored at
 * the nearest ancestor whose id is unique on the page, filtered per tag by shared class words, and
 * kept only when they hold a heading link. Link tries the attributes the targets came from, then
 * the heading link, each excluding the engine's own links. Abstract and title come from the shared
 * class words of the abstracts and from the headings' tags. Class words, ids, hosts and attribute
 * names pass usable_name before they enter a string literal.
 */
#include "collect/reading/profile_suggestion.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "collect/reading/structure_finder.h"
#include "collect/reading/structured_page.h"
#include "text/encoding.h"
#include "text/text_ops.h"

namespace vd {

namespace {

// Gives an empty string both when the attribute is absent and when its value is empty.
std::string attribute(const xmlNode* node, const char* name) {
  XmlChars value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

std::string name_of(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Splits on HTML blanks; runs of blanks give no empty word, so " a  b " gives {a, b}, and a
// repeated word is kept once.
std::set<std::string> class_words(const xmlNode* node) {
  std::set<std::string> words;
  const std::string classes = attribute(node, "class");
  std::size_t start = 0;
  while (start < classes.size()) {
    std::size_t end = classes.find_first_of(" \t\r\n\f", start);
    if (end == std::string::npos) end = classes.size();
    if (end > start) words.insert(classes.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A word or id that an XPath string literal can hold and that names a thing rather than a position.
bool usable_name(std::string_view name) {
  // Both quote kinds are refused so the word can sit in either kind of literal; bytes up to 0x20
  // split or break it. A name needs an ASCII letter, so "3" or "2-1" is refused.
  if (name.empty() || name.size() > 64) return false;
  bool letter = false;
  for (const char c : name) {
    if (c == '\'' || c == '"' || static_cast<unsigned char>(c) < 0x21) return false;
    letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  return letter;
}

std::string has_class(const std::string& word) {
  // The blanks added around @class and the word make this a whole-word test: "res" does not match
  // class "result".
  return "contains(concat(' ', normalize-space(@class), ' '), ' " + word + " ')";
}

// Unusable words are dropped, so a non-empty set can still give an empty condition, which callers
// read as no filter.
std::string all_of(const std::set<std::string>& words) {
  std::string condition;
  for (const std::string& word : words) {
    if (!usable_name(word)) continue;
    if (!condition.empty()) condition += " and ";
    condition += has_class(word);
  }
  return condition;
}

// True when ancestor is node itself or any of its parents.
bool contains(const xmlNode* ancestor, const xmlNode* node) {
  for (; node != nullptr; node = node->parent)
    if (node == ancestor) return true;
  return false;
}

// The nearest element holding every block that has an id of its own, unique on the page.
std::string column_of(xmlDoc* document, const std::vector<FoundResult>& results) {
  // Starting at the first block's parent and only ever climbing, this ends at the lowest element
  // above the first block that holds every block; the caller has already made sure results is not
  // empty.
  xmlNode* common = results.front().block->parent;
  for (const FoundResult& result : results)
    while (common != nullptr && !contains(common, result.block)) common = common->parent;
  // Counts every id on the page so that only an id used exactly once is used as an anchor.
  std::map<std::string, int> ids;
  for (xmlNode* node = xmlDocGetRootElement(document); node != nullptr;) {
    if (node->type == XML_ELEMENT_NODE) {
      const std::string id = attribute(node, "id");
      if (!id.empty()) ++ids[id];
    }
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) node = node->parent;
    if (node != nullptr) node = node->next;
  }
  // Climbs from the common ancestor and stops at the document node. An empty result makes the
  // items start at "/".
  for (xmlNode* node = common; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
    const std::string id = attribute(node, "id");
    if (usable_name(id) && ids[id] == 1) return "//*[@id='" + id + "']";
  }
  return "";
}

// The first href inside an h2 or h3, or the href of a link that wraps one.
const char* const kHeadingLink = "(.//*[self::h2 or self::h3]//a/@href | .//a[.//h2 or .//h3]/@href)[1]";

// The host of the address in the context node ("." of a link value).
const char* const kHost = "substring-before(concat(substring-after(., '//'), '/'), '/')";

// The engine's own links as the structural reading knows them: relative ones and those into the engine's
// domain, but for its link wrappers and the hosts the page's results were found at.
std::string own_link(const std::string& domain, const std::set<std::string>& result_hosts) {
  const std::string dotted = "concat('.', " + std::string(kHost) + ")";
  std::string own = "not(starts-with(., 'http')) or substring(" + dotted + ", string-length(" + dotted +
                    ") - " + std::to_string(domain.size()) + ") = '." + domain + "'";
  std::string exception;
  // kWrapperPaths is not empty, so exception always starts with " or ", which substr(4) removes.
  for (const char* path : kWrapperPaths) exception += std::string(" or contains(., '") + path + "')";
  for (const std::string& host : result_hosts) exception += " or " + std::string(kHost) + " = '" + host + "'";
  return "(" + own + ") and not(" + exception.substr(4) + ")";
}

}  // namespace

std::string suggested_profile_entry(const EngineProfile& profile, std::string_view bytes,
                                    std::string_view charset, std::string_view address) {
  // htmlReadMemory takes an int length, so a larger page cannot be passed.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  libxml_ready();
  const std::string address_utf8 = gbk_to_utf8(address);
  // The declared encoding is ignored in favour of the one parser_encoding picks, and the network
  // is never used.
  XmlDocument document(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), address_utf8.c_str(),
                                      parser_encoding(charset, bytes),
                                      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                          HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC));
  // A page that does not parse gives no entry, just as a page without results does.
  if (!document) return {};
  const std::vector<FoundResult> results = find_results(document.get(), profile, address_utf8);
  if (results.empty()) return {};

  // Items: the blocks under the column's id, by the class words the blocks of each tag share (or, when
  // they share none, by the words of each kind of block), holding a heading link.
  std::map<std::string, std::vector<std::set<std::string>>> kinds;  // tag to the blocks' class words
  // Grouping by tag name lets each tag get its own class filter. The map keeps the tags sorted,
  // which fixes the order of the alternatives.
  for (const FoundResult& result : results) kinds[name_of(result.block)].push_back(class_words(result.block));
  const std::string column = column_of(document.get(), results);
  std::string items;
  for (const auto& [tag, words] : kinds) {
    // Intersecting every block's words with the first block's leaves the words that all blocks of
    // this tag carry.
    std::set<std::string> shared = words.front();
    for (const std::set<std::string>& each : words) {
      std::set<std::string> both;
      std::set_intersection(shared.begin(), shared.end(), each.begin(), each.end(),
                            std::inserter(both, both.begin()));
      shared = std::move(both);
    }
    std::string condition = all_of(shared);
    // When the blocks share no usable word, each distinct set of a block's words becomes one
    // alternative. When no block has any usable word, the tag is matched without a class filter.
    if (condition.empty()) {
      std::set<std::string> alternatives;
      for (const std::set<std::string>& each : words)
        if (const std::string one = all_of(each); !one.empty()) alternatives.insert("(" + one + ")");
      for (const std::string& one : alternatives) condition += (condition.empty() ? "" : " or ") + one;
    }
    if (!items.empty()) items += " | ";
    items += (column.empty() ? "/" : column) + "//" + tag;
    // Only the outermost match counts, so a block nested in another with the same classes is not
    // read twice.
    if (!condition.empty()) items += "[" + condition + "][not(ancestor::" + tag + "[" + condition + "])]";
    items += "[.//*[self::h2 or self::h3]//a or .//a[.//h2 or .//h3]]";
  }

  // Link: the attributes the targets were in, in the order the reading tries them, then the heading link,
  // each but for the engine's own links. A block whose real target is the engine's own is one of its boxes.
  std::string host = ascii_lower(profile.host);
  // The port is dropped before the domain is taken.
  if (const std::size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
  const std::string domain = registered_domain(host);
  std::set<std::string> result_hosts;
  for (const FoundResult& result : results) {
    const std::size_t start = result.target.find("//");
    if (start == std::string::npos) continue;
    // The host is the part between "//" and the first "/", "?" or "#"; when there is none, the
    // npos length makes substr run to the end.
    const std::string bare =
        result.target.substr(start + 2, result.target.find_first_of("/?#", start + 2) - start - 2);
    // Only hosts inside the engine's domain are kept. find_results treated them as outside sites,
    // so own_link must not exclude them.
    if (usable_name(bare) && (bare == domain || bare.ends_with("." + domain))) result_hosts.insert(bare);
  }
  const std::string own = own_link(domain, result_hosts);
  std::vector<std::string> attributes;  // attribute alternatives, for the items' own-box test
  std::vector<std::string> links;
  // Adds an expression once, keeping the order in which it was first seen.
  const auto add = [&](const std::string& expression) {
    if (std::find(links.begin(), links.end(), expression) == links.end()) links.push_back(expression);
  };
  // The sources are tried in this order; results taken from href add nothing here, because the
  // heading link added at the end covers them.
  for (const TargetSource source :
       {TargetSource::link_attribute, TargetSource::block_attribute, TargetSource::inner_attribute}) {
    for (const FoundResult& result : results) {
      if (result.source != source || !usable_name(result.target_attribute)) continue;
      const std::string& name = result.target_attribute;
      std::string path;
      if (source == TargetSource::link_attribute)
        path = "(.//*[self::h2 or self::h3]//a/@" + name + " | .//a[.//h2 or .//h3]/@" + name + ")[1]";
      else if (source == TargetSource::block_attribute)
        path = "@" + name;
      else
        path = "(.//*[not(self::a)]/@" + name + ")[1]";
      // Each distinct attribute path is kept so the own-box predicate can be added to every item
      // alternative.
      if (std::find(attributes.begin(), attributes.end(), path) == attributes.end())
        attributes.push_back(path);
      add(path + "[not(" + own + ")]");
    }
  }
  // The heading link is always the last alternative, behind every attribute alternative.
  add(std::string(kHeadingLink) + "[not(" + own + ")]");
  std::string link;
  for (const std::string& expression : links) link += (link.empty() ? "" : " || ") + expression;

  // The title is h2-only when every heading is an h2; otherwise it is the first h3 or h2 in
  // document order.
  const bool h2 = std::all_of(results.begin(), results.end(),
                              [](const FoundResult& result) { return name_of(result.heading) == "h2"; });
  std::string abstract;
  std::set<std::string> abstract_words;
  bool first = true;
  for (const FoundResult& result : results) {
    if (result.abstract == nullptr) continue;
    const std::set<std::string> words = class_words(result.abstract);
    // Blocks without an abstract are skipped and never empty the shared set. When no block has
    // one, the set stays empty and abstract is left blank.
    if (first) {
      abstract_words = words;
      first = false;
    } else {
      std::set<std::string> both;
      std::set_intersection(abstract_words.begin(), abstract_words.end(), words.begin(), words.end(),
                            std::inserter(both, both.begin()));
      abstract_words = std::move(both);
    }
  }
  if (const std::string condition = all_of(abstract_words); !condition.empty())
    abstract = "(.//*[" + condition + "])[1]";

  std::string boxes;
  // Each attribute path excludes the blocks whose attribute target is an engine link.
  for (const std::string& path : attributes) boxes += "[not(" + path + "[" + own + "])]";
  if (!boxes.empty()) {
    std::string with_boxes;
    std::size_t start = 0;
    // Appends the box predicates to each alternative split at " | ". The split only works because
    // none of the words put into items contains a blank.
    for (std::size_t bar; (bar = items.find(" | ", start)) != std::string::npos; start = bar + 3)
      with_boxes += items.substr(start, bar - start) + boxes + " | ";
    items = with_boxes + items.substr(start) + boxes;
  }
  // A comment line with the result count, then the engine's section, with xpath mode and empty
  // scope keys.
  std::string text = "; suggested from the page's structure: " + std::to_string(results.size()) +
                     " results\n[" + engine_name(profile.engine) +
                     "]\nmode = xpath\nscope.start =\nscope.end =\n";
  text += "items = " + items + "\n";
  text += std::string("title = ") + (h2 ? "(.//h2)[1]" : "(.//h3 | .//h2)[1]") + "\n";
  text += "link = " + link + "\n";
  text += "abstract = " + abstract + "\n";
  return text;
}

}  // namespace vd
