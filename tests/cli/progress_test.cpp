// The command line's progress: the status line on a terminal, the line per keyword elsewhere, and the
// widths they are measured by.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/terminal_line.h"
#include "system/reactor.h"
#include "tests/cli/cli_process.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/temp_dir.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;
using namespace std::chrono_literals;

// The table shows that wide CJK, fullwidth and emoji characters take two columns, a combining
// accent takes none, a tab adds nothing ("a\tb" is 2), and a stray invalid byte counts as one.
TEST(TerminalLine, WidthsCountWideCharactersTwice) {
  const std::pair<const char*, std::size_t> widths[] = {
      {"", 0}, {"abc", 3}, {"外星人", 6}, {"ｆｕｌｌ", 8}, {"e\u0301", 1}, {"a\tb", 2}, {"\xFF", 1}, {"😀", 2},
  };
  for (const auto& [text, width] : widths) EXPECT_EQ(display_width(text), width) << text;

  const struct {
    const char* text;
    std::size_t columns;
    const char* cut;
  } cuts[] = {
      {"abc", 3, "abc"},    {"abcd", 3, "ab…"},   {"外星人abc", 5, "外星…"},
      {"外星人", 4, "外…"}, {"外星人", 3, "外…"}, {"外星人", 1, "…"},
      {"abc", 0, ""},
  };
  // Text that is too wide is cut and ends with "…" (one column). "外星人" at 3 columns becomes "外…"
  // (2+1), at 1 column only "…" fits, and at 0 columns the result is empty.
  for (const auto& c : cuts) {
    EXPECT_EQ(cut_to_width(c.text, c.columns), c.cut) << c.text << " " << c.columns;
    // Whatever the case, the cut text never exceeds the columns asked for.
    EXPECT_LE(display_width(cut_to_width(c.text, c.columns)), c.columns);
  }
}

// index is zero-based and shows as "3/20". left=190s is drawn as "3:10" and elapsed=42s as "0:42".
RunFigures figures(std::string keyword) {
  RunFigures f;
  f.total = 20;
  f.ended = 2;
  f.failed = 1;
  f.index = 2;
  f.keyword = std::move(keyword);
  f.page = 2;
  f.lines = 45;
  f.elapsed = 42s;
  f.left = 190s;
  return f;
}

// status_line keeps its output at most columns-1 wide, so it never writes into the terminal's last
// column.
TEST(StatusLine, HoldsTheFiguresAndNeverTheLastColumn) {
  EXPECT_EQ(status_line(figures("外星人"), 80),
            "keyword 3/20 外星人  page 2  45 lines  1 failed  0:42  3:10 left");
  RunFigures later = figures("k");
  // 3725 s is shown with hours as "1:02:05". Without a remaining-time estimate the "left" figure
  // disappears, and stopping adds "stopping" in its place.
  later.elapsed = 3725s;
  later.left.reset();
  later.stopping = true;
  EXPECT_EQ(status_line(later, 80), "keyword 3/20 k  page 2  45 lines  1 failed  1:02:05  stopping");

  // A long keyword is shortened and the figures stay whole; on a very narrow terminal the line is cut.
  const std::string long_keyword = std::string(40, 'x') + std::string("外星人外星人外星人外星人外星人");
  // At 80 columns the long keyword is shortened to exactly 79 columns, and the figures after it
  // stay whole.
  const std::string line = status_line(figures(long_keyword), 80);
  EXPECT_EQ(display_width(line), 79u) << line;
  EXPECT_TRUE(line.ends_with("…  page 2  45 lines  1 failed  0:42  3:10 left")) << line;
  // At 1 column the limit is 0. Every width in the list is at least 1, so columns - 1 on the next
  // line cannot wrap around.
  for (const std::size_t columns : {1u, 10u, 40u, 59u, 60u, 61u, 80u, 200u}) {
    EXPECT_LE(display_width(status_line(figures(long_keyword), columns)), columns > 0 ? columns - 1 : 0)
        << columns;
    EXPECT_LE(display_width(status_line(figures("外星人"), columns)), columns - 1) << columns;
  }
  // A keyword cannot move the cursor or colour the terminal.
  EXPECT_EQ(status_line(figures("a\x1b[2Jb\rc"), 80).find_first_of("\x1b\r"), std::string::npos);
}

