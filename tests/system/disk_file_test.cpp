#include "system/disk_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using test::read_file;
using test::TempDir;
using test::write_file;

bool native_exists(const std::string& native) {
  struct stat info {};
  return ::lstat(native.c_str(), &info) == 0;
}

class DiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  TempDir dir;
};

// What each mode does with a missing file and with one holding "0123456789", and where it writes "ab".
TEST_F(DiskFileTest, ModesOpenCreateEmptyOrKeepAndStartAtZero) {
  struct Case {
    int mode;
    bool opens_missing;
    bool writes;
    const char* after_write_on_present;
  };
  const Case cases[] = {
      {1, false, false, "0123456789"}, {2, false, true, "ab23456789"}, {3, false, true, "ab23456789"},
      {4, true, true, "ab"},           {5, true, true, "ab23456789"},  {6, true, true, "ab23456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string missing = dir.file("missing" + std::to_string(c.mode));
    const FileHandle none = open_disk_file(missing, c.mode);
    EXPECT_EQ(none != 0, c.opens_missing);
    EXPECT_EQ(native_exists(missing), c.opens_missing);
    if (c.opens_missing) {
      EXPECT_EQ(read_file(missing), "");
      close_disk_file(none);
    }

    const std::string present = dir.file("present" + std::to_string(c.mode));
    ASSERT_TRUE(write_file(present, "0123456789"));
    const FileHandle file = open_disk_file(present, c.mode);
    ASSERT_NE(file, 0);
    EXPECT_EQ(read_file(present), c.mode == 4 ? "" : "0123456789");
    EXPECT_EQ(write_file_text(file, "ab"), c.writes);
    close_disk_file(file);
    EXPECT_EQ(read_file(present), c.after_write_on_present);
  }
}

TEST_F(DiskFileTest, RewriteEmptiesAndTextIsWrittenAsItStands) {
  const std::string path = dir.file("out.txt");
  ASSERT_TRUE(write_file(path, std::string(100, 'x')));
  const FileHandle file = open_disk_file(path, 4);
  ASSERT_NE(file, 0);
  EXPECT_EQ(read_file(path), "");
  EXPECT_TRUE(write_file_text(file, "ab"));
  EXPECT_TRUE(write_file_text(file, "c"));
  EXPECT_TRUE(write_file_text(file, {"\r\n", std::string_view("\0\n", 2), "", "\xC4\xEA"}));
  EXPECT_TRUE(write_file_text(file, ""));
  close_disk_file(file);
  EXPECT_EQ(read_file(path), std::string("abc\r\n\0\n\xC4\xEA", 9));
}

TEST_F(DiskFileTest, RefusalsGiveNoHandle) {
  ASSERT_TRUE(write_file(dir.file("f"), "x"));
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0777), 0);
  struct Case {
    std::string path;
    int mode;
    int share;
  };
  const Case cases[] = {
      {"", 4, 1},
      {dir.file("f"), 0, 1},
      {dir.file("f"), 7, 1},
      {dir.file("f"), 3, 0},
      {dir.file("f"), 3, 5},
      {dir.file("no/such/folder.txt"), 4, 1},
      {dir.file("folder"), 1, 1},
      {dir.file("folder"), 4, 1},
      {dir.file("f") + std::string("\0.txt", 5), 4, 1},  // a name no file can have, not a shorter one
      {dir.file("f/inside"), 6, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_disk_file(c.path, c.mode, c.share), 0)
        << testing::PrintToString(c.path) << " " << c.mode << " " << c.share;
  }
  EXPECT_EQ(read_file(dir.file("f")), "x");
  EXPECT_FALSE(native_exists(dir.file("f.txt")));
}

TEST_F(DiskFileTest, GbkNamesAreUtf8OnDisk) {
  const std::string name = "外星人_2013年5月14日9时5分7秒.htm"_gbk;
  const FileHandle file = open_disk_file(dir.path() + "/" + name, 4);
  ASSERT_NE(file, 0);
  EXPECT_TRUE(write_file_text(file, "\xCD\xE2"));  // contents stay GBK
  close_disk_file(file);
  EXPECT_EQ(read_file(dir.file("外星人_2013年5月14日9时5分7秒.htm")), "\xCD\xE2");
  EXPECT_EQ(native_path("a/" + "外星人"_gbk), "a/外星人");
}

