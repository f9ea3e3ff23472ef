// Keeping every result page a run fetches, as its bytes arrived, so that a user can see what the engine
// served and adapt an engine table to it (verodero-cli --keep-pages).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/web_request.h"

namespace vd {

class PageKeeper {
 public:
  // folder: GBK, with or without a trailing separator; made when missing at the first page kept.
  explicit PageKeeper(std::string folder);

  // Writes the page's bytes to a new file FOLDER/KEYWORD_PAGE.html (the keyword as output file names hold
  // it), or to the first free one of KEYWORD_PAGE_2.html, KEYWORD_PAGE_3.html, ... when the name is taken
  // (an earlier run's page, another keyword of the same file name, a retried page): nothing there is
  // opened, emptied or followed, a link or a pipe included. Nothing is written for a page that brought no
  // bytes. False when the file could not be written.
  bool keep(std::string_view keyword, std::int32_t page, const FetchedPage& fetched);

  // The first path a page is kept at.
  std::string path_for(std::string_view keyword, std::int32_t page) const;

 private:
  std::string folder_;  // ends with the separator
};

}  // namespace vd
