// Where the lines of a run's keywords go, and when their files appear.
//
// Without a journal a keyword's lines go straight into its file, made when the keyword starts. With a
// journal (the command line's --journal, the window's journal of every run) they go into a partial file in a
// hidden folder beside the output files (one folder per journal). When the keyword ends, its file's name is
// settled first: the first free one of NAME.EXT, NAME_2.EXT, ... in the output folder, and the partial file
// is renamed, inside the hidden folder, to exactly that name. Then the journal line names the file, and only
// then is the file moved into place. A run killed at any moment thus leaves each keyword either finished (its
// journal line written, its whole file in place or waiting under its final name in the hidden folder) or open
// (no line: its partial file is thrown away and it is collected again). A resumed run finishes the moves that
// the kill cut off, throws away every other file of the hidden folder, and writes a keyword that ended
// badly into the file it had: that file is replaced before the journal line, so a kill between the two
// leaves a whole file that the next resume replaces again.
//
// When the run ends the hidden folder goes too; it stays only while it holds something (a file whose move
// failed), never empty.
//
// One file for every keyword (MergedFile below) is written a whole keyword at a time, when the keyword
// ends and before its journal line, which gives the file's size then: a resumed run cuts the file back to
// that size, so that a keyword cut off by a kill leaves nothing in it.
//
// Paths: GBK inside (as the core's file functions take them); the journal holds them in the file
// system's encoding, made absolute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "collect/output/keyword_output.h"
#include "collect/output/line_destination.h"
#include "collect/run/journal.h"

namespace vd {

// A keyword's output while it is collected.
struct KeywordTarget {
  KeywordOutput output;    // open on the file itself, or on the partial file
  std::string final_path;  // GBK: the keyword's file
  std::string first_path;  // GBK: its name before a number was added (with a journal)
  std::string lines_at;    // GBK: where the lines are once the output is closed (the partial file...)
  bool partial = false;    // the lines go to a partial file, moved into place by settle_name and finish
  bool replaces = false;   // the file of an earlier run that ended badly is replaced
  bool opened = false;     // the output opened (it stays known after the output is closed)
  bool settled = false;    // settle_name found the file its name (or replaced the earlier file)
};

class KeywordFiles {
 public:
  // output_directory: GBK, ending with the separator. journal_path: the journal written (file system's
  // encoding); empty for a run without one.
  KeywordFiles(std::string output_directory, std::string journal_path);

  // Before a resumed run, for the journal it resumes (file system's encoding) and what that journal
  // shows: the renames that its done entries still await are made, and every other partial file of
  // that journal in the output folder is removed.
  void take_up(const std::string& resumed_journal_path, const JournalRecord& record) const;

  // Opens the output of a keyword starting now. previous: its last journal entry, when the run resumes
  // one; a keyword that ended badly then gets the file it had when that file is in the output folder.
  KeywordTarget start(std::string_view keyword, std::string_view extension,
                      const JournalEntry* previous) const;

  // Before the journal line (the output closed first): the path the journal names for the keyword's
  // file, absolute, in the file system's encoding. A new file takes the first free name (NAME.EXT,
  // NAME_2.EXT, ...), kept in target.final_path, and its partial file that name in the hidden folder; the
  // earlier file of a keyword that ended badly is replaced now. target.settled is false when a rename
  // failed: the file does not hold the keyword's lines. Called again after finish() found the name taken
  // by another program, it settles on the next free one.
  std::string settle_name(KeywordTarget& target) const;
  // After the journal line: the settled file moved into place. False when that failed; name_taken() then
  // tells whether another program took the name meanwhile.
  bool finish(KeywordTarget& target) const;
  // Something else has the target's name in the output folder now.
  bool name_taken(const KeywordTarget& target) const;
  // When the run ends: the hidden folder of the journal written is removed when nothing is left in it.
  void tidy() const;

  // The hidden folder that holds the partial files of a journal's runs in a folder (both GBK, the folder
  // ending with the separator); the journal path in the file system's encoding.
  static std::string partial_folder(std::string_view folder, std::string_view journal_path);

 private:
  std::string output_directory_;
  std::string journal_path_;
};

// One file for the lines of every keyword of a run with a journal, written a whole keyword at a time.
// A new run creates it (emptying a file there; a link is followed, as the user named it) and writes start
// (the csv header). A resumed run opens the file there and first cuts it back to the size the journal last
// gave, dropping whatever a kill left after it; a file that is gone, or shorter than start, starts again
// with start. A write that does not go out whole is cut back off, so the file always ends after a whole
// keyword. Owns its descriptor; not copyable.
class MergedFile final : public LineDestination {
 public:
  // native_path: the file system's encoding; name: the file as status texts name it (GBK). keep: below 0
  // for a new run, else the size to cut the file back to.
  MergedFile(const std::string& native_path, std::string name, std::string_view start,
             std::int64_t keep = -1);
  ~MergedFile() override;
  MergedFile(const MergedFile&) = delete;
  MergedFile& operator=(const MergedFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Why the file could not be opened, cut back or started (UTF-8); empty when it was.
  const std::string& open_error() const { return error_; }
  // text in one piece: all of it, or nothing (cut back off when the file is a regular one).
  bool write_lines(std::string_view text) override;
  bool failed() const override { return fd_ < 0 || lost_; }
  const std::string& path() const override { return name_; }
  // The bytes the file holds.
  std::int64_t size() const { return size_; }

 private:
  bool write_all(std::string_view text);

  int fd_ = -1;
  bool regular_ = false;
  std::int64_t size_ = 0;
  bool lost_ = false;
  std::string name_;
  std::string error_;
};

// The path made absolute against the working folder, in the file system's encoding. GBK in.
std::string absolute_native_path(std::string_view gbk_path);

}  // namespace vd
