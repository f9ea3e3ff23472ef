#include "cli/keyword_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "collect/run/keyword_lines.h"
#include "text/encoding.h"

namespace vd {

namespace {

// Every byte the descriptor gives until its end; the system's reason on a read error.
Result<std::string> read_to_end(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {ErrorCode::read_failed, std::strerror(errno)};
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The bytes of the keyword source from a descriptor open on it. A folder or a failed read give a reason
// instead of an empty list of keywords.
Result<std::string> read_open_source(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {errno_code(errno), std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return {ErrorCode::not_regular, "it is a folder"};
  return read_to_end(fd);
}

// The bytes of the keyword source: the file at path, or standard input for "-". A folder, a closed
// standard input or a failed read give a reason instead of an empty list of keywords.
Result<std::string> read_source(const std::string& path, bool standard_input_open) {
  const bool standard_input = path == "-";
  const std::string what = standard_input ? "standard input (--keywords -)" : "keyword file " + path;
  Result<std::string> bytes = std::string();
  if (standard_input) {
    if (!standard_input_open || ::fcntl(STDIN_FILENO, F_GETFD) == -1)
      return {ErrorCode::not_found, "cannot read " + what + ": it is not open"};
    bytes = read_open_source(STDIN_FILENO);
  } else {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      return {errno_code(error), "cannot read " + what + ": " + std::strerror(error)};
    }
    bytes = read_open_source(fd);
    ::close(fd);
  }
  if (!bytes.ok()) return {bytes.code(), "cannot read " + what + ": " + bytes.message()};
  return bytes;
}

// The text of a keyword file: UTF-16 with its byte order mark becomes UTF-8, a UTF-8 byte order mark is
// dropped.
std::string file_text(const std::string& bytes) { return text_without_byte_order_mark(bytes); }

void add_keywords(std::string_view text, std::string& joined, TextEncoding encoding = TextEncoding::gbk) {
  for (KeywordLine& line : keyword_lines(text, encoding)) {
    if (!joined.empty()) joined += "\r\n";
    joined += line.keyword;
  }
}

// Text that is UTF-8 when valid, else GBK, as UTF-8.
std::string as_utf8(std::string_view text, bool utf8) { return utf8 ? std::string(text) : gbk_to_utf8(text); }

}  // namespace

Result<KeywordText> read_keywords(const std::vector<std::string>& keyword_args, const std::string& path,
                                  bool standard_input_open) {
  KeywordText result;
  for (const std::string& arg : keyword_args) {
    const bool utf8 = is_valid_utf8(arg);
    add_keywords(utf8 ? utf8_to_gbk(arg) : arg, result.text);
    add_keywords(as_utf8(arg, utf8), result.utf8, TextEncoding::utf8);
  }
  if (path.empty()) return result;

  const Result<std::string> bytes = read_source(path, standard_input_open);
  if (!bytes.ok()) return {bytes.code(), bytes.message()};
  // The zero byte (a zero character in UTF-16) is looked for before the conversion to GBK, which would
  // end a line at it.
  int number = 0;
  const std::string text = file_text(*bytes);
  for (const std::string_view line : text_lines(text)) {
    ++number;
    if (line.find('\0') != std::string_view::npos) {
      return {ErrorCode::invalid, (path == "-" ? std::string("standard input") : "keyword file " + path) +
                                      ", line " + std::to_string(number) +
                                      ": a zero byte (NUL) in the keyword"};
    }
  }
  for (const std::string& line : gbk_text_lines(text)) add_keywords(line, result.text);
  // The same lines in UTF-8 as the file gave them (a UTF-16 file's text is UTF-8 by now).
  const bool utf8 = is_valid_utf8(text);
  for (const std::string_view line : text_lines(text))
    add_keywords(as_utf8(line, utf8), result.utf8, TextEncoding::utf8);
  return result;
}

}  // namespace vd
