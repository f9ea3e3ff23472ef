// Hostile things planted in a folder before a run, and the checks made on the file system after it: links
// to places outside the folder, named pipes where a file is expected, planted files that must stay as they
// were, and the list of everything under a folder.
//
// Paths are native (UTF-8) paths. Planting functions return false when the thing could not be made, so
// that a test can assert on it before the run.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "system/clock.h"

namespace vd::test {

// A symbolic link at link_path pointing at target (which need not exist).
bool plant_symlink(const std::string& target, const std::string& link_path);
// A named pipe (FIFO) at path, with nobody at either end: opening it for writing without O_NONBLOCK waits
// for ever.
bool plant_fifo(const std::string& path);

// A file whose contents and identity are recorded when it is planted, to check afterwards that a run
// neither wrote to it, replaced it nor removed it.
class PlantedFile {
 public:
  // Writes the contents to path.
  PlantedFile(std::string path, std::string contents);
  bool planted() const { return planted_; }
  const std::string& path() const { return path_; }
  // Still a regular file at the same path, the same inode, the same contents.
  bool untouched() const;

 private:
  std::string path_;
  std::string contents_;
  ino_t inode_ = 0;
  bool planted_ = false;
};

// Every entry under root, links not followed, as paths relative to root ("a", "a/b"), sorted. Empty when
// root cannot be read.
std::vector<std::string> tree_of(const std::string& root);

// The local date and time of now and of each of the next count - 1 seconds: the names a run that opens a
// file within that time can give it.
std::vector<DateTime> next_seconds(int count);

}  // namespace vd::test
