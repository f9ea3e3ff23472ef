// The main window: every setting of a collection run as the text or state of a named control, the
// start/stop button, the status bar, the top row of pictures and links, and the notification-area icon.
//
// The controls keep the form's names, as object names and as the members below. The window is the
// run's RunControls: the run reads the boxes at the moments it needs them, so edits made during a run
// take effect. Texts cross into the core as GBK. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "collect/output/page_keeper.h"
#include "collect/run/journal.h"
#include "collect/run/keyword_files.h"
#include "collect/run/lanes.h"
#include "collect/run/run_controls.h"
#include "ui/more_settings.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace vd {

class HyperlinkLabel;
class PictureBox;
class RegexService;
class SettingsFile;
class Shell;
class QtReactor;
class TrayIcon;
class TransferLoop;
class Transport;

// What the window works with; everything must outlive the window.
struct WindowServices {
  SettingsFile& settings;
  RegexService& titles;
  Shell& shell;
  // The run's transport; nullptr: the network, through a transfer loop on the window's event loop.
  Transport* transport = nullptr;
};

class MainWindow : public QMainWindow, public RunControls {
  Q_OBJECT
 public:
  // Builds the controls and runs the created handler: the icon, load_settings, the title pattern.
  explicit MainWindow(WindowServices services);
  ~MainWindow() override;

  // RunControls over the widgets; the final message goes to the desktop's message box.
  std::string output_directory_text() override;
  std::string keyword_text() override;
  std::string keyword_text_utf8() override;
  std::string template_text_utf8() override;
  std::string first_page_text() override;
  std::string extension_text() override;
  std::string pause_text() override;
  std::string page_limit_text() override;
  std::string template_text() override;
  std::array<bool, kEngineCount> engine_buttons() override;
  std::string button_caption() override;
  void set_button_caption(std::string_view caption) override;
  void set_status(int pane, std::string_view text) override;
  // A run without keyword lists ends with the desktop's message box; one with them, with the report
  // dialog (run_report.h).
  void show_run_message(std::string_view text) override;
  void keyword_progress(const KeywordProgress& progress) override;

  // The keyword box as GBK with CR LF line breaks, and set from such text.
  void set_keyword_text(std::string_view gbk);

  void load_settings();
  void save_settings();
  void load_settings_from(SettingsFile& file);
  void save_settings_to(SettingsFile& file);
  void start_or_stop();    // 按钮立即采集 clicked
  void paste_keywords();   // 按钮6 clicked
  void import_keywords();  // 按钮导入 clicked: asks for a file
  // The keywords of a file (UTF-8, GBK, or UTF-16 with its byte order mark) into the box; false with a
  // message when it cannot be read.
  bool import_keyword_file(const QString& path);
  void show_more_settings();    // 按钮更多设置 clicked
  void choose_output_folder();  // 按钮选择 clicked
  void open_output_folder();    // 按钮选择 right button pressed
  void save_and_report();       // 图片框保存, 超级链接框保存
  void show_help();             // 图片框操作, 超级链接框操作
  void open_in_browser_window(const QString& address);

  // At start: when the last run did not end, asks whether to go on with it; 继续 starts a run of the
  // keywords it had not finished, into their files. 放弃 keeps the keywords that run finished (it moves
  // a finished file that the kill left in the hidden folder into place) and throws away what it left
  // unfinished: the partial files of the keywords in progress, and in one file for all, whatever
  // follows the last keyword its journal counts in.
  void offer_to_resume();
  // A run that did not end left its settings beside the settings file, and no other window is running it.
  bool unfinished_run_found() const;

  const MoreSettings& more_settings() const { return more_; }
  void set_more_settings(const MoreSettings& settings);
  // The lanes' options for a run with the further settings, or an error message (GBK) when they cannot
  // be had (bad proxies, an engine table or merged file that cannot be opened).
  struct RunSetup {
    LaneOptions options;
    std::string error;
  };
  RunSetup run_setup(bool resume);

