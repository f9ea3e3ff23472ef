// One file for every keyword of a run with a journal: what a new run and a resumed run make of the file
// there, and a write that does not go out whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>

#include "collect/run/keyword_files.h"
#include "tests/support/temp_dir.h"

namespace vd {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

constexpr std::string_view kHeader = "H\r\n";

TEST(MergedFile, OpensAsANewOrAResumedRunWants) {
  struct Case {
    const char* name;
    std::optional<std::string> there;  // nullopt: no file
    std::int64_t keep;                 // below 0: a new run
    std::string_view start;
    std::string after;
  };
  const Case cases[] = {
      {"a new run empties the file", "H\r\nA\r\n", -1, kHeader, "H\r\n"},
      {"a new run makes it", std::nullopt, -1, kHeader, "H\r\n"},
      {"a resume cuts off a keyword cut short", "H\r\nA\r\nhal", 6, kHeader, "H\r\nA\r\n"},
      {"a resume with nothing to cut", "H\r\nA\r\n", 6, kHeader, "H\r\nA\r\n"},
      {"a resume keeps a file shorter than the journal says", "H\r\nA", 6, kHeader, "H\r\nA"},
      {"a resume before any keyword ended keeps the header", "H\r\nhal", 0, kHeader, "H\r\n"},
      {"a resume writes a header cut short again", "H", 3, kHeader, "H\r\n"},
      {"a resume makes a file that is gone", std::nullopt, 6, kHeader, "H\r\n"},
      {"a resume of a file without header", "A\r\nB", 3, "", "A\r\n"},
      {"a resume with nothing kept", "A\r\n", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("all.csv");
    if (c.there) {
      ASSERT_TRUE(write_file(path, *c.there));
    }
    MergedFile file(path, "all.csv", c.start, c.keep);
    ASSERT_TRUE(file.is_open()) << file.open_error();
    EXPECT_EQ(read_file(path), c.after);
    EXPECT_EQ(file.size(), static_cast<std::int64_t>(c.after.size()));
    // The next keyword's lines follow what is kept.
    EXPECT_TRUE(file.write_lines("B\r\n"));
    EXPECT_EQ(read_file(path), c.after + "B\r\n");
    EXPECT_EQ(file.size(), static_cast<std::int64_t>(c.after.size() + 3));
    EXPECT_FALSE(file.failed());
  }
}

TEST(MergedFile, AFolderThatIsNotThereIsSaid) {
  TempDir dir;
  MergedFile file(dir.file("no/all.csv"), "all.csv", kHeader);
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.open_error().empty());
  EXPECT_TRUE(file.failed());
  EXPECT_FALSE(file.write_lines("A\r\n"));
}

// Exit code 0 when a keyword's lines that the kernel takes only in part (a file size limit) are taken back
// off the file, so that it ends after the keyword before, and the loss is remembered.
int lose_a_keyword(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{15000, 15000};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  MergedFile file(path, "all.txt", kHeader);
  if (!file.is_open()) return 11;
  const std::string lines(10000, 'l');
  if (!file.write_lines(lines) || file.failed()) return 12;
  if (file.write_lines(lines)) return 13;
  if (!file.failed()) return 14;
  if (file.size() != static_cast<std::int64_t>(kHeader.size() + lines.size())) return 15;
  return read_file(path) == std::string(kHeader) + lines ? 0 : 16;
}

TEST(MergedFile, AKeywordThatDoesNotGoOutWholeIsTakenBack) {
  TempDir dir;
  const std::string path = dir.file("limited.txt");
  EXPECT_EXIT(std::_Exit(lose_a_keyword(path)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vd
