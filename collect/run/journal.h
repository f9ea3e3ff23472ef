// The journal of a run (the command line's --journal and --resume, the window's journal of every run): one
// JSON line per keyword, appended when the keyword ends, so that a run that was killed can be taken up
// again where it stopped.
//
// A line holds the keys keyword, engine, first_page, last_page (the pages requested), page_limit (the
// last page the run was asked for, 0 for none), occurrence (1 for the keyword's first place in the list, 2
// for its second...), lines (lines written), outcome (one of kJournalOutcomes), file (the output file's
// path) and time (local, ISO 8601); a keyword written into one file for all keywords a whole keyword at a
// time also has size (the file's size in bytes after its lines). Keywords and paths are UTF-8 in the
// journal. Lines written before page_limit and occurrence existed are read as occurrence 1 with an unknown
// page limit.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/result.h"

namespace vd {

inline constexpr std::string_view kJournalOutcomes[] = {
    "done", "stopped", "verification", "failed", "timed_out", "unrecognized", "incomplete", "unwritable"};

struct JournalEntry {
  std::string keyword;  // GBK, extended (utf8_to_gbk_extended) for a keyword beyond it
  std::string engine;   // "baidu", "360", ...; empty when no engine was chosen
  std::int32_t first_page = 0;
  std::int32_t last_page = 0;  // 0 (below first_page) when no page was requested
  std::int32_t lines = 0;
  std::string outcome;           // one of kJournalOutcomes
  std::string file;              // the output file's path in the file system's encoding
  std::string time;              // "2024-05-14T09:05:07+08:00"
  std::int32_t page_limit = -1;  // 0: none; below 0: not known (left out of the line)
  std::int32_t occurrence = 1;   // which of the keyword's places in the list, from 1
  std::string read{};            // "auto": a page was read by its structure (written as "read" only then)
  std::int64_t size = -1;        // one file for all keywords: its size after the keyword's lines; -1: none
};

// Two runs that collect a keyword with other settings (another engine, first page or page limit) give
// other files; a journal is only taken up with the settings it was written with.
struct JournalSettings {
  std::string engine;
  std::int32_t first_page = 1;
  std::int32_t page_limit = 0;  // 0: none
};

// The entry as one line of JSON followed by LF. Bytes that are not UTF-8 in the keyword or the path are
// written as U+FFFD.
std::string journal_line(const JournalEntry& entry);
// The local time as the journal writes it.
std::string journal_time_now();

// A journal open for appending, or held only to be read. Owns its descriptor and an exclusive advisory
// lock (flock) on it for as long as it is open, so that a second run on the same journal is refused
// rather than collecting the same keywords beside the first; movable, not copyable.
class Journal {
 public:
  // Opens (creating) path, in the file system's encoding, for appending; with for_append false the file
  // must exist and is only held. A link at the name is not followed and anything but a regular file (a
  // pipe, a folder) is refused at once, as is a journal that another run holds. A journal whose last line
  // was cut short gets a line end first, so that the next line starts on a line of its own. On failure
  // the result holds a journal that is not open, and its message (UTF-8, one line) says why.
  static Result<Journal> open(const std::string& path, bool for_append = true);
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
  // The journal is the file at path (the same file, whatever the spelling of its path).
  bool is_file(const std::string& path) const;

 private:
  int fd_ = -1;
};

// What a journal shows: the last line of each keyword, engine and occurrence.
class JournalRecord {
 public:
  // Reads a journal (a link at the name is not followed; a pipe is refused). Blank lines are skipped. A
  // line that begins as a JSON object but is not one is a write cut short (a full disk, a kill): it is
  // left out, and a journal line that a later write put straight after it on the same line is read. Any
  // other line that is not a JSON object with a text keyword, engine, outcome and file is an error
  // (invalid) naming its number, as is a file that cannot be read; a failed read holds an empty record.
  static Result<JournalRecord> read(const std::string& path);

  // The last entry of the keyword (GBK) with the engine and occurrence; nullptr when there is none.
  const JournalEntry* last(std::string_view keyword, std::string_view engine,
                           std::int32_t occurrence = 1) const;
  // That occurrence of the keyword was collected to its end by a run with the engine.
  bool done(std::string_view keyword, std::string_view engine, std::int32_t occurrence = 1) const;
  // Every last entry, in no particular order.
  std::vector<const JournalEntry*> entries() const;
  // The size that the journal's last line naming the file (as the lines give it) and giving a size
  // gives; -1 when no line does.
  std::int64_t last_size(std::string_view file) const;
  // The size a resumed run cuts the one file of every keyword back to: the last size given; the largest
  // size (nothing cut) when a last line names the file without a size (a run that wrote it as the lines
  // came); 0 (its start alone) when no line names it.
  std::int64_t size_to_keep(std::string_view file) const;

  // Why a run with these settings may not take up the journal for these keywords (GBK): the first keyword
  // whose latest line was written with another engine, first page or page limit, and the difference
  // (UTF-8, one line); empty when nothing differs. A page limit the line does not give is not compared.
  std::string settings_conflict(const std::vector<std::string>& keywords, const JournalSettings& run) const;

 private:
  struct Key {
    std::string keyword;
    std::string engine;
    std::int32_t occurrence;
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, JournalEntry> last_;
  std::map<std::string, JournalEntry> latest_;              // by keyword alone, whatever the engine
  std::map<std::string, std::int64_t, std::less<>> sizes_;  // by file: the last size given
};

}  // namespace vd
