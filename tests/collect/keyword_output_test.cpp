#include "collect/output/keyword_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"

namespace vd {
namespace {

using test::PlantedFile;
using test::read_file;
using test::TempDir;

class KeywordOutputTest : public testing::Test {
 protected:
  // kw.htm, kw_2.htm, kw_3.htm, ...
  std::string name(int number) const {
    return dir.file(number == 1 ? "kw.htm" : "kw_" + std::to_string(number) + ".htm");
  }
  KeywordOutput first_free() {
    return KeywordOutput::create_first_free([this](int number) { return name(number); });
  }
  TempDir dir;
};

// Whatever stands at a name (another run's file, a folder, a link to a file outside, a pipe) is passed
// over and left as it was; the keyword writes into the first free name.
TEST_F(KeywordOutputTest, TakesTheFirstFreeNameAndLeavesTheOthersAlone) {
  const PlantedFile outside(dir.file("outside.txt"), "not yours");
  const PlantedFile other_run(name(1), "a line of another run\r\n");
  ASSERT_EQ(::mkdir(name(2).c_str(), 0777), 0);
  ASSERT_TRUE(test::plant_symlink(outside.path(), name(3)));
  ASSERT_TRUE(test::plant_fifo(name(4)));

  KeywordOutput output = first_free();
  ASSERT_TRUE(output.is_open());
  EXPECT_EQ(output.path(), name(5));
  EXPECT_TRUE(output.write_line("mine"));
  output.close();
  EXPECT_FALSE(output.failed());
  EXPECT_EQ(read_file(name(5)), "mine\r\n");
  EXPECT_TRUE(other_run.untouched());
  EXPECT_TRUE(outside.untouched());
}

// Two outputs of the same name at once (the same keyword in two runs, or "a/b" and "a_b"): each gets a
// file of its own, and neither empties the other's lines.
TEST_F(KeywordOutputTest, TwoOutputsOfOneNameNeverShareAFile) {
  KeywordOutput first = first_free();
  ASSERT_TRUE(first.write_line("first 1"));
  KeywordOutput second = first_free();
  ASSERT_TRUE(second.write_line("second 1"));
  ASSERT_TRUE(first.write_line("first 2"));
  first.close();
  second.close();
  EXPECT_EQ(first.path(), name(1));
  EXPECT_EQ(second.path(), name(2));
  EXPECT_EQ(read_file(name(1)), "first 1\r\nfirst 2\r\n");
  EXPECT_EQ(read_file(name(2)), "second 1\r\n");
}

// A refusal other than a taken name ends the search at once: no numbered names are tried.
TEST_F(KeywordOutputTest, AMissingFolderIsNotSearchedForFreeNames) {
  int tries = 0;
  KeywordOutput output = KeywordOutput::create_first_free([&](int number) {
    ++tries;
    return dir.file("missing/kw_" + std::to_string(number) + ".htm");
  });
  EXPECT_FALSE(output.is_open());
  EXPECT_TRUE(output.failed());
  EXPECT_EQ(output.path(), dir.file("missing/kw_1.htm"));
  EXPECT_EQ(tries, 1);
}

TEST_F(KeywordOutputTest, GivesUpAfterTheLastName) {
  int tries = 0;
  const PlantedFile taken(dir.file("taken"), "x");
  KeywordOutput output = KeywordOutput::create_first_free([&](int) {
    ++tries;
    return taken.path();
  });
  EXPECT_FALSE(output.is_open());
  EXPECT_EQ(tries, KeywordOutput::kMaxNames);
  EXPECT_TRUE(taken.untouched());
}

// Exit code 0 when a line that the kernel takes only in part (a file size limit) leaves no torn piece
// and is remembered as lost, while the lines before it stay whole.
int lose_a_long_line(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{15000, 15000};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  KeywordOutput output(path);
  if (!output.is_open()) return 11;
  const std::string line(10000, 'l');
  if (!output.write_line(line) || output.failed()) return 12;
  if (output.write_line(line)) return 13;
  if (!output.failed()) return 14;
  output.close();
  return read_file(path) == line + "\r\n" ? 0 : 15;
}

TEST_F(KeywordOutputTest, ALostLineLeavesNoTornPieceAndIsRemembered) {
  const std::string path = dir.file("limited.htm");
  EXPECT_EXIT(std::_Exit(lose_a_long_line(path)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vd
