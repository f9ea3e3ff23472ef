#include "collect/reading/text_between.h"

#include "text/text_ops.h"

namespace vd {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The marker search of the free functions: find_part every time.
struct PlainFind {
  std::string_view text;
  int operator()(std::string_view marker, int start) const { return find_part(text, marker, start, true); }
};

// One attempt: steps 1 to 4 of the cut.
template <typename Find>
std::string one_attempt(std::string_view text, Find&& find, std::string_view start_marker,
                        std::string_view end_marker, int& position) {
  // An empty end marker touches the start marker wherever it is: nothing between them. Returning early
  // also keeps the position from moving back, so a walk always advances.
  if (end_marker.empty()) return {};
  const int start_at = find(start_marker, position);
  if (start_at < 0) return {};
  const int content_at = start_at + byte_length(start_marker);
  const int end_at = find(end_marker, content_at);
  if (end_at < 0) return {};
  position = end_at + byte_length(end_marker);
  return middle_bytes(text, content_at, end_at - content_at);
}

// Byte by byte: a double quote is never the second byte of a two-byte character, and a marker that ends
// in a lone first byte keeps it.
std::string without_quotes(std::string_view marker) {
  std::string bare(marker);
  std::erase(bare, '"');
  return bare;
}

template <typename Find>
std::string cut(std::string_view text, Find&& find, std::string_view start_marker,
                std::string_view end_marker, int& position) {
  std::string found = one_attempt(text, find, start_marker, end_marker, position);
  if (!found.empty()) return found;
  return one_attempt(text, find, without_quotes(start_marker), without_quotes(end_marker), position);
}

template <typename Find>
MarkerCut cut_any(std::string_view text, Find&& find, const MarkerAlternatives& markers, int& position) {
  int first_position = position;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    int at = position;
    std::string found = cut(text, find, markers[i].start, markers[i].end, at);
    if (!found.empty()) {
      position = at;
      return {std::move(found), static_cast<int>(i)};
    }
    if (i == 0) first_position = at;
  }
  position = first_position;
  return {};
}

// The 0-based offset that find_part starts from for a 1-based start.
std::size_t offset_of(int start) { return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1; }

}  // namespace

std::string text_between(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                         int& position) {
  return cut(text, PlainFind{text}, start_marker, end_marker, position);
}

MarkerCut cut_between_any(std::string_view text, const MarkerAlternatives& markers, int& position) {
  return cut_any(text, PlainFind{text}, markers, position);
}

std::string text_between_any(std::string_view text, const MarkerAlternatives& markers, int& position) {
  return cut_between_any(text, markers, position).text;
}

std::string MarkerSearch::text_between(std::string_view start_marker, std::string_view end_marker,
                                       int& position) {
  return cut(
      text_, [this](std::string_view m, int s) { return find(m, s); }, start_marker, end_marker, position);
}

MarkerCut MarkerSearch::cut_between_any(const MarkerAlternatives& markers, int& position) {
  return cut_any(
      text_, [this](std::string_view m, int s) { return find(m, s); }, markers, position);
}

std::string MarkerSearch::text_between_any(const MarkerAlternatives& markers, int& position) {
  return cut_between_any(markers, position).text;
}

MarkerSearch::LastSearch* MarkerSearch::last_search_of(std::string_view marker) {
  for (LastSearch& search : searches_) {
    if (search.marker == marker) return &search;
  }
  return nullptr;
}

int MarkerSearch::find(std::string_view marker, int start) {
  const std::size_t from = offset_of(start);
  // An empty marker and a start past the end are answered at once (an empty marker at the first byte).
  if (marker.empty() || from >= text_.size()) return find_part(text_, marker, start, true);
  LastSearch* last = last_search_of(marker);
  // The remembered search from last->from found nothing before last->hit. When its walk steps onto from,
  // a search from there tries the same offsets, so it finds the same match, or again none.
  if (last != nullptr && last->from <= from && (last->hit == npos || from <= last->hit) &&
      walk_steps_on(text_, last->from, from)) {
    last->from = from;  // the walks agree from here on; later look-backs stop here
    return last->hit == npos ? -1 : static_cast<int>(last->hit) + 1;
  }
  const int hit = find_part(text_, marker, start, true);
  if (last == nullptr) last = &searches_.emplace_back(LastSearch{std::string(marker)});
  last->from = from;
  last->hit = hit < 0 ? npos : static_cast<std::size_t>(hit) - 1;
  return hit;
}

}  // namespace vd
