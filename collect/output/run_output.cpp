#include "collect/output/run_output.h"

#include <utility>

namespace vd {

namespace {

StreamFile open_stream(const std::string& native_path) {
  return native_path == "-" ? StreamFile() : StreamFile(native_path);
}

}  // namespace

RunOutput::RunOutput(const std::string& native_path, std::string name)
    : file_(open_stream(native_path)), name_(std::move(name)) {}

bool RunOutput::write_lines(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.write_all(text)) return true;
  lost_ = true;
  return false;
}

}  // namespace vd
