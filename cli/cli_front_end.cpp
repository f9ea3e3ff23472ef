/*
 * Carries out the command line's part of a run. CliControls takes each keyword report into its
 * running figures, then prints a line per finished keyword or redraws one status line, which
 * status_line builds to fit the terminal. end_line erases that line before other output.
 * CliInterrupts splits Ctrl-C handling in two: the signal handler only counts signals, and a
 * reactor timer checks that count every period, calls tick, forwards each new interrupt to stop,
 * and re-arms itself. CliDesktop prints messages after before_message has run.
 */
#include "cli/cli_front_end.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "cli/terminal_line.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

// SIGINTs received so far, shared by the signal handler and the polling timer; it is atomic so the
// handler can increment it without a lock.
std::atomic<int> g_interrupts{0};

// The first signal is only counted. From the second on (fetch_add returns 1 or more), the handler
// writes with write and leaves with _exit, status 130, because both can be called from a signal
// handler and printf and exit cannot.
extern "C" void on_interrupt(int) {
  if (g_interrupts.fetch_add(1) >= 1) {
    static const char kBye[] = "\ninterrupted\n";
    (void)!write(2, kBye, sizeof kBye - 1);
    _exit(130);
  }
}

}  // namespace

namespace {

// The keyword as a terminal may show it: controls (an escape among them) become "?".
std::string shown_keyword(std::string_view utf8) {
  // Works byte by byte, so multibyte UTF-8 sequences, whose bytes are all 0x80 or above, pass
  // through unchanged.
  std::string shown(utf8);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return shown;
}

// "0:42", "12:05", "1:02:03".
std::string clock_text(std::chrono::seconds time) {
  // A negative duration shows as 0:00. Example: 125 s gives "2:05" and 3723 s gives "1:02:03".
  const long long total = std::max<long long>(time.count(), 0);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

const char* trouble_words(PageOutcome kind) {
  switch (kind) {
    case PageOutcome::verification:
      return "verification page";
    case PageOutcome::failed:
      return "page failed";
    case PageOutcome::timed_out:
      return "timed out";
    case PageOutcome::unrecognized:
      return "page not recognized";
    case PageOutcome::incomplete:
      return "page not whole";
    case PageOutcome::redirect_failed:
      return "redirect query failed";
    // Any outcome not listed above reads "done".
    default:
      return "done";
  }
}

bool failed(const KeywordProgress& progress) { return progress.unwritable || progress.trouble.has_value(); }

}  // namespace

std::string status_line(const RunFigures& f, std::size_t columns) {
  // One column is left unused; with 0 or 1 columns there is no room at all.
  const std::size_t room = columns > 1 ? columns - 1 : 0;
  // The min keeps the count from going past the total, as in "20/20".
  const std::string head =
      "keyword " + std::to_string(std::min(f.index + 1, f.total)) + "/" + std::to_string(f.total) + " ";
  std::string tail = "  page " + std::to_string(f.page) + "  " + std::to_string(f.lines) + " lines  " +
                     std::to_string(f.failed) + " failed  " + clock_text(f.elapsed);
  if (f.left) tail += "  " + clock_text(*f.left) + " left";
  if (f.stopping) tail += "  stopping";
  const std::size_t fixed = display_width(head) + display_width(tail);
  const std::string keyword = shown_keyword(f.keyword);
  // Example with room 79 and fixed 60: a 19-column keyword fits whole and a 30-column one is cut
  // to 19. With fixed 77, 77+4 exceeds 79, so the keyword is cut to 4 and the whole line to 79.
  if (fixed + display_width(keyword) <= room) return head + keyword + tail;
  // The keyword gets what the figures leave, but at least a few columns, else the line is cut.
  constexpr std::size_t kFewest = 4;
  if (fixed + kFewest <= room) return head + cut_to_width(keyword, room - fixed) + tail;
  return cut_to_width(head + cut_to_width(keyword, kFewest) + tail, room);
}

std::string keyword_end_line(const KeywordProgress& progress, std::string_view keyword) {
  std::string line = "[" + std::to_string(progress.index + 1) + "/" + std::to_string(progress.total) + "] " +
                     shown_keyword(keyword) + ": ";
  // A skipped keyword reports no line count.
  if (progress.stage == KeywordProgress::Stage::skipped) return line + "done before, skipped";
  line += std::to_string(progress.lines) + (progress.lines == 1 ? " line, " : " lines, ");
  if (progress.unwritable) return line + "NOT ALL WRITTEN";
  if (progress.trouble) return line + trouble_words(*progress.trouble);
  return line + (progress.stopped ? "stopped" : "done");
}

CliControls::CliControls(CliSettings settings, ProgressMode mode, std::FILE* stream)
    : settings_(std::move(settings)),
      mode_(mode),
      stream_(stream),
      start_(std::chrono::steady_clock::now()) {}

// Erases an open status line, so later output does not land on top of it.
CliControls::~CliControls() { end_line(); }

void CliControls::end_line() {
  if (!line_open_) return;
  // \r returns to column 0 and ESC[K clears to the end of the line.
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  line_open_ = false;
}

void CliControls::set_button_caption(std::string_view caption) {
  caption_ = caption;
  using namespace vd::literals;
  // Only the stop caption, compared in GBK, sets stopping. The line is redrawn only when that flag
  // changes and once a keyword total is known.
  const bool stopping = caption == "停止采集中"_gbk;
  if (stopping == figures_.stopping) return;
  figures_.stopping = stopping;
  if (mode_ == ProgressMode::terminal && figures_.total > 0) draw();
}

void CliControls::set_status(int pane, std::string_view text) {
  // Prints only panes 0 and 1, and only in verbose mode; show_run_message compares against the
  // text kept in last_status_.
  if (pane < 0 || pane > 1 || mode_ != ProgressMode::verbose) return;
  std::fprintf(stream_, "%s\n", gbk_extended_to_utf8(text).c_str());
  std::fflush(stream_);
  last_status_ = text;
}

void CliControls::show_run_message(std::string_view text) {
  // Example: after status "A", the message "A\nB" prints only "B", and "A" alone prints nothing;
  // any other text goes through whole.
  if (mode_ == ProgressMode::verbose && !last_status_.empty() && text.starts_with(last_status_)) {
    const std::string_view rest = text.substr(last_status_.size());
    if (rest.empty()) return;
    if (rest.starts_with('\n')) text = rest.substr(1);
  }
  RunControls::show_run_message(text);
}

void CliControls::keyword_progress(const KeywordProgress& progress) {
  using Stage = KeywordProgress::Stage;
  RunFigures& f = figures_;
  f.total = progress.total;
  f.index = progress.index;
  // A UTF-8 run's keyword is shown exactly as it was given.
  f.keyword =
      progress.text == TextEncoding::utf8 ? std::string(progress.keyword) : gbk_to_utf8(progress.keyword);
  f.page = progress.page;
  f.lines = progress.run_lines;
  // The ended and skipped counts rise once for each report with those stages.
  if (progress.stage == Stage::ended) {
    ++f.ended;
    if (failed(progress)) ++f.failed;
  } else if (progress.stage == Stage::skipped) {
    ++f.skipped;
  }
  const bool over = progress.stage == Stage::ended || progress.stage == Stage::skipped;
  // Lines mode prints only finished keywords and terminal mode redraws on every report; quiet and
  // verbose print nothing here.
  if (mode_ == ProgressMode::lines && over) {
    std::fprintf(stream_, "%s\n", keyword_end_line(progress, f.keyword).c_str());
    std::fflush(stream_);
  } else if (mode_ == ProgressMode::terminal) {
    draw();
  }
}

void CliControls::tick() {
  if (mode_ != ProgressMode::terminal || !line_open_) return;
  // Redraws at most once a second, and only while a status line is open.
  if (std::chrono::steady_clock::now() - drawn_at_ >= std::chrono::seconds(1)) draw();
}

RunFigures CliControls::figures() const {
  RunFigures f = figures_;
  f.elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
  // The pace of the keywords collected so far, for those still to come; skipped ones take no time.
  const std::size_t done = f.ended + f.skipped;
  if (f.ended > 0 && f.total >= done) {
    const auto each = std::chrono::steady_clock::now() - start_;
    f.left = std::chrono::duration_cast<std::chrono::seconds>(each * static_cast<double>(f.total - done) /
                                                              static_cast<double>(f.ended));
  }
  return f;
}

void CliControls::draw() {
  drawn_at_ = std::chrono::steady_clock::now();
  // The line's width is bounded by the width of the terminal behind the stream.
  const std::string line = status_line(figures(), terminal_columns(fileno(stream_)));
  // \r writes over the old line, and ESC[K clears whatever a longer earlier line left behind.
  std::fprintf(stream_, "\r%s\033[K", line.c_str());
  std::fflush(stream_);
  line_open_ = true;
}

CliInterrupts::CliInterrupts(Reactor& reactor, std::function<void()> stop, std::function<void()> tick,
                             std::chrono::milliseconds period)
    : reactor_(reactor), stop_(std::move(stop)), tick_(std::move(tick)), period_(period) {
  // The timer is armed here and re-arms on every firing, so it runs until the destructor cancels
  // it.
  arm();
}

CliInterrupts::~CliInterrupts() { reactor_.cancel(timer_); }

void CliInterrupts::arm() {
  timer_ = reactor_.call_after(period_, [this] {
    timer_ = 0;
    if (tick_) tick_();
    const int seen = g_interrupts.load();
    // stop is called only when the count has risen past the one already handled.
    if (seen > interrupts_seen_) {
      interrupts_seen_ = seen;
      if (stop_) stop_();
    }
    arm();
  });
}

void CliInterrupts::install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes interrupted system calls instead of letting them fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

MessageAnswer CliDesktop::show_message(std::string_view text, MessageButtons buttons,
                                       std::string_view title) {
  if (before_message_) before_message_();
  // Title and buttons are ignored, and every message is answered OK.
  std::string utf8 = gbk_extended_to_utf8(text);
  std::fprintf(stream_, "%s\n", utf8.c_str());
  std::fflush(stream_);
  return kAnswerOk;
}

}  // namespace vd
