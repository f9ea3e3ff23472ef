/*
 * Writes and reads a run's journal, one JSON object per line. Journal::open takes an exclusive
 * flock on a regular file and ends a cut last line, and Journal::append then writes each entry's
 * line with one write. JournalRecord::read parses every line in file order and keeps the last
 * entry for each keyword, engine and occurrence, the latest entry for each keyword, and the last
 * size given for each file. A resumed run then asks the record what is done, whether its settings
 * differ, and how much of a shared output file to keep.
 */
#include "collect/run/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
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
  // strftime's offset ends in four digits, so a colon goes before the last two: "+0800" becomes
  // "+08:00". A shorter text has no offset to split.
  if (time.size() >= 5) time.insert(time.size() - 2, ":");
  return time;
}

bool is_text(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

std::int32_t number_or(const Json& object, const char* key, std::int32_t otherwise) {
  // A missing key or a value that is not an integer both give the fallback, so older lines without
  // page_limit or occurrence still parse.
  if (!object.contains(key) || !object[key].is_number_integer()) return otherwise;
  return object[key].get<std::int32_t>();
}

std::int64_t size_or(const Json& object, const char* key, std::int64_t otherwise) {
  if (!object.contains(key) || !object[key].is_number_integer()) return otherwise;
  const std::int64_t size = object[key].get<std::int64_t>();
  // A negative size is read as no size at all.
  return size >= 0 ? size : otherwise;
}

// The entry a line gives; nullopt when it is no journal line.
std::optional<JournalEntry> parse_line(std::string_view line) {
  // The parse does not throw: bad JSON comes back as a discarded value and is rejected just below.
  const Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  for (const char* key : {"keyword", "engine", "outcome", "file"})
    if (!is_text(object, key)) return std::nullopt;
  JournalEntry entry;
  entry.keyword = utf8_to_gbk_extended(object["keyword"].get<std::string>());
  entry.engine = object["engine"].get<std::string>();
  entry.outcome = object["outcome"].get<std::string>();
  entry.file = object["file"].get<std::string>();
  entry.first_page = number_or(object, "first_page", 0);
  entry.last_page = number_or(object, "last_page", 0);
  entry.lines = number_or(object, "lines", 0);
  entry.page_limit = number_or(object, "page_limit", -1);
  // Clamped so an occurrence of 0 or below reads as the first place in the list.
  entry.occurrence = std::max(number_or(object, "occurrence", 1), 1);
  if (is_text(object, "time")) entry.time = object["time"].get<std::string>();
  if (is_text(object, "read")) entry.read = object["read"].get<std::string>();
  entry.size = size_or(object, "size", -1);
  return entry;
}

// The journal line in a line that begins with a write cut short: the first object that starts after the
// fragment and reaches the line's end. A journal line's objects start only there, since every "{" inside
// its texts stands before a character other than a quote.
std::optional<JournalEntry> line_after_fragment(std::string_view line) {
  // The search starts at 1, past the fragment's own opening brace. It tries each later "{\"" in
  // turn until the rest of the line parses as a whole journal entry.
  for (std::size_t at = line.find("{\"", 1); at != std::string_view::npos; at = line.find("{\"", at + 1))
    if (std::optional<JournalEntry> entry = parse_line(line.substr(at))) return entry;
  return std::nullopt;
}

std::string errno_text() { return std::strerror(errno); }

// Why the path names no journal that may be opened: a link, a pipe, a folder... (all not_regular); empty
// for a regular file or nothing at all.
std::string unusable_reason(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  if (S_ISLNK(info.st_mode)) return "a link (give the file it points to)";
  if (S_ISDIR(info.st_mode)) return "a folder";
  return "not a regular file";
}

// The whole of the regular file at path (a link not followed, a pipe refused without waiting); the error
// when it cannot be read.
Error read_whole(const std::string& path, std::string& text) {
  int fd;
  do {
    // O_NONBLOCK lets a pipe be opened without waiting for a writer; the fstat below then refuses
    // it. O_NOFOLLOW turns a link into ELOOP.
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return {errno_code(errno), errno == ELOOP ? "a link (give the file it points to)" : errno_text()};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return {ErrorCode::not_regular, "not a regular file"};
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {ErrorCode::read_failed, errno_text()};
    // A read of 0 bytes is the end of the file, and the text is then whole.
    if (n == 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string journal_line(const JournalEntry& entry) {
  Json object;
  object["keyword"] = gbk_extended_to_utf8(entry.keyword);
  object["engine"] = entry.engine;
  object["first_page"] = entry.first_page;
  object["last_page"] = entry.last_page;
  // A negative page limit means unknown, so the key is left out, and parse_line reads it back as
  // -1.
  if (entry.page_limit >= 0) object["page_limit"] = entry.page_limit;
  object["occurrence"] = entry.occurrence;
  object["lines"] = entry.lines;
  object["outcome"] = entry.outcome;
  object["file"] = entry.file;
  object["time"] = entry.time;
  if (!entry.read.empty()) object["read"] = entry.read;
  if (entry.size >= 0) object["size"] = entry.size;
  // The replace handler writes bytes that are not valid UTF-8 as U+FFFD instead of throwing.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string journal_time_now() { return iso_local_time(std::time(nullptr)); }

Result<Journal> Journal::open(const std::string& path, bool for_append) {
  Journal journal;
  const auto fail = [&](ErrorCode code, const std::string& why) -> Result<Journal> {
    return {code, "cannot open journal " + path + ": " + why};
  };
  // The lstat check gives a readable reason for a link, folder or pipe before any open. The open
  // and the fstat after it repeat the checks, because the name may change in between.
  if (const std::string why = unusable_reason(path); !why.empty()) return fail(ErrorCode::not_regular, why);
  const int flags = for_append ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY;
  // Without waiting: a pipe put at the name after the look above is refused below, never waited on.
  journal.fd_ = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (journal.fd_ < 0) {
    const int error = errno;
    return fail(errno_code(error), error == ELOOP ? "a link (give the file it points to)" : errno_text());
  }
  struct stat info {};
  // If any step fails, the local journal's destructor closes the descriptor on return.
  if (::fstat(journal.fd_, &info) != 0 || !S_ISREG(info.st_mode))
    return fail(ErrorCode::not_regular, "not a regular file");
  int locked;
  do {
    // LOCK_NB refuses at once rather than waiting when another run holds the lock; an interrupted
    // call is tried again.
    locked = ::flock(journal.fd_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0)
    return fail(ErrorCode::refused,
                errno == EWOULDBLOCK ? "another run is using it (wait for it to end)" : errno_text());
  const int status = ::fcntl(journal.fd_, F_GETFL);
  // Blocking mode comes back on after the checks, so later appends are not cut short by EAGAIN.
  if (status == -1 || ::fcntl(journal.fd_, F_SETFL, status & ~O_NONBLOCK) == -1)
    return fail(ErrorCode::refused, errno_text());
  if (for_append && info.st_size > 0) {
    char last = '\n';
    // With O_APPEND, only the last byte tells whether the file ends in a line end. A new file has
    // no byte to read and is skipped.
    if (::pread(journal.fd_, &last, 1, info.st_size - 1) != 1)
      return fail(ErrorCode::read_failed, errno_text());
    // A line cut short: the next line starts on a line of its own, and the reader skips the fragment.
    if (last != '\n' && ::write(journal.fd_, "\n", 1) != 1)
      return fail(ErrorCode::write_failed, errno_text());
  }
  return journal;
}

bool Journal::is_file(const std::string& path) const {
  struct stat mine {
  }, named{};
  // Device and inode must both match. stat follows links, so a link to the journal counts as the
  // same file.
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

Journal::Journal(Journal&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before taking the other's, and the other is left not open (-1),
    // so each descriptor is closed once.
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
    // Only an interrupted write is retried. A partial write is not continued, because that would
    // split the line across two writes.
    written = ::write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A short write leaves a cut line, which a reader skips only when it is the last; end it so that the
  // lines after it stay readable.
  if (written >= 0 && static_cast<std::size_t>(written) < line.size()) (void)!::write(fd_, "\n", 1);
  // Also false when the journal is not open or the write failed outright.
  return written == static_cast<ssize_t>(line.size());
}

Result<JournalRecord> JournalRecord::read(const std::string& path) {
  JournalRecord record;
  const auto fail = [&](ErrorCode code, const std::string& why) -> Result<JournalRecord> {
    return {code, "cannot read journal " + path + ": " + why};
  };
  if (const std::string why = unusable_reason(path); !why.empty()) return fail(ErrorCode::not_regular, why);
  std::string text;
  if (const Error error = read_whole(path, text); error.code != ErrorCode::none)
    return fail(error.code, error.message);
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    const std::size_t end = text.find('\n', start);
    const bool ended = end != std::string::npos;
    std::string_view line = std::string_view(text).substr(start, ended ? end - start : std::string::npos);
    // A last line with no LF is read too; start then moves to the end, which stops the loop.
    start = ended ? end + 1 : text.size();
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A line that is empty or only spaces and tabs is skipped, though it still counts in the line
    // numbers.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::optional<JournalEntry> entry = parse_line(line);
    // A line cut short by a write that did not go whole (no JSON at all), alone or with a whole line
    // written after it.
    if (!entry && line.starts_with('{') && !Json::accept(line)) {
      entry = line_after_fragment(line);
      if (!entry) continue;
    }
    if (!entry)
      return {ErrorCode::invalid, "line " + std::to_string(number) + " of journal " + path +
                                      " is not a journal line (JSON with keyword, engine, outcome and file)"};
    // Lines are taken in file order, so each map ends up holding the last line for its key; a line
    // without a size leaves the file's earlier size in place.
    if (entry->size >= 0) record.sizes_[entry->file] = entry->size;
    record.latest_[entry->keyword] = *entry;
    Key key{entry->keyword, entry->engine, entry->occurrence};
    // The entry is copied into latest_ first, then moved into last_.
    record.last_[std::move(key)] = std::move(*entry);
  }
  return record;
}

const JournalEntry* JournalRecord::last(std::string_view keyword, std::string_view engine,
                                        std::int32_t occurrence) const {
  const auto found = last_.find({std::string(keyword), std::string(engine), occurrence});
  return found == last_.end() ? nullptr : &found->second;
}

bool JournalRecord::done(std::string_view keyword, std::string_view engine, std::int32_t occurrence) const {
  const JournalEntry* entry = last(keyword, engine, occurrence);
  return entry != nullptr && entry->outcome == "done";
}

std::string JournalRecord::settings_conflict(const std::vector<std::string>& keywords,
                                             const JournalSettings& run) const {
  // An empty engine is shown as "none" in the message.
  const auto text = [](const std::string& engine) { return engine.empty() ? std::string("none") : engine; };
  for (const std::string& keyword : keywords) {
    const auto found = latest_.find(keyword);
    if (found == latest_.end()) continue;
    const JournalEntry& entry = found->second;
    std::string difference;
    // Only the first difference is reported, checked in this order: engine, then first page, then
    // page limit.
    if (entry.engine != run.engine) {
      difference = "engine " + text(entry.engine) + ", this run " + text(run.engine);
    } else if (entry.first_page != run.first_page) {
      difference =
          "first page " + std::to_string(entry.first_page) + ", this run " + std::to_string(run.first_page);
    } else if (entry.page_limit >= 0 && entry.page_limit != run.page_limit) {
      const auto limit = [](std::int32_t pages) {
        // A limit of 0 or below is shown as "none".
        return pages > 0 ? std::to_string(pages) : std::string("none");
      };
      difference = "page limit " + limit(entry.page_limit) + ", this run " + limit(run.page_limit);
    }
    if (!difference.empty())
      return "the journal collected " + gbk_to_utf8(keyword) + " with " + difference +
             "; resume with the journal's settings, or start a new journal";
  }
  return {};
}

std::int64_t JournalRecord::last_size(std::string_view file) const {
  const auto found = sizes_.find(file);
  return found == sizes_.end() ? -1 : found->second;
}

std::int64_t JournalRecord::size_to_keep(std::string_view file) const {
  for (const auto& [key, entry] : last_)
    if (entry.file == file && entry.size < 0) return std::numeric_limits<std::int64_t>::max();
  // With no size given, last_size returns -1, which the max turns into 0.
  return std::max<std::int64_t>(last_size(file), 0);
}

std::vector<const JournalEntry*> JournalRecord::entries() const {
  std::vector<const JournalEntry*> all;
  // The pointers point into last_ and stay valid as long as the record lives unchanged.
  for (const auto& [key, entry] : last_) all.push_back(&entry);
  return all;
}

}  // namespace vd
