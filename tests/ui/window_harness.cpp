#include "tests/ui/window_harness.h"

#include <QTest>

#include "system/desktop.h"
#include "ui/qt_text.h"
#include "ui/tray_icon.h"

namespace vd::test {

AnsweringDesktop::AnsweringDesktop() {
  desktop_.set_answerer([this](const ShownMessage& message) {
    shown.push_back(message);
    if (on_shown) on_shown();
    if (answers.empty()) return kAnswerOk;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  });
  install_desktop(&desktop_);
}

AnsweringDesktop::~AnsweringDesktop() { install_desktop(nullptr); }

void RecordingWindow::set_button_caption(std::string_view caption) {
  MainWindow::set_button_caption(caption);
  captions << gbk_to_qstring(caption);
  if (on_caption) on_caption(captions.back());
}

void RecordingWindow::keyword_progress(const KeywordProgress& progress) {
  MainWindow::keyword_progress(progress);
  if (on_progress) on_progress(progress);
}

WindowHarness::WindowHarness(const std::string* settings_contents, PageSource* web) {
  settings.set_file(settings_path());
  if (settings_contents != nullptr) write_file(settings_path(), *settings_contents);
  if (web != nullptr) transport_ = std::make_unique<FakeTransport>(*web, reactor_);
  reopen();
}

void WindowHarness::reopen() {
  if (window_) {
    window_->set_close_action({});
    window_->hide();
    window_.reset();
  }
  window_ = std::make_unique<RecordingWindow>(WindowServices{settings, titles, shell, transport_.get()});
  window_->set_close_action([this] { ++close_actions; });
  window_->tray().set_exit_action([this] { ++exit_actions; });
}

WindowHarness::~WindowHarness() = default;

bool WindowHarness::wait_for_run_end(int most_ms) {
  return QTest::qWaitFor([this] { return !window_->run_active(); }, most_ms);
}

}  // namespace vd::test