// An end line reads "[index+1/total] keyword: N lines, tail". "line" is singular for 1. The tail
// is done, stopped or the trouble, and unwritable output outranks the trouble. A skipped keyword
// shows no count.
TEST(StatusLine, TheLineOfAKeywordThatEnded) {
  KeywordProgress p;
  p.stage = KeywordProgress::Stage::ended;
  p.index = 2;
  p.total = 20;
  p.lines = 45;
  struct Case {
    void (*set)(KeywordProgress&);
    const char* line;
  } const cases[] = {
      {[](KeywordProgress&) {}, "[3/20] 外星人: 45 lines, done"},
      {[](KeywordProgress& k) { k.lines = 1; }, "[3/20] 外星人: 1 line, done"},
      {[](KeywordProgress& k) { k.stopped = true; }, "[3/20] 外星人: 45 lines, stopped"},
      {[](KeywordProgress& k) { k.trouble = PageOutcome::verification; },
       "[3/20] 外星人: 45 lines, verification page"},
      {[](KeywordProgress& k) { k.trouble = PageOutcome::timed_out; }, "[3/20] 外星人: 45 lines, timed out"},
      {[](KeywordProgress& k) {
         k.trouble = PageOutcome::failed;
         k.unwritable = true;
       },
       "[3/20] 外星人: 45 lines, NOT ALL WRITTEN"},
      {[](KeywordProgress& k) { k.stage = KeywordProgress::Stage::skipped; },
       "[3/20] 外星人: done before, skipped"},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy of the shared base progress.
    KeywordProgress progress = p;
    c.set(progress);
    EXPECT_EQ(keyword_end_line(progress, "外星人"), c.line);
  }
}

// What CliControls writes for a short run of two keywords in each mode.
TEST(CliProgress, EachModeWritesWhatItShould) {
  // The first keyword is passed as GBK bytes, yet the expected output shows it in UTF-8.
  const std::string one = "外星人"_gbk, two = "2012";
  const auto run = [&](ProgressMode mode) {
    std::FILE* stream = std::tmpfile();
    {
      // The controls go out of scope before the stream is rewound, so anything written while they
      // are destroyed ends up in the captured text.
      CliControls controls(CliSettings{}, mode, stream);
      const auto tell = [&](KeywordProgress::Stage stage, std::size_t index, std::int32_t page,
                            std::int32_t lines) {
        KeywordProgress p;
        p.stage = stage;
        p.index = index;
        p.total = 2;
        p.keyword = index == 0 ? one : two;
        p.page = page;
        p.lines = lines;
        // run_lines accumulates over the run: the second keyword reports its own lines plus the 3
        // before it.
        p.run_lines = lines + (index == 1 ? 3 : 0);
        controls.keyword_progress(p);
      };
      controls.set_status(1, "搜索中......"_gbk);
      tell(KeywordProgress::Stage::started, 0, 0, 0);
      tell(KeywordProgress::Stage::page, 0, 1, 3);
      tell(KeywordProgress::Stage::ended, 0, 1, 3);
      tell(KeywordProgress::Stage::skipped, 1, 0, 0);
      controls.end_line();
    }
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    std::fclose(stream);
    return text;
  };
  // Quiet mode writes nothing, verbose mode writes only the status text, and lines mode writes one
  // line per ended or skipped keyword.
  EXPECT_EQ(run(ProgressMode::quiet), "");
  EXPECT_EQ(run(ProgressMode::verbose), "搜索中......\n");
  EXPECT_EQ(run(ProgressMode::lines), "[1/2] 外星人: 3 lines, done\n[2/2] 2012: done before, skipped\n");
  const std::string drawn = run(ProgressMode::terminal);
  // In terminal mode every drawing begins with "\r" and ends with an erase-to-end-of-line
  // sequence. The first drawing has no remaining-time figure yet.
  EXPECT_TRUE(drawn.starts_with("\rkeyword 1/2 外星人  page 0  0 lines  0 failed  0:00\x1b[K")) << drawn;
  EXPECT_NE(drawn.find("\rkeyword 1/2 外星人  page 1  3 lines  0 failed  0:00  0:00 left\x1b[K"),
            std::string::npos)
      << drawn;
  // end_line leaves an empty, erased line, and no newline is ever written in this mode.
  EXPECT_TRUE(drawn.ends_with("\r\x1b[K")) << "the line is cleared for the report: " << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
}

