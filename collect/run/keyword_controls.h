// The controls as one keyword's pages see them: the engine buttons and the line template as they were
// when the keyword started, so that one keyword's file never mixes engines or templates; every other
// control is read through to the run's own at the moment it is used (the pause and the page limit stay
// live). Status texts may carry a prefix (a lane's "[n] ").
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "collect/run/run_controls.h"

namespace vd {

class KeywordControls final : public RunControls {
 public:
  explicit KeywordControls(RunControls& shared, std::string prefix = {})
      : shared_(shared), prefix_(std::move(prefix)) {}

  // Takes the engine buttons and the template as they are now, for the keyword that starts.
  void hold_keyword_settings() {
    engines_ = shared_.engine_buttons();
    template_ = shared_.template_text();
    template_utf8_ = shared_.template_text_utf8();
    held_ = true;
  }

  std::string output_directory_text() override { return shared_.output_directory_text(); }
  std::string keyword_text() override { return shared_.keyword_text(); }
  std::string keyword_text_utf8() override { return shared_.keyword_text_utf8(); }
  std::string first_page_text() override { return shared_.first_page_text(); }
  std::string extension_text() override { return shared_.extension_text(); }
  std::string pause_text() override { return shared_.pause_text(); }
  std::string page_limit_text() override { return shared_.page_limit_text(); }
  std::string template_text() override { return held_ ? template_ : shared_.template_text(); }
  std::string template_text_utf8() override { return held_ ? template_utf8_ : shared_.template_text_utf8(); }
  std::array<bool, kEngineCount> engine_buttons() override {
    return held_ ? engines_ : shared_.engine_buttons();
  }
  std::string button_caption() override { return shared_.button_caption(); }
  void set_button_caption(std::string_view caption) override { shared_.set_button_caption(caption); }
  void set_status(int pane, std::string_view text) override {
    if (prefix_.empty()) {
      shared_.set_status(pane, text);
      return;
    }
    shared_.set_status(pane, prefix_ + std::string(text));
  }

 private:
  RunControls& shared_;
  std::string prefix_;
  bool held_ = false;
  std::array<bool, kEngineCount> engines_{};
  std::string template_;
  std::string template_utf8_;
};

}  // namespace vd
