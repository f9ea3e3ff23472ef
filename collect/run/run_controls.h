// The controls that a collection run reads and writes, as the front end holds them.
//
// The window implements this over its widgets, the command line over its options. Every getter is called
// at the moment the run needs the value, so an edit made during a run takes effect at the next reading.
// All texts are GBK but keyword_text_utf8 and template_text_utf8. Called on the front end's main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collect/engines/engine_profile.h"
#include "collect/reading/page_outcome.h"
#include "system/desktop.h"
#include "text/gbk_literal.h"

namespace vd {

// Where a run stands with one keyword, for a front end's progress (keyword_progress).
struct KeywordProgress {
  enum class Stage {
    started,  // the keyword is taken up
    page,     // a page is asked for, or has been written (lines then count it)
    ended,    // the keyword is over: its file is whole, or it could not be written
    skipped,  // a resumed run had it done already
  };
  Stage stage = Stage::started;
  std::size_t index = 0;     // in the run's keywords
  std::size_t total = 0;     // keywords of the run
  std::string_view keyword;  // in text, the run's text; valid during the call only
  TextEncoding text = TextEncoding::gbk;
  std::int32_t page = 0;       // the page in progress or the last one; 0 before the first
  std::int32_t lines = 0;      // lines the keyword has written
  std::int32_t run_lines = 0;  // lines the whole run has written
  // What the keyword met so far: its first trouble in the order reports list them, and whether its
  // lines could not all be written. stopped: the stop ended it before its results did.
  std::optional<PageOutcome> trouble;
  bool unwritable = false;
  bool stopped = false;
};

class RunControls {
 public:
  virtual ~RunControls() = default;

  virtual std::string output_directory_text() = 0;  // 编辑框保存目录
  virtual std::string keyword_text() = 0;           // 编辑框关键词
  virtual std::string first_page_text() = 0;        // 编辑框起始页号
  virtual std::string extension_text() = 0;         // 编辑框扩展名
  virtual std::string pause_text() = 0;             // 编辑框等待毫秒
  virtual std::string page_limit_text() = 0;        // 编辑框搜索页数
  virtual std::string template_text() = 0;          // 编辑框保存模板
  // The checked states of 单选框百度, 单选框360, 单选框搜狗, 单选框谷歌, 单选框必应, in this order.
  virtual std::array<bool, kEngineCount> engine_buttons() = 0;
  // The keyword box as typed, in UTF-8, for a run whose table carries UTF-8: a front end that holds more
  // than GBK can say gives it here. By default keyword_text converted, zero bytes kept.
  virtual std::string keyword_text_utf8();
  // The line template as typed, in UTF-8, for the same runs; by default template_text converted.
  virtual std::string template_text_utf8();

  virtual std::string button_caption() = 0;  // 按钮立即采集
  virtual void set_button_caption(std::string_view caption) = 0;
  virtual void set_status(int pane, std::string_view text) = 0;  // 状态条, panes 0 and 1
  // The message box at a run's end; by default the desktop's, with OK and the title "信息：".
  virtual void show_run_message(std::string_view text) {
    using namespace vd::literals;
    show_message(text, kButtonsOk, "信息："_gbk);
  }
  // Told by a run that follows its keywords one by one (the lanes); nothing by default.
  virtual void keyword_progress(const KeywordProgress& progress) {}
};

}  // namespace vd
