#include "collect/output/page_keeper.h"

#include "collect/output/directory_path.h"
#include "collect/output/output_file_name.h"
#include "system/disk_file.h"
#include "text/numbers.h"

namespace vd {

PageKeeper::PageKeeper(std::string folder) : folder_(with_trailing_separator(folder)) {}

std::string PageKeeper::path_for(std::string_view keyword, std::int32_t page) const {
  return folder_ + file_name_keyword(keyword) + "_" + integer_text(page) + ".html";
}

bool PageKeeper::keep(std::string_view keyword, std::int32_t page, const FetchedPage& fetched) {
  if (fetched.body.empty()) return true;
  make_directory_path(folder_);
  const FileHandle file = open_disk_file(path_for(keyword, page), 4, 1);
  if (file == 0) return false;
  const bool written = write_file_text(file, {fetched.body});
  close_disk_file(file);
  return written;
}

}  // namespace vd
