// The real result pages in real-pages/ and the organic links their README lists for each, in page order.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/links/link_decoders.h"

namespace vd::test {

inline const std::string kRealPages = std::string(VERODERO_SOURCE_DIR) + "/tests/collect/real-pages/";

// The README's lists: file name to the links in page order.
inline std::map<std::string, std::vector<std::string>> listed_real_links() {
  std::ifstream in(kRealPages + "README.md");
  std::map<std::string, std::vector<std::string>> lists;
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.starts_with("### `")) file = line.substr(5, line.find('`', 5) - 5);
    if (!file.empty() && line.starts_with("- `")) lists[file].push_back(line.substr(3, line.size() - 4));
  }
  return lists;
}

// What a listed link becomes in a line: Google's /url?q= wrapper is undone, as the tables' decoder does.
inline std::string written_real_link(const std::string& listed) {
  if (!listed.starts_with("/url?q=")) return listed;
  return percent_decoded(listed.substr(7, listed.find('&') - 7));
}

struct RealPage {
  const char* file;
  SearchEngine engine;
  const char* keyword;  // UTF-8, as searched
};

inline const RealPage kRealResultPages[] = {
    {"baidu-2015-number.html", SearchEngine::Baidu, "number"},
    {"baidu-2022-wodeip.html", SearchEngine::Baidu, "我的ip"},
    {"360-2019-suzhoufeipin.html", SearchEngine::Search360, "苏州废品回收"},
    {"360-2022-sichuan-dizhen.html", SearchEngine::Search360, "四川6.8级地震"},
    {"sogou-2019-seo.html", SearchEngine::Sogou, "seo"},
    {"sogou-2023-vue.html", SearchEngine::Sogou, "vue"},
    {"google-2012-wangbo.html", SearchEngine::Google, "王波"},
    {"google-2025-ai-tools.html", SearchEngine::Google, "ai tools"},
    {"bing-2025-cn-yaan.html", SearchEngine::Bing, "雅安"},
    {"bing-2026-caffeine-sleep.html", SearchEngine::Bing, "does caffeine affect sleep"},
};

// How many of the listed links came out, and which other links came out.
struct Recall {
  std::size_t found = 0;
  std::size_t listed = 0;
  std::vector<std::string> others;
};

inline Recall recall_of(const std::vector<std::string>& links, const std::vector<std::string>& listed) {
  Recall recall;
  recall.listed = listed.size();
  std::vector<std::string> wanted;
  for (const std::string& link : listed) wanted.push_back(written_real_link(link));
  for (const std::string& link : links) {
    const auto at = std::find(wanted.begin(), wanted.end(), link);
    if (at == wanted.end()) {
      recall.others.push_back(link);
      continue;
    }
    ++recall.found;
    at->clear();  // a link given twice counts once
  }
  return recall;
}

}  // namespace vd::test
