// Result pages made to cost their reading more than any real one.
#pragma once

#include <string>

namespace vd::test {

// Ten results in Baidu's markup (div.result.c-container with an h3 link to https://r.test/N) whose
// second one holds a million empty elements: a tree past the node bound, and more XPath steps than a page
// may take. The results alone, for the caller to put inside its page's result list.
inline std::string results_with_a_million_empty_elements() {
  std::string results;
  for (int i = 1; i <= 10; ++i) {
    results += "<div class=\"result c-container\" id=\"" + std::to_string(i) +
               "\"><h3><a href=\"https://r.test/" + std::to_string(i) + "\">T</a></h3>";
    if (i == 2)
      for (int j = 0; j < 1'000'000; ++j) results += "<i></i>";
    results += "</div>";
  }
  return results;
}

}  // namespace vd::test
