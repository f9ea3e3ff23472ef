// Where the lines of a command-line run's keywords go, and when their files appear.
//
// Without a journal a keyword's lines go straight into its file, made when the keyword starts, as the
// window makes it. With a journal they go into a partial file in a hidden folder beside the output files
// (one folder per journal). When the keyword ends, its file's name is settled first: the first free one
// of NAME.EXT, NAME_2.EXT, ... in the output folder, and the partial file is renamed, inside the hidden
// folder, to exactly that name. Then the journal line names the file, and only then is the file moved
// into place. A run killed at any moment thus leaves each keyword either finished (its journal line
// written, its whole file in place or waiting under its final name in the hidden folder) or open (no
// line: its partial file is thrown away and it is collected again). A resumed run finishes the moves that
// the kill cut off, throws away every other file of the hidden folder, and writes a keyword that ended
// badly into the file it had: that file is replaced before the journal line, so a kill between the two
// leaves a whole file that the next resume replaces again.
//
// Paths: GBK inside (as the core's file functions take them); the journal holds them in the file
// system's encoding, made absolute.
#pragma once

#include <string>
#include <string_view>

#include "collect/output/keyword_output.h"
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

  // The hidden folder that holds the partial files of a journal's runs in a folder (both GBK, the folder
  // ending with the separator); the journal path in the file system's encoding.
  static std::string partial_folder(std::string_view folder, std::string_view journal_path);

 private:
  std::string output_directory_;
  std::string journal_path_;
};

// The path made absolute against the working folder, in the file system's encoding. GBK in.
std::string absolute_native_path(std::string_view gbk_path);

}  // namespace vd
