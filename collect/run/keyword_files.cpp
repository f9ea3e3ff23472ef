/*
 * Decides where each keyword's output file is written and how it reaches its final name. Without a
 * journal, start opens the first free numbered name directly in the output folder. With a journal,
 * lines go to a hidden partial folder named by a hash of the journal's resolved path. settle_name
 * then renames the file there to its free final name, and finish moves it out, so a killed run
 * leaves no half-written file under a keyword's name. take_up recovers files that a killed run had
 * completed but not moved. MergedFile is the single file for all keywords: on resume it is cut
 * back to a kept size, and a failed write is rolled back.
 */
#include "collect/run/keyword_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "collect/output/output_file_name.h"
#include "system/clock.h"
#include "system/disk_file.h"
#include "text/encoding.h"

namespace vd {

namespace {

bool native_exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link or a pipe still counts as a taken name.
  return ::lstat(path.c_str(), &info) == 0;
}

std::string parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // With no slash, the parent is the current folder ".".
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

std::string name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The journal's path as it stays the same from run to run: resolved when the file exists.
std::string settled_journal_path(std::string_view journal_path) {
  const std::string given(journal_path);
  // realpath resolves relative spellings and links, so the same journal gives the same hash from
  // any working folder. A name that does not exist yet is made absolute without resolving.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
  if (resolved) return resolved.get();
  return absolute_native_path(utf8_to_gbk_extended(given));
}

// ".verodero-partial-" and 16 hex digits of the journal's path (FNV-1a, 64 bits).
std::string partial_folder_name(std::string_view journal_path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : settled_journal_path(journal_path)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(".verodero-partial-") + hex;
}

// Renames without replacing a file that is there already.
bool rename_new(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST rather than overwrite. settle_name relies on that to try
  // the next number.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

void remove_folder_files(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ::unlink((folder + "/" + name).c_str());
  }
}

// NAME_n.EXT for the path NAME.EXT (GBK), the extension being what follows the last "." of the name.
std::string numbered(std::string_view path, int n) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash. For "dir.x/name" and n 2 the result is "dir.x/name_2";
  // for "a/b.htm" it is "a/b_2.htm".
  const bool has_extension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  const std::size_t cut = has_extension ? dot : path.size();
  return std::string(path.substr(0, cut)) + "_" + std::to_string(n) + std::string(path.substr(cut));
}

}  // namespace

std::string absolute_native_path(std::string_view gbk_path) {
  std::string native = native_path(gbk_path);
  if (native.starts_with('/')) return native;
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  // If getcwd fails, the relative path is returned as it is.
  if (!cwd) return native;
  std::string base = cwd.get();
  // For "./out" and cwd "/home/u" the result is "/home/u/out", with no "./" in the middle.
  if (native.starts_with("./")) native.erase(0, 2);
  return base + (base.ends_with('/') ? "" : "/") + native;
}

KeywordFiles::KeywordFiles(std::string output_directory, std::string journal_path)
    : output_directory_(std::move(output_directory)), journal_path_(std::move(journal_path)) {}

std::string KeywordFiles::partial_folder(std::string_view folder, std::string_view journal_path) {
  return std::string(folder) + utf8_to_gbk(partial_folder_name(journal_path)) + "/";
}

void KeywordFiles::take_up(const std::string& resumed_journal_path, const JournalRecord& record) const {
  const std::string folder_name = partial_folder_name(resumed_journal_path);
  for (const JournalEntry* entry : record.entries()) {
    // Only done entries whose file is missing are looked for, in the partial folder beside that
    // file. An existing file is never replaced.
    if (entry->outcome != "done" || entry->file.empty() || native_exists(entry->file)) continue;
    const std::string partial = parent_of(entry->file) + "/" + folder_name + "/" + name_of(entry->file);
    if (native_exists(partial)) rename_new(partial, entry->file);
  }
  // Everything left in the output folder's partial folder then belongs to unfinished keywords, and
  // is removed.
  remove_folder_files(native_path(partial_folder(output_directory_, resumed_journal_path)));
}

KeywordTarget KeywordFiles::start(std::string_view keyword, std::string_view extension,
                                  const JournalEntry* previous) const {
  KeywordTarget target;
  // An unfinished previous file is reused, and replaced, only when it is still there and sits
  // directly in this run's output folder.
  if (previous != nullptr && previous->outcome != "done" && native_exists(previous->file) &&
      parent_of(previous->file) == without_trailing_slash(absolute_native_path(output_directory_))) {
    target.final_path = output_directory_ + utf8_to_gbk_extended(name_of(previous->file));
    target.replaces = true;
  } else {
    // Otherwise a fresh name is built from the keyword, the local time and the extension.
    target.final_path = output_file_path(output_directory_, keyword, local_now(), extension);
  }
  if (journal_path_.empty()) {
    // A taken name (the same keyword in another run in the same second, a link, a pipe) is left alone:
    // the keyword takes the first free numbered name.
    const std::string first = target.final_path;
    target.output = KeywordOutput::create_first_free(
        [&](int number) { return number == 1 ? first : numbered(first, number); });
    target.final_path = target.output.path();
    target.lines_at = target.final_path;
    target.opened = target.output.is_open();
    return target;
  }
  const std::string folder = partial_folder(output_directory_, journal_path_);
  // The trailing slash is cut so the folder itself is made.
  make_one_directory(folder.substr(0, folder.size() - 1));
  target.partial = true;
  target.first_path = target.final_path;
  // NAME.EXT~1, or ~2 when a keyword given twice starts twice within a second: a partial file's name
  // never is a keyword file's name, which a settled file has in the same folder.
  const std::string partial = folder + target.final_path.substr(output_directory_.size()) + "~";
  target.output =
      KeywordOutput::create_first_free([&](int number) { return partial + std::to_string(number); });
  target.lines_at = target.output.path();
  target.opened = target.output.is_open();
  return target;
}