  bool run_active() const { return run_ && run_->running(); }
  TrayIcon& tray() { return *tray_; }
  LaneRun& run() { return *run_; }
  // What happens once the window has closed (saved, icon removed): by default the application quits,
  // after the run in progress, if any, has stopped.
  void set_close_action(std::function<void()> action) { close_action_ = std::move(action); }

  // The controls, under the form's names.
  PictureBox* 图片框官网;
  PictureBox* 图片框保存;
  HyperlinkLabel* 超级链接框保存;
  PictureBox* 图片框更新;
  HyperlinkLabel* 超级链接框更新;
  PictureBox* 图片框操作;
  HyperlinkLabel* 超级链接框操作;
  PictureBox* 图片框软件;
  HyperlinkLabel* 超级链接框软件;
  PictureBox* 图片框QQ;
  HyperlinkLabel* 超级链接框QQ;
  QLabel* 标签5;
  QLabel* 标签2;
  QPushButton* 按钮6;
  QPlainTextEdit* 编辑框关键词;
  QLabel* 标签4;
  QRadioButton* 单选框百度;
  QRadioButton* 单选框360;
  QRadioButton* 单选框搜狗;
  QRadioButton* 单选框谷歌;
  QRadioButton* 单选框必应;
  QLabel* 标签8;
  QLineEdit* 编辑框起始页号;
  QLabel* 标签1;
  QLineEdit* 编辑框搜索页数;
  QLabel* 标签7;
  QLineEdit* 编辑框等待毫秒;
  QLabel* 标签6;
  QLineEdit* 编辑框保存模板;
  QLabel* 标签3;
  QLineEdit* 编辑框保存目录;
  QPushButton* 按钮选择;
  QLineEdit* 编辑框扩展名;
  QPushButton* 按钮立即采集;
  QStatusBar* 状态条;
  QLabel* 状态条窗格0;
  QLabel* 状态条窗格1;
  // Beyond the form: the keyword count, 导入, 更多设置…, and the run's progress.
  QLabel* 标签关键词数;
  QPushButton* 按钮导入;
  QPushButton* 按钮更多设置;
  QProgressBar* 进度条;

  // The outer size of the window, frame included.
  static constexpr int kOuterWidth = 693;
  static constexpr int kOuterHeight = 463;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_top_row(QWidget* area);
  void build_controls(QWidget* area);
  void build_status_bar();
  void connect_events();
  void window_created();
  void engine_clicked(QRadioButton* chosen);
  void fit_outer_size();
  QRadioButton* engine_button(int index) const;

  void run_finished();
  void start_run(bool resume);
  void update_keyword_count();
  void show_progress();
  // The settings folder's files of the run in progress (file system's encoding).
  std::string run_file(const char* name) const;
  // Files the run in progress away into the journal of every run.
  void close_run_journal();
  // What a run that did not end left in its output folder, or in its one file, tidied as 放弃 does.
  void tidy_unfinished_run();
  // The engine table of the further settings made active; false with a message when a file cannot be read.
  bool apply_engine_table();

  WindowServices services_;
  std::unique_ptr<QtReactor> reactor_;
  std::unique_ptr<TransferLoop> loop_;
  std::unique_ptr<LaneRun> run_;
  MoreSettings more_;
  bool more_kept_ = false;  // the further settings are saved: the file had them, or the dialog was accepted
  std::string applied_table_ = "current";
  std::vector<Proxy> proxies_;
  Journal journal_;
  JournalRecord resumed_;
  std::optional<PageKeeper> keeper_;
  std::unique_ptr<MergedFile> merged_output_;
  // The progress of the run in progress.
  struct Progress {
    std::size_t total = 0, done = 0, failed = 0;
    std::int32_t lines = 0;
    QElapsedTimer clock;
    std::size_t done_at_start = 0;  // keywords a resumed run had done already
  } progress_;
  TrayIcon* tray_ = nullptr;
  std::function<void()> close_action_;
  bool quit_after_run_ = false;
  QSize frame_margins_{-1, -1};
};

}  // namespace vd
