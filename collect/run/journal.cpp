#include "collect/run/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "text/encoding.h"

namespace vd {

namespace {

using Json = nlohmann::json;

// Local time with its offset, "+08:00" rather than strftime's "+0800".
std::string iso_local_time(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string time(text, length);
  if (time.size() >= 5) time.insert(time.size() - 2, ":");
  return time;
}

bool is_text(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

std::int32_t number_or_zero(const Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_number_integer()) return 0;
  return object[key].get<std::int32_t>();
}

// The entry a line gives; nullopt when it is no journal line.
std::optional<JournalEntry> parse_line(std::string_view line) {
  const Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  for (const char* key : {"keyword", "engine", "outcome", "file"})
    if (!is_text(object, key)) return std::nullopt;
  JournalEntry entry;
  entry.keyword = utf8_to_gbk(object["keyword"].get<std::string>());
  entry.engine = object["engine"].get<std::string>();
  entry.outcome = object["outcome"].get<std::string>();
  entry.file = object["file"].get<std::string>();
  entry.first_page = number_or_zero(object, "first_page");
  entry.last_page = number_or_zero(object, "last_page");
  entry.lines = number_or_zero(object, "lines");
  if (is_text(object, "time")) entry.time = object["time"].get<std::string>();
  if (is_text(object, "read")) entry.read = object["read"].get<std::string>();
  return entry;
}

}  // namespace

std::string journal_line(const JournalEntry& entry) {
  Json object;
  object["keyword"] = gbk_to_utf8(entry.keyword);
  object["engine"] = entry.engine;
  object["first_page"] = entry.first_page;
  object["last_page"] = entry.last_page;
  object["lines"] = entry.lines;
  object["outcome"] = entry.outcome;
  object["file"] = entry.file;
  object["time"] = entry.time;
  if (!entry.read.empty()) object["read"] = entry.read;
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string journal_time_now() { return iso_local_time(std::time(nullptr)); }

Journal Journal::open(const std::string& path, std::string* error) {
  Journal journal;
  journal.fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (journal.fd_ < 0 && error != nullptr)
    *error = "cannot open journal " + path + " for appending: " + std::strerror(errno);
  return journal;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

Journal::Journal(Journal&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool Journal::append(const JournalEntry& entry) {
  if (fd_ < 0) return false;
  const std::string line = journal_line(entry);
  ssize_t written;
  do {
    written = ::write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A short write leaves a cut line, which a reader skips only when it is the last; end it so that the
  // lines after it stay readable.
  if (written >= 0 && static_cast<std::size_t>(written) < line.size()) (void)!::write(fd_, "\n", 1);
  return written == static_cast<ssize_t>(line.size());
}

JournalRecord JournalRecord::read(const std::string& path, std::string* error) {
  JournalRecord record;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (error != nullptr) *error = "cannot read journal " + path + ": a folder";
    return record;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) {
    if (error != nullptr) *error = "cannot read journal " + path + ": " + std::strerror(errno);
    return record;
  }
  const std::string text = bytes.str();
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    const std::size_t end = text.find('\n', start);
    const bool ended = end != std::string::npos;
    std::string_view line = std::string_view(text).substr(start, ended ? end - start : std::string::npos);
    start = ended ? end + 1 : text.size();
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::optional<JournalEntry> entry = parse_line(line);
    // A last line cut short by a write that did not go whole; any other line must be whole.
    if (!entry && !ended && line.starts_with('{')) break;
    if (!entry) {
      if (error != nullptr)
        *error = "line " + std::to_string(number) + " of journal " + path +
                 " is not a journal line (JSON with keyword, engine, outcome and file)";
      return {};
    }
    std::pair<std::string, std::string> key{entry->keyword, entry->engine};
    record.last_[std::move(key)] = std::move(*entry);
  }
  if (error != nullptr) error->clear();
  return record;
}

const JournalEntry* JournalRecord::last(std::string_view keyword, std::string_view engine) const {
  const auto found = last_.find({std::string(keyword), std::string(engine)});
  return found == last_.end() ? nullptr : &found->second;
}

bool JournalRecord::done(std::string_view keyword, std::string_view engine) const {
  const JournalEntry* entry = last(keyword, engine);
  return entry != nullptr && entry->outcome == "done";
}

std::vector<const JournalEntry*> JournalRecord::entries() const {
  std::vector<const JournalEntry*> all;
  for (const auto& [key, entry] : last_) all.push_back(&entry);
  return all;
}

}  // namespace vd
