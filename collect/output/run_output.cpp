#include "collect/output/run_output.h"

#include <utility>

namespace vd {

RunOutput::RunOutput(const std::string& native_path, std::string name) : name_(std::move(name)) {
  if (native_path == "-") return;  // file_ is standard output
  Result<StreamFile> created = StreamFile::create(native_path);
  open_error_ = created.message();
  file_ = std::move(created).value();
}

bool RunOutput::write_lines(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.write_all(text)) return true;
  lost_ = true;
  return false;
}

}  // namespace vd
