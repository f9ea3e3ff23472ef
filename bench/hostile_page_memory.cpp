// The memory one hostile result page costs the structural reading: a page of the current table's Baidu
// markup with a result, then MEGABYTES of a filler unit (empty elements, bare texts, attributes), read
// as a run reads a fetched page. Prints the items found, whether the page was too large to read, and the
// peak resident size of the process (getrusage), which includes the page itself.
//
//   hostile_page_memory '<a>x' 28
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/reading/result_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hostile_page_memory UNIT MEGABYTES\n");
    return 2;
  }
  const std::string unit = argv[1];
  const std::size_t bytes = static_cast<std::size_t>(std::atof(argv[2]) * (1 << 20));
  std::string page =
      "<html><body><div id=\"content_left\"><div class=\"result c-container\" id=\"1\"><h3><a "
      "href=\"https://r.test/\">R</a></h3></div>";
  page.reserve(bytes + unit.size() + 64);
  while (page.size() < bytes) page += unit;
  page += "</div><div id=\"page\"></div></body></html>";
  const vd::EngineProfile& baidu = vd::current_profiles()[static_cast<int>(vd::SearchEngine::Baidu)];
  const vd::Result<vd::StructuredEntries> read =
      vd::structured_entries(baidu, page, "utf-8", "https://www.baidu.com/s?wd=x");
  const bool too_large = read.code() == vd::ErrorCode::too_large;
  const std::vector<vd::RawEntry>& entries = read->entries;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("unit %-8s page %6.1f MB  items %zu  too large %s  peak RSS %6.1f MB\n", unit.c_str(),
              static_cast<double>(page.size()) / (1 << 20), entries.size(), too_large ? "yes" : "no",
              static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
