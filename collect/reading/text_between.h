// The marker cut that all result parsing uses.
//
// Texts are GBK; positions are 1-based byte positions (0 and 1 both mean the beginning). Markers are
// found by the case-insensitive search of find_part, which matches only at character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"

namespace vd {

// The bytes between the first start marker at or after position and the next end marker after it; on
// success position moves to the byte just after the end marker. When that yields empty text (a marker
// missing, or the markers touching), a second attempt runs with every double quote removed from both
// markers, from the position as it then stands; its text is the result. So "<div id=\"x\">" also finds
// <div id=x>, while "href=\"" with "\"" never reads an unquoted value (its second form has an empty end
// marker, which yields empty text).
std::string text_between(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                         int& position);

// text_between with each pair in turn, every one from the given position; the first non-empty text wins
// and its position is kept. When none yields text, position is left as the first pair's cut left it.
std::string text_between_any(std::string_view text, const MarkerAlternatives& markers, int& position);

// The index of the pair that won the last cut, for callers that need that pair's end marker.
struct MarkerCut {
  std::string text;
  int pair_index = -1;  // -1 when no pair yielded text
};
MarkerCut cut_between_any(std::string_view text, const MarkerAlternatives& markers, int& position);

// The same cuts, over one text cut again and again from later and later positions (the walk over the
// headings of a result list). Each marker's last search is remembered: where it was found from which
// offset, or that it was not found from there on. A later search from an offset in between that the
// remembered walk steps onto has the same answer, so it is not run again. Without this, an alternative
// that the text lacks would be searched for from every heading to the end of the text, a time in the
// square of the headings. Results and positions are byte for byte those of the free functions above.
// Holds a view of the text, which must outlive it; not thread-safe.
class MarkerSearch {
 public:
  explicit MarkerSearch(std::string_view text) : text_(text) {}

  std::string text_between(std::string_view start_marker, std::string_view end_marker, int& position);
  std::string text_between_any(const MarkerAlternatives& markers, int& position);
  MarkerCut cut_between_any(const MarkerAlternatives& markers, int& position);

  // find_part(text, marker, start, true), answered from the last search of the marker when it can be.
  int find(std::string_view marker, int start);

 private:
  struct LastSearch {
    std::string marker;
    std::size_t from = 0;  // a 0-based offset the search ran from (or that its walk steps onto)
    std::size_t hit = 0;   // 0-based offset of the match, or npos when there was none from `from` on
  };
  LastSearch* last_search_of(std::string_view marker);

  std::string_view text_;
  std::vector<LastSearch> searches_;  // one per marker; a walk uses a handful
};

}  // namespace vd