std::string KeywordFiles::settle_name(KeywordTarget& target) const {
  target.output.close();
  // A direct file, or one that never opened, has nothing to move; it counts as settled only if it
  // opened.
  if (!target.partial || !target.opened) {
    target.settled = target.opened;
    return absolute_native_path(target.final_path);
  }
  const std::string from = native_path(target.lines_at);
  if (target.replaces) {
    // Plain rename replaces the earlier unfinished file in a single step.
    target.settled = ::rename(from.c_str(), native_path(target.final_path).c_str()) == 0;
    if (target.settled) target.lines_at = target.final_path;
    return absolute_native_path(target.final_path);
  }
  const std::string folder = partial_folder(output_directory_, journal_path_);
  target.settled = false;
  // Each free name is reserved by renaming the partial file to it inside the partial folder. If
  // another file already holds that waiting name, EEXIST moves on to the next number, so two runs
  // never settle on one name.
  for (int n = 1; n < 100000; ++n) {
    const std::string name = n == 1 ? target.first_path : numbered(target.first_path, n);
    if (native_exists(native_path(name))) continue;
    const std::string waiting = folder + name.substr(output_directory_.size());
    // When the file already waits under this name from an earlier call, nothing is renamed.
    if (waiting == target.lines_at || rename_new(from, native_path(waiting))) {
      target.final_path = name;
      target.lines_at = waiting;
      target.settled = true;
      break;
    }
    // Any error other than a taken name stops the search, with the file left unsettled.
    if (errno != EEXIST) break;
  }
  return absolute_native_path(target.final_path);
}

bool KeywordFiles::finish(KeywordTarget& target) const {
  target.output.close();
  // A file that was never partial, or never opened, is already where it belongs.
  if (!target.partial || !target.opened) return true;
  if (!target.settled) return false;
  if (target.lines_at == target.final_path) return true;
  // NOREPLACE leaves a file that appeared at the final name since settle_name untouched, and the
  // call returns false.
  if (!rename_new(native_path(target.lines_at), native_path(target.final_path))) return false;
  target.lines_at = target.final_path;
  return true;
}

bool KeywordFiles::name_taken(const KeywordTarget& target) const {
  // True only while the file still waits in the partial folder and something now holds its final
  // name.
  return target.lines_at != target.final_path && native_exists(native_path(target.final_path));
}

void KeywordFiles::tidy() const {
  if (journal_path_.empty()) return;
  const std::string folder = partial_folder(output_directory_, journal_path_);
  ::rmdir(native_path(folder.substr(0, folder.size() - 1)).c_str());
}

MergedFile::MergedFile(const std::string& native_path, std::string name, std::string_view start,
                       std::int64_t keep)
    : name_(std::move(name)) {
  // A negative keep starts the file afresh; otherwise it is opened without truncating and cut back
  // below.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | (keep < 0 ? O_TRUNC : 0);
  do {
    fd_ = ::open(native_path.c_str(), flags, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    regular_ = true;
    size_ = info.st_size;
  }
  if (keep >= 0 && regular_) {
    std::int64_t kept = std::min<std::int64_t>(keep, size_);
    // A header cut short by the kill is written again whole.
    if (kept < static_cast<std::int64_t>(start.size())) kept = 0;
    if (kept < size_ && ::ftruncate(fd_, kept) != 0) {
      error_ = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
      return;
    }
    size_ = kept;
    // A kept length of at least the header means the header is already there.
    if (kept > 0) return;
  } else if (keep >= 0 && !regular_) {
    return;  // a pipe or a device goes on as it is
  }
  if (!start.empty() && !write_all(start)) {
    error_ = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

MergedFile::~MergedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool MergedFile::write_all(std::string_view text) {
  const std::int64_t before = size_;
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Whatever went out of the text is taken back: the file ends after a whole keyword.
      if (regular_ && ::ftruncate(fd_, before) == 0) size_ = before;
      return false;
    }
    size_ += n;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool MergedFile::write_lines(std::string_view text) {
  if (fd_ < 0) return false;
  if (write_all(text)) return true;
  // lost_ records that some keyword's lines did not reach the file; later calls can still write.
  lost_ = true;
  return false;
}

}  // namespace vd