TEST_F(DiskFileTest, HandlesThatAreNotOpenDoNothing) {
  const std::string first_path = dir.file("first");
  const std::string second_path = dir.file("second");
  const FileHandle first = open_disk_file(first_path, 4);
  ASSERT_NE(first, 0);
  close_disk_file(first);
  const FileHandle second = open_disk_file(second_path, 4);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);

  for (FileHandle stale : {0, -1, first, second + 1000}) {
    EXPECT_FALSE(write_file_text(stale, "stray")) << stale;
    EXPECT_FALSE(write_file_text(stale, {"a", "b"})) << stale;
    close_disk_file(stale);
  }
  EXPECT_TRUE(write_file_text(second, "kept"));
  close_disk_file(second);
  close_disk_file(second);
  EXPECT_EQ(read_file(first_path), "");
  EXPECT_EQ(read_file(second_path), "kept");
}

TEST(WriteFileText, ReportsAFailedWrite) {
  const FileHandle full = open_disk_file("/dev/full", 2);
  ASSERT_NE(full, 0);
  EXPECT_FALSE(write_file_text(full, "no room"));
  EXPECT_FALSE(write_file_text(full, {"", "x"}));
  EXPECT_TRUE(write_file_text(full, ""));
  close_disk_file(full);
}

// Exit code 0 when a write that stops half-way (at a file size limit of 8 bytes) puts the position back
// and leaves no partial tail, so that the next write continues where the last good one ended.
int write_past_a_size_limit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{8, 8};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  const FileHandle file = open_disk_file(path, 4);
  if (file == 0) return 11;
  if (!write_file_text(file, "1234")) return 12;
  if (write_file_text(file, "abcdefgh")) return 13;  // 4 bytes fit, then the limit
  if (write_file_text(file, {"xy", "zzzzzzz"})) return 14;
  if (!write_file_text(file, "XY")) return 15;
  close_disk_file(file);
  return read_file(path) == "1234XY" ? 0 : 16;
}

// In a child process, because of the limit.
TEST_F(DiskFileTest, AFailedWritePutsThePositionBack) {
  const std::string path = dir.file("limited");
  EXPECT_EXIT(std::_Exit(write_past_a_size_limit(path)), ::testing::ExitedWithCode(0), "");
}

// Exit code 0 when lines of 10 KB with their CR LF, each in one call, reach a file limited to 15,000
// bytes whole or not at all: the second line, which the kernel takes only in part, leaves nothing behind,
// and a short line after it still fits.
int write_long_lines_past_a_size_limit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{15000, 15000};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  const FileHandle file = create_new_disk_file(path).value();
  if (file == 0) return 11;
  const std::string line(10000, 'l');
  if (!write_file_text(file, {line, "\r\n"})) return 12;
  if (write_file_text(file, {line, "\r\n"})) return 13;  // 4,998 bytes would fit
  if (!write_file_text(file, {"x", "\r\n"})) return 14;
  close_disk_file(file);
  return read_file(path) == line + "\r\nx\r\n" ? 0 : 15;
}

TEST_F(DiskFileTest, ALongLineReachesTheFileWholeOrNotAtAll) {
  const std::string path = dir.file("lines");
  EXPECT_EXIT(std::_Exit(write_long_lines_past_a_size_limit(path)), ::testing::ExitedWithCode(0), "");
}

