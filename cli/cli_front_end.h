// The command line's side of a run: the controls over its options (and its progress), the watch on the
// run's loop that turns Ctrl-C into a click on the stop button, and the desktop that prints messages.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "collect/run/run_controls.h"
#include "system/desktop.h"
#include "system/reactor.h"

namespace vd {

// The settled values of every box, GBK.
struct CliSettings {
  std::string keywords;
  std::string keywords_utf8;  // the keywords as given, UTF-8
  std::array<bool, kEngineCount> engines{};
  std::string first_page, page_limit, pause, line_template, output_directory, extension;
  std::optional<std::string> line_template_utf8;  // the template as given, when it was given in UTF-8
};

// How a command-line run shows its progress on standard error.
enum class ProgressMode {
  quiet,     // nothing
  terminal,  // one status line redrawn in place, never wider than the terminal
  lines,     // a line per keyword as it ends
  verbose,   // every status text, a line each, as the window's status bar shows them
};

// Where the run stands as a whole, for the status line. Texts in UTF-8.
struct RunFigures {
  std::size_t total = 0;    // keywords of the run
  std::size_t ended = 0;    // keywords collected to their end (stopped ones too)
  std::size_t skipped = 0;  // keywords a resumed run had done already
  std::size_t failed = 0;   // ended keywords that met trouble or could not be written
  std::size_t index = 0;    // the keyword last heard of, in the run's keywords
  std::string keyword;
  std::int32_t page = 0;
  std::int32_t lines = 0;  // lines of the whole run
  std::chrono::seconds elapsed{0};
  std::optional<std::chrono::seconds> left;  // from the pace so far; none before a keyword ended
  bool stopping = false;
};

// "keyword 3/20 外星人  page 2  45 lines  1 failed  0:42  3:10 left", at most columns - 1 wide (the last
// column would make some terminals wrap): the keyword is shortened first, then the line.
std::string status_line(const RunFigures& figures, std::size_t columns);

// "[3/20] 外星人: 45 lines, done", for a keyword that ended or was skipped. The keyword in UTF-8.
std::string keyword_end_line(const KeywordProgress& progress, std::string_view keyword);

// The controls over the command line's settings; progress goes to the stream (standard error) in UTF-8
// as the mode says. Status texts are GBK, extended for keywords and titles beyond it.
class CliControls final : public RunControls {
 public:
  CliControls(CliSettings settings, ProgressMode mode, std::FILE* stream = stderr);
  ~CliControls() override;

  std::string output_directory_text() override { return settings_.output_directory; }
  std::string keyword_text() override { return settings_.keywords; }
  std::string keyword_text_utf8() override { return settings_.keywords_utf8; }
  std::string first_page_text() override { return settings_.first_page; }
  std::string extension_text() override { return settings_.extension; }
  std::string pause_text() override { return settings_.pause; }
  std::string page_limit_text() override { return settings_.page_limit; }
  std::string template_text() override { return settings_.line_template; }
  std::string template_text_utf8() override {
    return settings_.line_template_utf8 ? *settings_.line_template_utf8 : RunControls::template_text_utf8();
  }
  std::array<bool, kEngineCount> engine_buttons() override { return settings_.engines; }
  std::string button_caption() override { return caption_; }
  void set_button_caption(std::string_view caption) override;
  void set_status(int pane, std::string_view text) override;
  // With -v, the report without its first line when that is the status text just written (the run's
  // final text), so that the report stands once.
  void show_run_message(std::string_view text) override;
  void keyword_progress(const KeywordProgress& progress) override;
  // Redraws the status line when its elapsed time has moved on; called while the run waits.
  void tick();
  // Clears the status line, so that what follows starts on a clean line.
  void end_line();

 private:
  void draw();
  RunFigures figures() const;

  CliSettings settings_;
  ProgressMode mode_;
  std::FILE* stream_;
  std::string caption_;
  std::string last_status_;  // GBK: the last status text written (-v)
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_{};
  RunFigures figures_;
  bool line_open_ = false;
};

// The first SIGINT asks the run to stop (through `stop`); the second ends the process at once. A timer on
// the run's loop looks for the signal every `period` and then calls `tick` (the status line's clock); the
// signal also ends the loop's wait, so a stop is seen within one period.
class CliInterrupts {
 public:
  CliInterrupts(Reactor& reactor, std::function<void()> stop, std::function<void()> tick = {},
                std::chrono::milliseconds period = std::chrono::milliseconds(100));
  ~CliInterrupts();
  CliInterrupts(const CliInterrupts&) = delete;
  CliInterrupts& operator=(const CliInterrupts&) = delete;

  static void install_interrupt_handler();

 private:
  void arm();

  Reactor& reactor_;
  std::function<void()> stop_;
  std::function<void()> tick_;
  std::chrono::milliseconds period_;
  Reactor::TimerId timer_ = 0;
  int interrupts_seen_ = 0;
};

// show_message prints the text to standard error (or the stream given) in UTF-8 and answers OK.
class CliDesktop final : public Desktop {
 public:
  // before_message runs first, so that an open progress line is ended.
  explicit CliDesktop(std::function<void()> before_message, std::FILE* stream = stderr)
      : before_message_(std::move(before_message)), stream_(stream) {}
  MessageAnswer show_message(std::string_view text, MessageButtons buttons, std::string_view title) override;
  std::string clipboard_text() override { return {}; }

 private:
  std::function<void()> before_message_;
  std::FILE* stream_;
};

}  // namespace vd
