// Where a run's output lines go: a keyword's own file (keyword_output.h), or one file or stream for the
// whole run (run_output.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

class LineDestination {
 public:
  virtual ~LineDestination() = default;

  // Writes text, whole lines each with its line end, in one piece: a destination that several writers
  // share never puts another writer's bytes inside it. False, and the loss remembered, when the bytes
  // did not all arrive.
  virtual bool write_lines(std::string_view text) = 0;
  // Writes a page's records (each whole lines with their line end) in order and gives how many of them
  // reached the destination, each whole or not at all. The default writes them as one text with
  // write_lines: all of them, or none.
  virtual std::size_t write_records(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record;
    return text.empty() || write_lines(text) ? records.size() : 0;
  }
  // True when the destination did not open or some text was lost: it does not hold what was collected.
  virtual bool failed() const = 0;
  // The name status texts give it (GBK): the file's path.
  virtual const std::string& path() const = 0;
};

}  // namespace vd