// Whatever already has the name is refused and left as it was; only a free name is created, and a pipe
// never makes the call wait.
TEST_F(DiskFileTest, CreateNewTakesOnlyAFreeName) {
  const test::PlantedFile outside(dir.file("outside.txt"), "keep");
  const test::PlantedFile present(dir.file("present"), "old");
  ASSERT_TRUE(outside.planted() && present.planted());
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0777), 0);
  ASSERT_TRUE(test::plant_symlink(outside.path(), dir.file("link")));
  ASSERT_TRUE(test::plant_symlink(dir.file("not-yet"), dir.file("dangling")));
  ASSERT_TRUE(test::plant_fifo(dir.file("pipe")));
  struct Case {
    const char* name;
    std::string path;
    bool created;
    bool name_taken;
  };
  const Case cases[] = {
      {"a free name", dir.file("new"), true, false},
      {"a file", present.path(), false, true},
      {"a folder", dir.file("folder"), false, true},
      {"a link to a file outside", dir.file("link"), false, true},
      {"a link to nothing yet", dir.file("dangling"), false, true},
      {"a pipe", dir.file("pipe"), false, true},
      {"a missing folder", dir.file("missing/new"), false, false},
      {"a name no file can have", dir.file("zero") + std::string("\0x", 2), false, false},
      {"no name", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<FileHandle> made = create_new_disk_file(c.path);
    EXPECT_EQ(made.ok(), c.created);
    EXPECT_EQ(*made != 0, c.created);
    EXPECT_EQ(made.code() == ErrorCode::name_taken, c.name_taken);
    if (made.ok()) {
      EXPECT_TRUE(write_file_text(*made, "fresh"));
      close_disk_file(*made);
      EXPECT_EQ(read_file(c.path), "fresh");
    }
  }
  EXPECT_TRUE(outside.untouched());
  EXPECT_TRUE(present.untouched());
  EXPECT_FALSE(native_exists(dir.file("not-yet")));
  struct stat info {};
  ASSERT_EQ(::lstat(dir.file("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(DiskFileTest, NoModeWaitsForAPipe) {
  ASSERT_TRUE(test::plant_fifo(dir.file("pipe")));
  for (int mode = 1; mode <= 6; ++mode) EXPECT_EQ(open_disk_file(dir.file("pipe"), mode), 0) << mode;
}

TEST_F(DiskFileTest, ReadRegularFileReadsOnlyARegularFileWhole) {
  const test::PlantedFile outside(dir.file("outside.txt"), "secret");
  ASSERT_TRUE(write_file(dir.file("plain"), std::string("a\0b", 3)));
  ASSERT_TRUE(test::plant_symlink(outside.path(), dir.file("link")));
  ASSERT_TRUE(test::plant_fifo(dir.file("pipe")));
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0777), 0);
  struct Case {
    const char* name;
    std::string path;
    std::size_t max_bytes;
    ErrorCode code;
    std::string expected;
  };
  const Case cases[] = {
      {"a regular file", dir.file("plain"), 3, ErrorCode::none, std::string("a\0b", 3)},
      {"more than the cap", dir.file("plain"), 2, ErrorCode::too_large, ""},
      {"a link is not followed", dir.file("link"), 100, ErrorCode::not_regular, ""},
      {"a pipe is not waited for", dir.file("pipe"), 100, ErrorCode::not_regular, ""},
      {"a folder", dir.file("folder"), 100, ErrorCode::not_regular, ""},
      {"a device", "/dev/zero", 100, ErrorCode::not_regular, ""},
      {"missing", dir.file("missing"), 100, ErrorCode::not_found, ""},
      {"no name", "", 100, ErrorCode::refused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> read = read_regular_file(c.path, c.max_bytes);
    EXPECT_EQ(read.code(), c.code);
    EXPECT_EQ(read.ok(), read.message().empty());
    EXPECT_EQ(*read, c.expected);
  }
}

TEST_F(DiskFileTest, ShareValuesLockAgainstOtherLockingOpeners) {
  constexpr FileShare all = FileShare::others_read_write;
  constexpr FileShare write = FileShare::others_write;
  constexpr FileShare read = FileShare::others_read;
  constexpr FileShare none = FileShare::nothing;
  struct Case {
    FileShare first_share;
    FileShare second_share;
    bool second_opens;
  };
  const Case cases[] = {
      // others_read_write takes no lock and heeds none (the first three)
      {all, all, true},    {all, none, true},   {none, all, true},
      {none, none, false}, {none, read, false}, {write, write, false},
      {read, none, false}, {read, read, true},  {read, write, false},
  };
  const std::string path = dir.file("shared");
  ASSERT_TRUE(write_file(path, "s"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.first_share)) + " then " +
                 std::to_string(static_cast<int>(c.second_share)));
    const Result<FileHandle> first = open_disk_file(path, FileAccess::read_write, c.first_share);
    ASSERT_TRUE(first.ok());
    const Result<FileHandle> second = open_disk_file(path, FileAccess::read_write, c.second_share);
    EXPECT_EQ(second.ok(), c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(second.code(), ErrorCode::refused);
    }
    close_disk_file(*second);
    close_disk_file(*first);
    const Result<FileHandle> again =
        open_disk_file(path, FileAccess::read_write, none);  // every lock is gone
    EXPECT_TRUE(again.ok());
    close_disk_file(*again);
  }
}

TEST_F(DiskFileTest, ALockedRewriteLeavesTheContents) {
  const std::string path = dir.file("locked");
  ASSERT_TRUE(write_file(path, "keep"));
  const Result<FileHandle> holder = open_disk_file(path, FileAccess::read_write, FileShare::nothing);
  ASSERT_TRUE(holder.ok());
  EXPECT_EQ(open_disk_file(path, FileAccess::rewrite, FileShare::nothing).value(), 0);
  EXPECT_EQ(read_file(path), "keep");
  close_disk_file(*holder);
}

