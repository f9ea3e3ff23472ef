// Where the lines of a command-line run's keywords go, and when their files appear.
//
// Without a journal a keyword's lines go straight into its file, made when the keyword starts, as the
// window makes it. With a journal they go into a partial file of the same name in a hidden folder beside
// the output files (one folder per journal), and the partial file is renamed into place when the keyword
// ends, just after the journal line that names it. So a run killed at any moment leaves no half-written
// file under a keyword's name; a resumed run finishes a rename that the kill cut off, throws away the
// partial files of the keywords that were in progress, and writes a keyword that ended badly into the
// file it had, replacing it, rather than beside it.
//
// Paths: GBK inside (as the core's file functions take them); the journal holds them in the file
// system's encoding, made absolute.
#pragma once

#include <string>
#include <string_view>

#include "collect/run/journal.h"
#include "collect/output/keyword_output.h"

namespace vd {

// A keyword's output while it is collected.
struct KeywordTarget {
  KeywordOutput output;    // open on the file itself, or on the partial file
  std::string final_path;  // GBK: the keyword's file
  bool partial = false;    // the lines go to a partial file, renamed into place by finish()
  bool replaces = false;   // the file of an earlier run that ended badly is replaced
  bool opened = false;     // the output opened (it stays known after the output is closed)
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

  // The path the journal names for the keyword's file: absolute, in the file system's encoding. For a
  // new file whose name was taken meanwhile, the next free name (NAME_2.EXT, NAME_3.EXT, ...) is chosen
  // and kept in target.final_path.
  std::string settle_name(KeywordTarget& target) const;
  // After the journal line: the partial file renamed into place (the output closed first). False when
  // that failed: the lines stay in the partial file.
  bool finish(KeywordTarget& target) const;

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
