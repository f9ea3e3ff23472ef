// A window under test: its own settings file in a temporary folder, a recording shell, and a desktop
// whose message boxes are answered by the test (OK unless an answer is queued).
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/settings_file.h"
#include "tests/support/fake_transport.h"
#include "tests/support/page_source.h"
#include "tests/support/temp_dir.h"
#include "text/regex_service.h"
#include "ui/main_window.h"
#include "ui/qt_desktop.h"
#include "ui/qt_reactor.h"
#include "ui/shell.h"

namespace vd::test {

class RecordingShell final : public Shell {
 public:
  void open_url(const QString& address) override { opened.push_back(address); }
  bool start_program(std::string_view command_line) override {
    started.emplace_back(command_line);
    return true;
  }
  QString choose_folder(const QString& prompt, const QString& initial) override {
    chooser_prompt = prompt;
    chooser_initial = initial;
    return chosen_folder;
  }

  QStringList opened;
  std::vector<std::string> started;
  QString chooser_prompt, chooser_initial, chosen_folder;
};

// Installs an answering desktop for the process; one per test program.
class AnsweringDesktop {
 public:
  AnsweringDesktop();
  ~AnsweringDesktop();

  std::vector<ShownMessage> shown;
  std::deque<MessageAnswer> answers;  // taken front first; OK when empty
  std::function<void()> on_shown;     // runs while a message is up, before it is answered

 private:
  QtDesktop desktop_;
};

// The window records every caption the run sets, in order.
class RecordingWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  void set_button_caption(std::string_view caption) override;

  void keyword_progress(const KeywordProgress& progress) override;

  QStringList captions;
  std::function<void(const QString&)> on_caption;
  std::function<void(const KeywordProgress&)> on_progress;
};

class WindowHarness {
 public:
  // settings_contents, when given, is written to the settings file before the window is made. web, when
  // given, answers the window's run from memory, from the event loop; otherwise the run goes to the network.
  explicit WindowHarness(const std::string* settings_contents = nullptr, PageSource* web = nullptr);
  ~WindowHarness();

  // Handles events until the window's run has ended; false when it has not within most_ms.
  bool wait_for_run_end(int most_ms = 60000);

  RecordingWindow& window() { return *window_; }
  // A new window over the same folder and settings file, as when the program starts again; the old one
  // goes without closing, as a killed program's does.
  void reopen();
  // The settings file, in a folder of its own: the window keeps its run journals beside it.
  std::string settings_path() const { return settings_folder.file("verodero.ini"); }
  std::string settings_contents() const { return read_file(settings_path()); }

  TempDir folder;
  TempDir settings_folder;
  SettingsFile settings;
  RegexService titles;
  RecordingShell shell;
  int close_actions = 0;
  int exit_actions = 0;

 private:
  QtReactor reactor_;
  std::unique_ptr<FakeTransport> transport_;
  std::unique_ptr<RecordingWindow> window_;
};

}  // namespace vd::test