// The system's numbers reach the same opening as the names: mode N is the N-th access, share N the N-th
// share; why an open failed is told by its code.
TEST_F(DiskFileTest, NumbersAreTheAccessesInOrderAndRefusalsSayWhy) {
  const FileAccess accesses[] = {
      FileAccess::read,    FileAccess::write,           FileAccess::read_write,
      FileAccess::rewrite, FileAccess::write_or_create, FileAccess::read_write_or_create};
  for (int mode = 1; mode <= 6; ++mode) {
    SCOPED_TRACE(mode);
    const std::string by_number = dir.file("n" + std::to_string(mode));
    const std::string by_name = dir.file("e" + std::to_string(mode));
    ASSERT_TRUE(write_file(by_number, "0123") && write_file(by_name, "0123"));
    const FileHandle numbered = open_disk_file(by_number, mode);
    const Result<FileHandle> named = open_disk_file(by_name, accesses[mode - 1]);
    ASSERT_TRUE(numbered != 0 && named.ok());
    EXPECT_EQ(write_file_text(numbered, "ab"), write_file_text(*named, "ab"));
    close_disk_file(numbered);
    close_disk_file(*named);
    EXPECT_EQ(read_file(by_number), read_file(by_name));
  }

  ASSERT_TRUE(write_file(dir.file("held"), "h"));
  const Result<FileHandle> holder = open_disk_file(dir.file("held"), FileAccess::read, FileShare::nothing);
  ASSERT_TRUE(holder.ok());
  EXPECT_EQ(open_disk_file(dir.file("held"), 1, 4), 0);  // share 4 is nothing
  EXPECT_NE(open_disk_file(dir.file("held"), 1, 1), 0);  // share 1 takes no lock
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0777), 0);
  struct Case {
    const char* name;
    std::string path;
    FileAccess access;
    FileShare share;
    ErrorCode code;
  };
  const Case cases[] = {
      {"missing", dir.file("missing"), FileAccess::read, FileShare::others_read_write, ErrorCode::not_found},
      {"missing folder", dir.file("no/f"), FileAccess::rewrite, FileShare::others_read_write,
       ErrorCode::not_found},
      {"a folder read", dir.file("folder"), FileAccess::read, FileShare::others_read_write,
       ErrorCode::not_regular},
      {"a folder written", dir.file("folder"), FileAccess::rewrite, FileShare::others_read_write,
       ErrorCode::not_regular},
      {"locked", dir.file("held"), FileAccess::read, FileShare::others_read, ErrorCode::refused},
      {"no name", "", FileAccess::read, FileShare::others_read_write, ErrorCode::refused},
  };
  for (const Case& c : cases) {
    const Result<FileHandle> opened = open_disk_file(c.path, c.access, c.share);
    EXPECT_EQ(opened.code(), c.code) << c.name;
    EXPECT_EQ(*opened, 0) << c.name;
    EXPECT_FALSE(opened.message().empty()) << c.name;
  }
  close_disk_file(*holder);
}

TEST_F(DiskFileTest, PathExistsMatchesStarAndQuestionMarkInTheLastLevel) {
  for (const char* name : {"a.txt", "b.log", "[x].txt", "外星人.htm", ".hidden"}) {
    ASSERT_TRUE(write_file(dir.file(name), ""));
  }
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(dir.file("empty").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(dir.file("star*").c_str(), 0777), 0);
  ASSERT_TRUE(write_file(dir.file("star*/inner"), ""));

  const std::string d = dir.path() + "/";
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {d + "a.txt", true},
      {d + "c.txt", false},
      {d + "*.txt", true},
      {d + "*.doc", false},
      {d + "?.log", true},
      {d + "??.log", false},
      {d + "a.tx?", true},
      {d + "a.txt?", false},
      {d + "*", true},
      {d + "*a*t*", true},
      {d + "[x].txt", true},
      {d + "[a].txt", false},  // brackets are not a character class
      {d + "[?].txt", true},
      {d + "外?人.htm"_gbk, true},  // "?" stands for one whole character
      {d + "外??.htm"_gbk, true},
      {d + "外?.htm"_gbk, false},
      {d + "*人.htm"_gbk, true},
      {d + ".h*", true},
      {d + "sub", true},
      {d + "s?b", true},
      {d + "sub/", false},
      {dir.path() + "/", false},
      {d + "empty/*", false},
      {d + "missing/*.txt", false},
      {d + "*/a.txt", false},  // wildcards only in the last level
      {d + "star*/inner", true},
      {"", false},
      {"/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(path_exists(c.path), c.exists) << c.path;
}

TEST_F(DiskFileTest, MakeOneDirectoryCreatesExactlyOneLevel) {
  struct Case {
    std::string path;
    bool made;
  };
  const Case cases[] = {
      {dir.file("new"), true},
      {dir.file("new"), false},  // exists now
      {dir.file("new/inner"), true},
      {dir.file("parent/child"), false},
      {dir.path() + "/" + "采集"_gbk, true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(make_one_directory(c.path), c.made) << c.path;
  EXPECT_FALSE(native_exists(dir.file("parent")));
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("采集").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
  const std::string folder = program_directory();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(path_exists(folder + path_separator() + "system_tests"));
}

}  // namespace
}  // namespace vd