// A UTF-8 run tells its keywords in UTF-8: they are shown exactly, characters GBK lacks included; a GBK
// run's are converted.
TEST(CliProgress, KeywordsShowInTheRunsText) {
  const struct {
    std::string keyword;
    TextEncoding text;
    std::string line;
  } cases[] = {
      {"서울 😀", TextEncoding::utf8, "[1/1] 서울 😀: 0 lines, done\n"},
      {"外星人", TextEncoding::utf8, "[1/1] 外星人: 0 lines, done\n"},
      {"外星人"_gbk, TextEncoding::gbk, "[1/1] 外星人: 0 lines, done\n"},
  };
  for (const auto& c : cases) {
    std::FILE* stream = std::tmpfile();
    {
      CliControls controls(CliSettings{}, ProgressMode::lines, stream);
      KeywordProgress p;
      p.stage = KeywordProgress::Stage::ended;
      p.total = 1;
      p.keyword = c.keyword;
      // text tells the controls how the keyword bytes are encoded. A UTF-8 keyword is written
      // unchanged, while a GBK one is converted.
      p.text = c.text;
      controls.keyword_progress(p);
    }
    std::rewind(stream);
    std::string text;
    for (int ch; (ch = std::fgetc(stream)) != EOF;) text += static_cast<char>(ch);
    std::fclose(stream);
    EXPECT_EQ(text, c.line) << c.line;
  }
}

// The whole program on an 80-column terminal: every drawing of the status line fits in it, and nothing
// else than the status line and the report reach it.
TEST(CliProgress, TheStatusLineFitsAnEightyColumnTerminal) {
  test::FixtureEngine engine(test::FixtureOptions{.pages = 2, .entries = 2});
  test::TempDir dir;
  std::vector<std::string> args = {
      test::cli_program(), "--profiles", "classic", "-d", dir.path(), "-w", "0", "-e", "360"};
  for (const std::string& entry : engine.connect_to_all()) args.insert(args.end(), {"--connect-to", entry});
  const std::string long_keyword = "一个很长很长很长很长很长很长很长很长很长很长很长很长很长很长的关键词";
  args.insert(args.end(), {long_keyword, "外星人", "2012"});

  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  int terminal = -1;
  // forkpty gives the program an 80x24 pseudo-terminal, so it detects a terminal and draws the
  // status line. In the child pid is 0; it runs the program and exits with 127 if execv fails.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reading stops once the child's side of the terminal closes and read returns 0 or an error.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;

  // The report begins at this text, so everything before it counts as progress output.
  const std::size_t report = shown.find("已采集完成！");
  ASSERT_NE(report, std::string::npos) << shown;
  const std::string progress = shown.substr(0, report);
  std::size_t drawings = 0;
  // Each drawing is the text between one "\r" and the next, with its erase sequence removed. Empty
  // pieces are clears and are not counted.
  for (std::size_t start = 0; (start = progress.find('\r', start)) != std::string::npos; ++start) {
    std::string drawing = progress.substr(start + 1, progress.find('\r', start + 1) - start - 1);
    if (drawing.ends_with("\x1b[K")) drawing.resize(drawing.size() - 3);
    if (drawing.empty()) continue;
    ++drawings;
    EXPECT_LE(display_width(drawing), 79u) << drawing;
    EXPECT_TRUE(drawing.starts_with("keyword ")) << drawing;
  }
  EXPECT_GE(drawings, 6u) << progress;
  // The third keyword's own drawing must reach its second page.
  EXPECT_NE(progress.find("keyword 3/3 2012  page 2"), std::string::npos) << progress;
  EXPECT_EQ(progress.find('\n'), std::string::npos) << "no line but the status line: " << progress;
}

// The run's loop ticks the status line's clock every period, and the first Ctrl-C becomes one stop, asked
// from the loop rather than from the signal handler; the watch's timer goes with it.
TEST(CliInterrupts, TicksFromTheLoopAndTurnsTheFirstInterruptIntoOneStop) {
  PollReactor reactor;
  // Turns the reactor in 10 ms steps until the given time has passed, so timers and the interrupt
  // are serviced.
  const auto turn_for = [&](std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) reactor.turn(10ms);
  };
  int stops = 0;
  int ticks = 0;
  // The handler is installed before the CliInterrupts object exists, and the test restores SIGINT
  // to its default afterwards.
  CliInterrupts::install_interrupt_handler();
  {
    // The first callback is the stop and the second the tick, with a 10 ms period; 100 ms of
    // turning therefore gives at least 3 ticks.
    CliInterrupts interrupts(
        reactor, [&] { ++stops; }, [&] { ++ticks; }, 10ms);
    turn_for(100ms);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(stops, 0);
    // raise runs the handler at once, yet no stop is counted until the loop turns: the stop is
    // asked from the loop.
    std::raise(SIGINT);
    EXPECT_EQ(stops, 0);
    turn_for(50ms);
    EXPECT_EQ(stops, 1);
    turn_for(50ms);
    // Further turns produce no second stop; the interrupt is turned into exactly one.
    EXPECT_EQ(stops, 1);
  }
  std::signal(SIGINT, SIG_DFL);  // a second interrupt would end the test program
  // Once the interrupts object is destroyed, the reactor holds no timers.
  EXPECT_EQ(reactor.timers(), 0u);
}

}  // namespace
}  // namespace vd
