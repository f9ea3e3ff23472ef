// The controls that a collection run reads and writes, as the front end holds them.
//
// The window implements this over its widgets, the command line over its options. Every getter is called
// at the moment the run needs the value, so an edit made during a run takes effect at the next reading.
// All texts are GBK. Called on the front end's main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "collect/engines/engine_profile.h"
#include "system/desktop.h"
#include "text/gbk_literal.h"

namespace vd {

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

  virtual std::string button_caption() = 0;  // 按钮立即采集
  virtual void set_button_caption(std::string_view caption) = 0;
  virtual void set_status(int pane, std::string_view text) = 0;  // 状态条, panes 0 and 1
  // The message box at a run's end; by default the desktop's, with OK and the title "信息：".
  virtual void show_run_message(std::string_view text) {
    using namespace vd::literals;
    show_message(text, kButtonsOk, "信息："_gbk);
  }
};

}  // namespace vd
