#include "collect/reading/text_between.h"

#include <gtest/gtest.h>

#include <random>

#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace vd {
namespace {

using namespace vd::literals;

struct CutCase {
  std::string name;
  std::string text;
  std::string start;
  std::string end;
  int position;
  std::string result;
  int position_after;
};

TEST(TextBetween, Cases) {
  const CutCase cases[] = {
      {"plain", "xx<b>in</b>yy", "<b>", "</b>", 1, "in", 12},
      {"position 0 is the beginning", "<b>in</b>", "<b>", "</b>", 0, "in", 10},
      {"from a later position", "<b>1</b><b>2</b>", "<b>", "</b>", 2, "2", 17},
      {"letter case ignored", "<B>in</B>", "<b>", "</b>", 1, "in", 10},
      {"start missing", "in</b>", "<b>", "</b>", 1, "", 1},
      {"end missing", "<b>in", "<b>", "</b>", 1, "", 1},
      {"quoted marker also finds unquoted markup", "<div id=x>in</div>", "<div id=\"x\">", "</div>", 1, "in",
       19},
      {"quoted end marker too", "<i>in<p id=page>", "<i>", "<p id=\"page\">", 1, "in", 17},
      // Touching markers yield nothing; the second attempt then starts after them.
      {"touching markers, second attempt later on", "<b></b><b>2</b>", "<b>", "</b>", 1, "2", 16},
      {"href in double quotes", "a href=\"x\">t", "href=\"", "\"", 1, "x", 11},
      {"href in single quotes", "a href='x'>t", "href=\"", "\"", 1, "", 1},
      {"href unquoted", "a href=x>t", "href=\"", "\"", 1, "", 1},
      {"end searched after the start", "</b><b>in</b>", "<b>", "</b>", 1, "in", 14},
      {"matches only at character boundaries", "中</b>"_gbk, "\xD0", "</b>", 1, "", 1},
      {"two-byte text kept whole", "<b>外星人</b>"_gbk, "<b>", "</b>", 1, "外星人"_gbk, 14},
  };
  for (const auto& c : cases) {
    int position = c.position;
    EXPECT_EQ(text_between(c.text, c.start, c.end, position), c.result) << c.name;
    EXPECT_EQ(position, c.position_after) << c.name;
  }
}

TEST(TextBetween, AlternativesTriedInOrderFromTheSamePosition) {
  const MarkerAlternatives markers = {{"<p>", "</p>"}, {"<q>", "</q>"}};
  int position = 1;
  EXPECT_EQ(text_between_any("<q>2</q><p>1</p>", markers, position), "1");
  EXPECT_EQ(position, 17);
  position = 1;
  MarkerCut cut = cut_between_any("<q>2</q>", markers, position);
  EXPECT_EQ(cut.text, "2");
  EXPECT_EQ(cut.pair_index, 1);
  EXPECT_EQ(position, 9);
  position = 1;
  cut = cut_between_any("nothing", markers, position);
  EXPECT_EQ(cut.text, "");
  EXPECT_EQ(cut.pair_index, -1);
  EXPECT_EQ(position, 1);
}

// --- MarkerSearch: the walk over one text that remembers where markers were (not) found

struct Cut {
  std::string text;
  int position;
  bool operator==(const Cut&) const = default;
};

// Every cut of a walk over the headings, as walk_entries makes them, by the free function or the search.
template <typename CutAny>
std::vector<Cut> walk_cuts(CutAny cut_any) {
  std::vector<Cut> cuts;
  int position = 1;
  for (int guard = 0; guard < 10000; ++guard) {
    std::string text = cut_any(position);
    cuts.push_back({text, position});
    if (text.empty()) break;
  }
  return cuts;
}

std::vector<Cut> free_walk(std::string_view text, const MarkerAlternatives& markers) {
  return walk_cuts([&](int& position) { return text_between_any(text, markers, position); });
}

std::vector<Cut> remembered_walk(std::string_view text, const MarkerAlternatives& markers) {
  MarkerSearch search(text);
  return walk_cuts([&](int& position) { return search.text_between_any(markers, position); });
}

TEST(MarkerSearch, WalksLikeTheFreeFunctions) {
  struct Case {
    std::string name;
    std::string text;
    MarkerAlternatives markers;
  } const cases[] = {
      {"first alternative absent", "<p>1</p><p>2</p><p>3</p>", {{"<h3>", "</h3>"}, {"<p>", "</p>"}}},
      {"first alternative only further on",
       "<p>1</p><p>2</p><h3>3</h3><p>4</p>",
       {{"<h3>", "</h3>"}, {"<p>", "</p>"}}},
      {"first alternative's end absent", "<h3>1<p>2</p><h3>3<p>4</p>", {{"<h3>", "</h3>"}, {"<p>", "</p>"}}},
      {"unquoted second attempt", "<a id=x>1</a><a id=\"x\">2</a>", {{"<a id=\"x\">", "</a>"}}},
      {"touching markers", "<b></b><b>1</b><b></b><b>2</b>", {{"<b>", "</b>"}}},
      {"shared end marker", "<i>1</x><u>2</x><i>3</x>", {{"<i>", "</x>"}, {"<u>", "</x>"}}},
      {"a stray first byte before a marker", "<p>1\x81</p><p>2</p>", {{"<q>", "</q>"}, {"<p>", "</p>"}}},
      {"a position that falls on a second byte",
       "<p>\xD6\xD0\xD6\xD0</p>\xD0<p>2</p>",
       {{"\xD0<p>", "\xD6"}, {"<p>", "</p>"}}},
      {"a marker ending in a first byte", "<p>\xD6\xD0<p>\xD0\xD6</p>", {{"<p>", "\xD6"}}},
      {"empty start marker", "a<b>c</b>", {{"", "<b>"}, {"<b>", "</b>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remembered_walk(c.text, c.markers), free_walk(c.text, c.markers));
  }
}

// Random texts over markup and GBK bytes (first bytes, second bytes, bytes that are no second bytes) and
// random alternatives cut from those bytes: the remembered walk and the free one agree cut for cut, and
// every search the walk answers from memory is the one find_part gives.
TEST(MarkerSearch, RandomWalksAgreeWithTheFreeFunctions) {
  const std::string alphabet = "<p>/\"ab\xD6\xD0\x81\xFF";
  std::mt19937 random(2024);
  auto pick = [&](std::size_t length) {
    std::string s(length, ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = pick(random() % 80);
    MarkerAlternatives markers;
    for (std::size_t n = 1 + random() % 3; markers.size() < n;)
      markers.push_back({pick(1 + random() % 3), pick(random() % 3)});
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text));
    ASSERT_EQ(remembered_walk(text, markers), free_walk(text, markers));

    MarkerSearch search(text);
    const std::string marker = pick(1 + random() % 2);
    for (int query = 0; query < 8; ++query) {
      const int start = static_cast<int>(random() % (text.size() + 2));
      ASSERT_EQ(search.find(marker, start), find_part(text, marker, start, true)) << "start " << start;
    }
  }
}

// 100,000 headings whose first alternative the text lacks: remembering that it is absent keeps the walk to
// one pass (searched again from every heading, it took about a minute).
TEST(MarkerSearch, AnAbsentAlternativeIsNotSearchedForAgainFromEveryHeading) {
  constexpr int kHeadings = 100000;
  std::string text;
  for (int i = 0; i < kHeadings; ++i) text += "<h3 >" + std::to_string(i) + "</h3>";
  const MarkerAlternatives markers = {{"<h2 >", "</h2>"}, {"<h4 >", "</h4>"}, {"<h3 >", "</h3>"}};
  MarkerSearch search(text);
  int position = 1;
  int count = 0;
  while (!search.text_between_any(markers, position).empty()) ++count;
  EXPECT_EQ(count, kHeadings);
  EXPECT_EQ(position, byte_length(text) + 1);
}

}  // namespace
}  // namespace vd
