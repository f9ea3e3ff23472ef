/*
 * Creates a keyword's output file without ever opening one that exists, writes lines and records
 * to it, and closes it when destroyed or moved over. create_first_free tries numbered names until
 * one is created. Every failed write sets lines_lost_ so that failed() can report the keyword.
 * Moves hand the handle over and leave zero behind, so the moved-from object's destructor closes
 * nothing.
 */
#include "collect/output/keyword_output.h"

#include <utility>

namespace vd {

KeywordOutput::KeywordOutput(std::string path) : path_(std::move(path)) {
  file_ = create_new_disk_file(path_, FileShare::others_read_write).value();
  // opened_ is kept apart from file_ because close() zeroes file_, yet failed() must still know
  // that the open succeeded.
  opened_ = file_ != 0;
}

KeywordOutput KeywordOutput::create_first_free(const std::function<std::string(int number)>& path_for) {
  KeywordOutput output;
  // Set before the loop, so that when no name can be created, path() still names the first
  // candidate for the status text.
  output.path_ = path_for(1);
  for (int number = 1; number <= kMaxNames; ++number) {
    std::string path = number == 1 ? output.path_ : path_for(number);
    const Result<FileHandle> created = create_new_disk_file(path, FileShare::others_read_write);
    if (created.ok()) {
      output.path_ = std::move(path);
      output.file_ = *created;
      output.opened_ = true;
      break;
    }
    // Only a taken name moves on to the next number. Any other refusal ends the search and leaves
    // the output unopened.
    if (created.code() != ErrorCode::name_taken) break;
  }
  return output;
}

KeywordOutput::~KeywordOutput() { close(); }

KeywordOutput::KeywordOutput(KeywordOutput&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::exchange(other.file_, 0)),
      lines_lost_(other.lines_lost_),
      opened_(other.opened_) {}

KeywordOutput& KeywordOutput::operator=(KeywordOutput&& other) noexcept {
  if (this != &other) {
    // The file this object holds is closed before it takes the other's handle; otherwise that
    // handle would be lost unclosed.
    close();
    path_ = std::move(other.path_);
    file_ = std::exchange(other.file_, 0);
    lines_lost_ = other.lines_lost_;
    opened_ = other.opened_;
  }
  return *this;
}

bool KeywordOutput::write_line(std::string_view line) {
  // The line and its CR LF go to write_file_text as pieces of a single call, not as two writes.
  if (file_ != 0 && write_file_text(file_, {line, "\r\n"})) return true;
  lines_lost_ = true;
  return false;
}

bool KeywordOutput::write_lines(std::string_view text) {
  if (file_ != 0 && write_file_text(file_, text)) return true;
  lines_lost_ = true;
  return false;
}

std::size_t KeywordOutput::write_records(const std::vector<std::string>& records) {
  std::size_t written = 0;
  // Each record is counted only when its own write succeeded. A failed record still marks the
  // loss, and the records after it are still tried.
  for (const std::string& record : records)
    if (write_lines(record)) ++written;
  return written;
}

void KeywordOutput::close() {
  if (file_ != 0) close_disk_file(std::exchange(file_, 0));
}

}  // namespace vd
