#include "tests/support/hostile_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tests/support/temp_dir.h"

namespace vd::test {

bool plant_symlink(const std::string& target, const std::string& link_path) {
  return ::symlink(target.c_str(), link_path.c_str()) == 0;
}

bool plant_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

PlantedFile::PlantedFile(std::string path, std::string contents)
    : path_(std::move(path)), contents_(std::move(contents)) {
  struct stat info {};
  planted_ = write_file(path_, contents_) && ::lstat(path_.c_str(), &info) == 0;
  inode_ = info.st_ino;
}

bool PlantedFile::untouched() const {
  struct stat info {};
  return planted_ && ::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == inode_ &&
         read_file(path_) == contents_;
}

std::vector<std::string> tree_of(const std::string& root) {
  std::vector<std::string> entries;
  std::error_code error;
  // Links are listed as entries and not entered, so a link to a folder outside shows as itself.
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(std::filesystem::relative(it->path(), root, error).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<DateTime> next_seconds(int count) {
  std::vector<DateTime> times;
  const std::time_t now = std::time(nullptr);
  for (int s = 0; s < count; ++s) {
    const std::time_t when = now + s;
    std::tm parts{};
    localtime_r(&when, &parts);
    times.push_back(
        {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec});
  }
  return times;
}

}  // namespace vd::test
