#include "collect/output/page_keeper.h"

#include "collect/output/directory_path.h"
#include "collect/output/keyword_output.h"
#include "collect/output/output_file_name.h"
#include "text/numbers.h"

namespace vd {

PageKeeper::PageKeeper(std::string folder) : folder_(with_trailing_separator(folder)) {}

std::string PageKeeper::path_for(std::string_view keyword, std::int32_t page) const {
  return folder_ + file_name_keyword(keyword) + "_" + integer_text(page) + ".html";
}

bool PageKeeper::keep(std::string_view keyword, std::int32_t page, const FetchedPage& fetched) {
  if (fetched.body.empty()) return true;
  make_directory_path(folder_);
  const std::string first = path_for(keyword, page);
  const std::string stem = first.substr(0, first.size() - std::string_view(".html").size());
  KeywordOutput file = KeywordOutput::create_first_free(
      [&](int number) { return number == 1 ? first : stem + "_" + integer_text(number) + ".html"; });
  if (!file.is_open()) return false;
  const bool written = file.write_lines(fetched.body);
  file.close();
  return written;
}

}  // namespace vd
