// Where a run's output lines go: a keyword's own file (keyword_output.h), or one file or stream for the
// whole run (run_output.h).
#pragma once

#include <string>
#include <string_view>

namespace vd {

class LineDestination {
 public:
  virtual ~LineDestination() = default;

  // Writes text, whole lines each with its line end, in one piece: a destination that several writers
  // share never puts another writer's bytes inside it. False, and the loss remembered, when the bytes
  // did not all arrive.
  virtual bool write_lines(std::string_view text) = 0;
  // True when the destination did not open or some text was lost: it does not hold what was collected.
  virtual bool failed() const = 0;
  // The name status texts give it (GBK): the file's path.
  virtual const std::string& path() const = 0;
};

}  // namespace vd
