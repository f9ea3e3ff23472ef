// Reading result pages by their structure alone: the real pages of every engine and year, the same
// pages with every class name and id renamed, and small pages that show each rule.
#include "collect/reading/structure_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>

#include "tests/collect/real_page_lists.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

std::vector<std::string> structure_links(SearchEngine engine, std::string_view page,
                                         std::string_view address = {}) {
  const EngineProfile& profile = current_profiles()[static_cast<int>(engine)];
  const std::string url = address.empty() ? build_request_url(profile, "x", 1) : std::string(address);
  std::vector<std::string> links;
  for (const RawEntry& entry : structure_entries(profile, page, "utf-8", url)) links.push_back(entry.link);
  return links;
}

// Every class name and id of the page replaced by a name made from a counter, the same name for the same
// token throughout, as a redesign that hashes its names does.
std::string renamed(const std::string& page) {
  static const std::regex attribute(R"((\s(?:class|id)\s*=\s*)("[^"]*"|'[^']*'|[^\s>]+))", std::regex::icase);
  std::map<std::string, std::string> names;
  std::string out;
  auto last = page.cbegin();
  for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it) {
    const std::smatch& match = *it;
    out.append(last, match[0].first);
    std::string value = match[2].str();
    const char quote = value.front() == '"' || value.front() == '\'' ? value.front() : 0;
    if (quote != 0) value = value.substr(1, value.size() - 2);
    std::string renamed_value;
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t stop = value.find(' ', start);
      if (stop == std::string::npos) stop = value.size();
      const std::string token = value.substr(start, stop - start);
      if (!token.empty()) {
        auto [name, added] = names.try_emplace(token, "");
        if (added) name->second = "n" + std::to_string(names.size()) + "x";
        if (!renamed_value.empty()) renamed_value += ' ';
        renamed_value += name->second;
      }
      start = stop + 1;
    }
    out += match[1].str();
    out += quote != 0 ? std::string(1, quote) + renamed_value + quote : renamed_value;
    last = match[0].second;
  }
  out.append(last, page.cend());
  return out;
}

struct PageFigures {
  std::string file;
  test::Recall recall;
};

std::vector<PageFigures> figures_of(bool rename) {
  const auto lists = test::listed_real_links();
  std::vector<PageFigures> figures;
  for (const test::RealPage& page : test::kRealResultPages) {
    std::string bytes = test::read_file(test::kRealPages + page.file);
    EXPECT_FALSE(bytes.empty()) << page.file;
    if (rename) bytes = renamed(bytes);
    figures.push_back({page.file, test::recall_of(structure_links(page.engine, bytes), lists.at(page.file))});
  }
  return figures;
}

// The table of recall and other lines per page; at least 95% of all organic links, 80% of every page's,
// at most one other line a page on average.
void expect_recall(const std::vector<PageFigures>& figures, const char* what) {
  std::size_t found = 0, listed = 0, others = 0;
  std::printf("%s\n%-32s %8s %7s\n", what, "page", "organic", "others");
  for (const PageFigures& page : figures) {
    std::printf("%-32s %3zu/%-4zu %7zu\n", page.file.c_str(), page.recall.found, page.recall.listed,
                page.recall.others.size());
    found += page.recall.found;
    listed += page.recall.listed;
    others += page.recall.others.size();
    for (const std::string& other : page.recall.others)
      std::printf("    other: %s\n", other.substr(0, 120).c_str());
    EXPECT_GE(page.recall.found * 5, page.recall.listed * 4)
        << page.file << " others: " << testing::PrintToString(page.recall.others);
  }
  std::printf("%-32s %3zu/%-4zu %7zu\n", "all", found, listed, others);
  EXPECT_GE(found * 100, listed * 95);
  EXPECT_LE(others, figures.size());
}

TEST(StructureReadingRealPages, RecallAndOtherLinesPerPage) { expect_recall(figures_of(false), "as served"); }

TEST(StructureReadingRealPages, RecallStaysWithEveryClassAndIdRenamed) {
  expect_recall(figures_of(true), "class names and ids renamed");
}

}  // namespace
}  // namespace vd
