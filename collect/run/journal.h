// The journal of a command-line run (--journal, --resume): one JSON line per keyword, appended when the
// keyword ends, so that a run that was killed can be taken up again where it stopped.
//
// A line holds the keys keyword, engine, first_page, last_page (the pages requested), lines (lines
// written), outcome (one of kJournalOutcomes), file (the output file's path) and time (local, ISO 8601).
// Keywords and paths are UTF-8 in the journal.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vd {

inline constexpr std::string_view kJournalOutcomes[] = {
    "done", "stopped", "verification", "failed", "timed_out", "unrecognized", "incomplete", "unwritable"};

struct JournalEntry {
  std::string keyword;  // GBK
  std::string engine;   // "baidu", "360", ...; empty when no engine was chosen
  std::int32_t first_page = 0;
  std::int32_t last_page = 0;  // 0 (below first_page) when no page was requested
  std::int32_t lines = 0;
  std::string outcome;  // one of kJournalOutcomes
  std::string file;     // the output file's path in the file system's encoding
  std::string time;     // "2024-05-14T09:05:07+08:00"
};

// The entry as one line of JSON followed by LF. Bytes that are not UTF-8 in the keyword or the path are
// written as U+FFFD.
std::string journal_line(const JournalEntry& entry);
// The local time as the journal writes it.
std::string journal_time_now();

// A journal open for appending. Owns its descriptor; movable, not copyable.
class Journal {
 public:
  // Opens (creating) path, in the file system's encoding, for appending. On failure the journal is not
  // open and error (UTF-8, one line) says why.
  static Journal open(const std::string& path, std::string* error);
  Journal() = default;
  ~Journal();
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Appends the entry's line with one write, so that a run killed at any moment leaves it whole or
  // absent. False when the line did not go out whole.
  bool append(const JournalEntry& entry);

 private:
  int fd_ = -1;
};

// What a journal shows: the last line of each keyword and engine.
class JournalRecord {
 public:
  // Reads a journal. Blank lines are skipped; a last line without its line end that begins as a JSON
  // object but is not one (a write cut short by a full disk) is left out. Any other line that is not a JSON
  // object with a text keyword, engine, outcome and file is an error naming its number, as is a file that
  // cannot be read.
  static JournalRecord read(const std::string& path, std::string* error);

  // The last entry of the keyword (GBK) with the engine; nullptr when there is none.
  const JournalEntry* last(std::string_view keyword, std::string_view engine) const;
  // The keyword was collected to its end by a run with the engine.
  bool done(std::string_view keyword, std::string_view engine) const;
  // Every last entry, in no particular order.
  std::vector<const JournalEntry*> entries() const;

 private:
  std::map<std::pair<std::string, std::string>, JournalEntry> last_;
};

}  // namespace vd
