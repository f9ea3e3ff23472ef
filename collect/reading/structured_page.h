// Reading a result page by its structure: the page is parsed with libxml2's HTML parser (recover mode,
// no network, the page's own charset, no messages) and its results are selected with the XPath
// expressions of the engine's table.
//
// Texts out are GBK, or UTF-8 as the page source asks. Any thread; every libxml2 object lives inside one call
// and has one owner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "system/result.h"

namespace vd {

// One result as the page gives it: its title and summary as text (markup gone, character references
// decoded, runs of white space one blank, trimmed), its link as the first link expression that gave a
// value, made absolute against the page's address. Link decoders and redirect queries come later.
struct StructuredItem {
  std::string title;
  std::string link;
  std::string abstract;
};

// The page in its own bytes and what is known of it.
struct PageSource {
  std::string_view bytes;    // as they arrived
  std::string_view charset;  // what the page declares, lower case; empty: UTF-8 when the bytes are, else GBK
  std::string_view address;  // the page's address, for relative links
  TextEncoding text = TextEncoding::gbk;  // of the items' texts and of the address
};

// XPath steps one page may take, all its expressions together. A real result page needs well under a
// million; a hostile one (a hundred thousand items, deep nesting, a million empty elements inside one
// result) stops here instead of running for minutes.
inline constexpr unsigned long kStepBudget = 20'000'000;

// What the reading of one page gave.
struct StructuredReading {
  std::vector<StructuredItem> items;
  // The expressions ran out of steps before the page was read to its end. Items is then empty: a page
  // read in part is not taken for the page.
  bool over_budget = false;
};

// The items of the page in document order, one per node of rules.items; an item whose link comes out
// empty is left out. No items when the rules have no items expression or the page parses to nothing.
// The evaluation has a budget of XPath steps (step_budget, all expressions of the page together). A page
// whose tree would hold more nodes than a result page ever has is the error too_large, with no items.
Result<StructuredReading> read_structured_items(const StructureRules& rules, const PageSource& page,
                                                unsigned long step_budget = kStepBudget);

// The part of the page that rules.scope points at: from the "<" of the tag that holds the first start
// text found (alternatives in order, ASCII letter case ignored) to the "<" of the tag that holds the
// pair's end text after it, or to the page's end. The whole page when no start text is found.
std::string_view scoped_part(const MarkerAlternatives& scope, std::string_view page);

// Runs of white space (ASCII, no-break and ideographic spaces) made one blank, characters without width
// dropped, blanks at both ends dropped. UTF-8 in and out.
std::string plain_text(std::string_view utf8);

// The charset name libxml2's parser is told for a page (nullptr: the parser's own guess).
const char* parser_encoding(std::string_view charset, std::string_view bytes);

}  // namespace vd
