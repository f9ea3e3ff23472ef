#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "collect/engines/engine_profile.h"
#include "collect/engines/profile_file.h"
#include "collect/output/directory_path.h"
#include "collect/output/record_format.h"
#include "collect/run/control_defaults.h"
#include "collect/run/keyword_lines.h"
#include "collect/run/run_timing.h"
#include "system/desktop.h"
#include "system/settings_file.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/regex_service.h"
#include "text/text_ops.h"
#include "ui/help_text.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/pictures.h"
#include "ui/profile_report.h"
#include "ui/qt_reactor.h"
#include "ui/qt_text.h"
#include "ui/run_report.h"
#include "ui/shell.h"
#include "ui/tray_icon.h"
#include "ui/typing_filter.h"
#include "ui/web_addresses.h"
#include "ui/window_fonts.h"
#include "web/transfer_loop.h"

namespace vd {

using namespace vd::literals;

namespace {

template <typename Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int w, int h) {
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

QLineEdit* centred(QLineEdit* box) {
  box->setAlignment(Qt::AlignCenter);
  return box;
}

}  // namespace

namespace {

// The window's run: one keyword at a time, direct, no retry, redirect queries one after another.
LaneOptions window_lanes() {
  LaneOptions options;
  options.jobs = 1;
  options.retry.retries = 0;
  options.parallel_redirects = 1;
  return options;
}

}  // namespace

MainWindow::MainWindow(WindowServices services)
    : services_(services),
      reactor_(std::make_unique<QtReactor>()),
      loop_(services.transport == nullptr ? std::make_unique<TransferLoop>(*reactor_) : nullptr),
      run_(std::make_unique<LaneRun>(*this, services.titles,
                                     services.transport != nullptr ? *services.transport : *loop_,
                                     window_lanes())),
      close_action_([] { QCoreApplication::quit(); }) {
  setWindowTitle(utf8("Talvex·verodero v1.0"));
  setWindowIcon(window_icon());
  // A fixed frame with minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(song_font());

  auto* area = new QWidget(this);
  area->setObjectName("client");
  setCentralWidget(area);
  build_top_row(area);
  build_controls(area);
  build_status_bar();
  setFixedSize(kOuterWidth, kOuterHeight);
  centre_on_primary_screen(*this);
  connect_events();
  run_->on_finished([this] { run_finished(); });
  window_created();
}

MainWindow::~MainWindow() = default;

void MainWindow::build_top_row(QWidget* area) {
  Shell& shell = services_.shell;
  图片框官网 = place(new PictureBox(area), "图片框官网", 0, 0, 368, 90);
  图片框官网->setPixmap(banner_picture());

  struct Small {
    PictureBox*& box;
    HyperlinkLabel*& label;
    const char* box_name;
    const char* label_name;
    int x;
    int label_x;
    const char* caption;
    const char* target;
    QPixmap (*picture)();
  };
  const Small row[] = {
      {图片框保存, 超级链接框保存, "图片框保存", "超级链接框保存", 368, 0, "保存配置", "", save_picture},
      {图片框更新, 超级链接框更新, "图片框更新", "超级链接框更新", 432, 1, "查看更新", kUpdatePageAddress,
       update_picture},
      {图片框操作, 超级链接框操作, "图片框操作", "超级链接框操作", 496, 0, "操作帮助", "", help_picture},
      {图片框软件, 超级链接框软件, "图片框软件", "超级链接框软件", 560, 0, "更多软件", kSoftwarePageAddress,
       software_picture},
      {图片框QQ, 超级链接框QQ, "图片框QQ", "超级链接框QQ", 624, 0, "呼叫Talvex", kContactPageAddress,
       contact_picture},
  };
  for (const Small& s : row) {
    s.box = place(new PictureBox(area), s.box_name, s.x, 0, 64, 90);
    s.box->setPixmap(s.picture());
    s.label = place(new HyperlinkLabel(utf8(s.caption), shell, s.box), s.label_name, s.label_x, 63, 63, 24);
    s.label->set_target(QString::fromUtf8(s.target));
  }

  标签5 = place(new QLabel(area), "标签5", 0, 90, 828, 2);
  标签5->setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

void MainWindow::build_controls(QWidget* area) {
  const ControlDefaults& d = control_defaults();
  标签2 = place(new QLabel(utf8("输入关键词："), area), "标签2", 16, 112, 72, 20);
  标签2->setFont(song_font());
  按钮6 = place(new QPushButton(utf8("粘贴"), area), "按钮6", 96, 112, 136, 20);
  编辑框关键词 = place(new QPlainTextEdit(area), "编辑框关键词", 16, 132, 216, 260);
  编辑框关键词->setFont(song_font());
  编辑框关键词->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  编辑框关键词->setLineWrapMode(QPlainTextEdit::NoWrap);
  set_keyword_text(d.keywords);

  标签4 = place(new QLabel(utf8("搜索引擎："), area), "标签4", 264, 116, 56, 24);
  单选框百度 = place(new QRadioButton(utf8("百度"), area), "单选框百度", 328, 116, 48, 24);
  单选框360 = place(new QRadioButton(utf8("360"), area), "单选框360", 400, 116, 48, 24);
  单选框搜狗 = place(new QRadioButton(utf8("搜狗"), area), "单选框搜狗", 464, 116, 48, 24);
  单选框谷歌 = place(new QRadioButton(utf8("谷歌"), area), "单选框谷歌", 536, 116, 48, 24);
  单选框必应 = place(new QRadioButton(utf8("必应"), area), "单选框必应", 608, 116, 48, 24);
  for (int i = 0; i < kEngineCount; ++i) {
    // The group's exclusivity is ours (engine_clicked): the program sets states one by one and may leave
    // several buttons on, or none, which Qt's own exclusive group would refuse.
    engine_button(i)->setAutoExclusive(false);
    engine_button(i)->setChecked(d.engines[i]);
  }

  标签8 = place(new QLabel(utf8("起始采集页："), area), "标签8", 264, 156, 72, 24);
  编辑框起始页号 =
      centred(place(new QLineEdit(gbk_to_qstring(d.first_page), area), "编辑框起始页号", 336, 156, 32, 24));
  标签1 = place(new QLabel(utf8("采集页数："), area), "标签1", 400, 156, 56, 24);
  编辑框搜索页数 =
      centred(place(new QLineEdit(gbk_to_qstring(d.page_limit), area), "编辑框搜索页数", 464, 156, 32, 24));
  标签7 = place(new QLabel(utf8("间隔秒："), area), "标签7", 544, 156, 48, 24);
  编辑框等待毫秒 =
      centred(place(new QLineEdit(gbk_to_qstring(d.pause), area), "编辑框等待毫秒", 596, 156, 32, 24));
  编辑框起始页号->installEventFilter(TypingFilter::integer_typing(编辑框起始页号));
  编辑框搜索页数->installEventFilter(TypingFilter::integer_typing(编辑框搜索页数));
  编辑框等待毫秒->installEventFilter(TypingFilter::decimal_typing(编辑框等待毫秒));

  标签6 = place(new QLabel(utf8("保存模板："), area), "标签6", 264, 200, 56, 24);
  编辑框保存模板 =
      place(new QLineEdit(gbk_to_qstring(d.line_template), area), "编辑框保存模板", 328, 200, 328, 24);
  标签3 = place(new QLabel(utf8("保存目录："), area), "标签3", 264, 240, 56, 24);
  编辑框保存目录 =
      place(new QLineEdit(gbk_to_qstring(d.output_directory), area), "编辑框保存目录", 328, 240, 256, 24);
  按钮选择 = place(new QPushButton("..", area), "按钮选择", 585, 240, 32, 24);
  编辑框扩展名 =
      centred(place(new QLineEdit(gbk_to_qstring(d.extension), area), "编辑框扩展名", 616, 240, 40, 24));

  按钮立即采集 = place(new QPushButton(utf8("开始采集"), area), "按钮立即采集", 264, 296, 400, 96);
  按钮立即采集->setFont(hei_font(56, true));

  // Beyond the form, in the room it leaves: the count above the keyword box, 导入 beside 粘贴's row, and
  // the progress and 更多设置… in the band above the big button.
  标签关键词数 = place(new QLabel(area), "标签关键词数", 16, 94, 160, 16);
  按钮导入 = place(new QPushButton(utf8("导入"), area), "按钮导入", 184, 93, 48, 18);
  按钮导入->setToolTip(utf8("从文件导入关键词（UTF-8、GBK 或带字节顺序标记的 UTF-16）"));
  进度条 = place(new QProgressBar(area), "进度条", 264, 270, 312, 22);
  进度条->setTextVisible(true);
  进度条->setAlignment(Qt::AlignCenter);
  进度条->hide();
  按钮更多设置 = place(new QPushButton(utf8("更多设置…"), area), "按钮更多设置", 584, 269, 72, 24);
  update_keyword_count();
}

void MainWindow::build_status_bar() {
  状态条 = new QStatusBar(this);
  状态条->setObjectName(utf8("状态条"));
  状态条->setSizeGripEnabled(false);
  状态条->setFont(song_font());
  状态条窗格0 = new QLabel(utf8("关键词 页号"), 状态条);
  状态条窗格0->setObjectName(utf8("状态条窗格0"));
  状态条窗格0->setFixedWidth(200);
  状态条窗格1 = new QLabel(utf8("标题 网址"), 状态条);
  状态条窗格1->setObjectName(utf8("状态条窗格1"));
  for (QLabel* pane : {状态条窗格0, 状态条窗格1}) {
    pane->setFont(song_font());
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setTextFormat(Qt::PlainText);
  }
  状态条->addWidget(状态条窗格0);
  状态条->addWidget(状态条窗格1, 1);
  setStatusBar(状态条);
}

void MainWindow::connect_events() {
  connect(按钮立即采集, &QPushButton::clicked, this, &MainWindow::start_or_stop);
  connect(按钮6, &QPushButton::clicked, this, &MainWindow::paste_keywords);
  connect(按钮导入, &QPushButton::clicked, this, &MainWindow::import_keywords);
  connect(按钮更多设置, &QPushButton::clicked, this, &MainWindow::show_more_settings);
  connect(编辑框关键词, &QPlainTextEdit::textChanged, this, &MainWindow::update_keyword_count);
  connect(按钮选择, &QPushButton::clicked, this, &MainWindow::choose_output_folder);
  按钮选择->installEventFilter(this);
  for (int i = 0; i < kEngineCount; ++i) {
    QRadioButton* button = engine_button(i);
    connect(button, &QRadioButton::clicked, this, [this, button] { engine_clicked(button); });
  }

  connect(图片框官网, &PictureBox::left_pressed, this, [this] { open_in_browser_window(kHomePageAddress); });
  connect(图片框保存, &PictureBox::left_pressed, this, &MainWindow::save_and_report);
  connect(超级链接框保存, &HyperlinkLabel::left_pressed, this, &MainWindow::save_and_report);
  connect(图片框操作, &PictureBox::left_pressed, this, &MainWindow::show_help);
  connect(超级链接框操作, &HyperlinkLabel::left_pressed, this, &MainWindow::show_help);
  // The picture boxes read their label's address at the press: the label is the one holder.
  const std::pair<PictureBox*, HyperlinkLabel*> linked[] = {
      {图片框更新, 超级链接框更新}, {图片框软件, 超级链接框软件}, {图片框QQ, 超级链接框QQ}};
  for (auto [box, label] : linked) {
    connect(box, &PictureBox::left_pressed, this,
            [this, label = label] { open_in_browser_window(label->target()); });
  }
}

void MainWindow::window_created() {
  tray_ = new TrayIcon(*this, windowIcon(), "Talvex·verodero - 按关键词采集各大搜索引擎网址！"_gbk);
  load_settings();
  services_.titles.set_pattern(markup_pattern());
}

QRadioButton* MainWindow::engine_button(int index) const {
  QRadioButton* const buttons[] = {单选框百度, 单选框360, 单选框搜狗, 单选框谷歌, 单选框必应};
  return buttons[index];
}

void MainWindow::engine_clicked(QRadioButton* chosen) {
  for (int i = 0; i < kEngineCount; ++i) engine_button(i)->setChecked(engine_button(i) == chosen);
}

// RunControls ---------------------------------------------------------------------------------------

// Extended GBK, so that a folder in any script is the folder typed.
std::string MainWindow::output_directory_text() {
  return utf8_to_gbk_extended(编辑框保存目录->text().toStdString());
}

std::string MainWindow::keyword_text() {
  QString text = 编辑框关键词->toPlainText();
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return qstring_to_gbk(text);
}

std::string MainWindow::keyword_text_utf8() {
  QString text = 编辑框关键词->toPlainText();
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

void MainWindow::set_keyword_text(std::string_view gbk) {
  QString text = gbk_to_qstring(gbk);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  编辑框关键词->setPlainText(text);
}

std::string MainWindow::first_page_text() { return qstring_to_gbk(编辑框起始页号->text()); }
// The extension box names the files of template lines; csv and jsonl files are named for their format.
std::string MainWindow::extension_text() {
  const std::string_view own = format_extension(more_.format);
  return own.empty() ? qstring_to_gbk(编辑框扩展名->text()) : std::string(own);
}
std::string MainWindow::pause_text() { return qstring_to_gbk(编辑框等待毫秒->text()); }
std::string MainWindow::page_limit_text() { return qstring_to_gbk(编辑框搜索页数->text()); }
std::string MainWindow::template_text() { return qstring_to_gbk(编辑框保存模板->text()); }
std::string MainWindow::template_text_utf8() { return 编辑框保存模板->text().toStdString(); }

std::array<bool, kEngineCount> MainWindow::engine_buttons() {
  return {单选框百度->isChecked(), 单选框360->isChecked(), 单选框搜狗->isChecked(), 单选框谷歌->isChecked(),
          单选框必应->isChecked()};
}

std::string MainWindow::button_caption() { return qstring_to_gbk(按钮立即采集->text()); }

void MainWindow::set_button_caption(std::string_view caption) {
  按钮立即采集->setText(gbk_to_qstring(caption));
}

void MainWindow::set_status(int pane, std::string_view text) {
  if (pane == 0) 状态条窗格0->setText(gbk_to_qstring(text));
  if (pane == 1) 状态条窗格1->setText(gbk_to_qstring(text));
}

// Settings ------------------------------------------------------------------------------------------

void MainWindow::load_settings() { load_settings_from(services_.settings); }
void MainWindow::save_settings() { save_settings_to(services_.settings); }

void MainWindow::load_settings_from(SettingsFile& file) {
  const auto& keys = settings_keys();
  file.set_section(settings_section());
  set_keyword_text(file.read_text(keys[kKeyKeywords], keyword_text()));
  // Each button on its own, under its caption: a file may leave several on, or none.
  for (int i = 0; i < 4; ++i) {
    QRadioButton* button = engine_button(i);
    button->setChecked(file.read_option(qstring_to_gbk(button->text()), button->isChecked()));
  }
  // Files from before the fifth engine lack its key: it stays off.
  单选框必应->setChecked(file.read_option(bing_settings_key(), false));
  const std::pair<QLineEdit*, SettingsKey> boxes[] = {{编辑框搜索页数, kKeyPageLimit},
                                                      {编辑框保存目录, kKeyOutputDirectory},
                                                      {编辑框扩展名, kKeyExtension},
                                                      {编辑框起始页号, kKeyFirstPage},
                                                      {编辑框保存模板, kKeyTemplate}};
  for (auto [box, key] : boxes) {
    box->setText(gbk_to_qstring(file.read_text(keys[key], qstring_to_gbk(box->text()))));
  }
  std::string pause = qstring_to_gbk(编辑框等待毫秒->text());
  more_kept_ = read_more_settings(file, more_, pause) || more_kept_;
  编辑框等待毫秒->setText(gbk_to_qstring(pause));
}

void MainWindow::save_settings_to(SettingsFile& file) {
  const auto& keys = settings_keys();
  file.set_section(settings_section());
  // What the boxes hold is kept whole, characters that GBK lacks included.
  file.write_text(keys[kKeyKeywords], utf8_to_gbk_extended(keyword_text_utf8()));
  for (int i = 0; i < 4; ++i) {
    QRadioButton* button = engine_button(i);
    file.write_option(qstring_to_gbk(button->text()), button->isChecked());
  }
  const std::pair<QLineEdit*, SettingsKey> boxes[] = {{编辑框搜索页数, kKeyPageLimit},
                                                      {编辑框保存目录, kKeyOutputDirectory},
                                                      {编辑框扩展名, kKeyExtension},
                                                      {编辑框保存模板, kKeyTemplate},
                                                      {编辑框起始页号, kKeyFirstPage}};
  for (auto [box, key] : boxes) file.write_text(keys[key], qstring_to_extended_gbk(box->text()));
  file.write_option(bing_settings_key(), 单选框必应->isChecked());
  if (more_kept_) write_more_settings(file, more_, qstring_to_gbk(编辑框等待毫秒->text()));
}

// Event handlers ------------------------------------------------------------------------------------

// The run goes on in the event loop; the button only starts it or asks it to stop.
void MainWindow::start_or_stop() {
  if (!run_active()) {
    start_run(false);
    return;
  }
  run_->request_stop();
}

void MainWindow::run_finished() {
  close_run_journal();
  show_progress();
  if (!quit_after_run_) return;
  quit_after_run_ = false;
  if (close_action_) close_action_();
}

void MainWindow::show_run_message(std::string_view text) {
  // The run has ended and its files are in place: a kill while the message is up leaves nothing to take up.
  close_run_journal();
  const RunSummary& summary = run_->last_summary();
  const QString all = gbk_to_qstring(text);
  const qsizetype cut = all.indexOf(QChar('\n'));
  // A short message with no keyword that met trouble (a plain end, a stop) stays the plain message box;
  // lists of troubled keywords, or lists too long for a box, get the report that fits the screen.
  const bool troubled = summary.hit_trouble() || !summary.unwritable_keywords.empty();
  const bool short_text = all.count(QChar('\n')) < 6 && all.size() <= 400;
  if (cut < 0 || (!troubled && short_text)) {
    show_message(text, kButtonsOk, "信息："_gbk);
    return;
  }
  const QStringList retry = keywords_to_retry(summary);
  QString totals = all.left(cut);
  totals += utf8("\n共 %1 个关键词，%2 个没有完整采集（列表见下）").arg(progress_.total).arg(retry.size());
  RunReportDialog report(totals, all.mid(cut + 1), retry, this);
  connect(&report, &RunReportDialog::retry_requested, this,
          [this](const QStringList& keywords) { 编辑框关键词->setPlainText(keywords.join(QChar('\n'))); });
  report.exec();
}

void MainWindow::paste_keywords() { set_keyword_text(clipboard_text()); }

void MainWindow::import_keywords() {
  const QString path = QFileDialog::getOpenFileName(this, utf8("导入关键词"), 编辑框保存目录->text(),
                                                    utf8("文本文件 (*.txt *.csv);;所有文件 (*)"));
  if (!path.isEmpty()) import_keyword_file(path);
}

bool MainWindow::import_keyword_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    show_message("无法读取文件："_gbk + qstring_to_gbk(path));
    return false;
  }
  const QByteArray bytes = file.readAll();
  std::string joined;
  for (const std::string& line : keyword_file_lines(bytes.toStdString())) {
    if (!joined.empty()) joined += "\r\n";
    joined += line;
  }
  set_keyword_text(joined);
  return true;
}

void MainWindow::update_keyword_count() {
  std::size_t count = 0;
  const QString text = 编辑框关键词->toPlainText();
  for (const QStringView line : QStringView(text).split(QChar('\n')))
    if (!line.trimmed().isEmpty()) ++count;
  标签关键词数->setText(utf8("共 %1 个关键词").arg(count));
}

void MainWindow::show_more_settings() {
  MoreSettingsDialog dialog(more_, 编辑框等待毫秒->text(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  set_more_settings(dialog.values());
  编辑框等待毫秒->setText(dialog.pause());
}

void MainWindow::set_more_settings(const MoreSettings& settings) {
  more_ = settings;
  more_kept_ = true;
}

// A run --------------------------------------------------------------------------------------------

std::string MainWindow::run_file(const char* name) const {
  const std::string& settings = services_.settings.file_path();
  if (settings.empty()) return {};
  const std::size_t slash = settings.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : settings.substr(0, slash + 1);
  return folder + name;
}

namespace {

constexpr const char* kRunJournal = "verodero-run.jsonl";   // the journal of the run in progress
constexpr const char* kRunSettings = "verodero-run.ini";    // the settings and keywords it started with
constexpr const char* kAllRuns = "verodero-journal.jsonl";  // the journals of every run that ended

std::string native(const std::string& gbk) { return is_valid_utf8(gbk) ? gbk : gbk_to_utf8(gbk); }

}  // namespace

bool MainWindow::unfinished_run_found() const {
  const std::string settings = run_file(kRunSettings);
  std::error_code error;
  if (settings.empty() || !std::filesystem::is_regular_file(native(settings), error)) return false;
  // A journal that another window holds is a run going on there, not one to take up or tidy away.
  const std::string journal = native(run_file(kRunJournal));
  if (!std::filesystem::exists(std::filesystem::symlink_status(journal, error))) return true;
  return Journal::open(journal, false).ok();
}

void MainWindow::close_run_journal() {
  journal_ = Journal();
  const std::string journal = run_file(kRunJournal);
  if (journal.empty()) return;
  {
    std::ifstream in(native(journal), std::ios::binary);
    if (in) {
      std::ofstream all(native(run_file(kAllRuns)), std::ios::binary | std::ios::app);
      all << in.rdbuf();
    }
  }
  // The run's settings first: they mark a run that did not end, and a kill between the two must not leave
  // them without the journal, which a resume would take for a run that finished no keyword.
  std::remove(native(run_file(kRunSettings)).c_str());
  std::remove(native(journal).c_str());
}

void MainWindow::tidy_unfinished_run() {
  const std::string journal = native(run_file(kRunJournal));
  // A journal that cannot be read counts no keyword.
  const JournalRecord record = JournalRecord::read(journal).value();
  SettingsFile run_settings;
  run_settings.set_file(run_file(kRunSettings));
  run_settings.set_section(settings_section());
  MoreSettings more;
  std::string pause;
  read_more_settings(run_settings, more, pause);
  if (!more.merged_file.empty()) {
    const std::string path = native(more.merged_file);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
      MergedFile(path, more.merged_file, output_start(more.format), record.size_to_keep(path));
    return;
  }
  std::string folder =
      run_settings.read_text(settings_keys()[kKeyOutputDirectory], control_defaults().output_directory);
  if (folder.empty()) folder = default_output_directory();
  const KeywordFiles files(with_trailing_separator(folder), journal);
  files.take_up(journal, record);
  files.tidy();
}

bool MainWindow::apply_engine_table() {
  const std::string& table = more_.engine_table;
  if (table == applied_table_ && (table == "current" || table == "classic")) return true;
  if (table == "current") {
    // As at start: the current table with engines.ini beside the settings file over it.
    (void)load_active_profiles(default_profiles_path(), current_profiles());
  } else if (const ProfileTable* named = profile_table_named(table)) {
    set_active_profiles(*named);
  } else {
    // A file that cannot be read leaves the table in use as it was.
    const Result<ProfileLoad> load = read_profiles_file(table, current_profiles());
    if (!load.ok()) {
      show_message("无法读取引擎表文件："_gbk + table);
      return false;
    }
    set_active_profiles(load->profiles);
    const std::string warnings = profile_warning_message(*load);
    if (!warnings.empty()) show_message(warnings);
  }
  applied_table_ = table;
  return true;
}

MainWindow::RunSetup MainWindow::run_setup(bool resume) {
  RunSetup setup;
  LaneOptions& options = setup.options;
  options = window_lanes();
  const Result<std::vector<Proxy>> proxies = proxies_of_text(more_.proxies);
  if (!proxies.ok()) {
    setup.error = "代理写得不对："_gbk + utf8_to_gbk(proxies.message());
    return setup;
  }
  proxies_ = *proxies;
  options.proxies = proxies_;
  options.jobs = std::clamp(more_.jobs, 1, kMostJobs);
  options.retry.retries = std::clamp(more_.retries, 0, kMostRetries);
  options.retry.rest_proxies = !proxies_.empty() || options.jobs > 1;
  options.block.wait = std::chrono::minutes(std::clamp(more_.block_wait_minutes, 0, kMostBlockWaitMinutes));
  options.style = {more_.format, more_.encoding, more_.unique_links};

  keeper_.reset();
  if (!more_.keep_pages.empty()) {
    keeper_.emplace(more_.keep_pages);
    options.keeper = &*keeper_;
  }
  const std::string journal = run_file(kRunJournal);
  resumed_ = JournalRecord();
  // A journal that cannot be read counts no keyword.
  if (resume && !journal.empty()) resumed_ = JournalRecord::read(native(journal)).value();
  // One file for all: a new run empties it and starts it with its header; a resumed run goes on in it
  // after the last keyword its journal counts in.
  merged_output_.reset();
  if (!more_.merged_file.empty()) {
    const std::string path = native(more_.merged_file);
    merged_output_ = std::make_unique<MergedFile>(path, more_.merged_file, output_start(more_.format),
                                                  resume ? resumed_.size_to_keep(path) : -1);
    if (!merged_output_->is_open()) {
      setup.error = "无法写入文件："_gbk + more_.merged_file;
      merged_output_.reset();
      return setup;
    }
    options.shared_output = merged_output_.get();
    options.shared_output_file = path;
  }

  if (journal.empty()) return setup;
  if (resume) {
    options.resume = &resumed_;
    options.resume_path = native(journal);
  } else {
    std::remove(native(journal).c_str());
    // What the run started with, for taking it up again after a kill. The file is written a key at a
    // time, so it is made under another name and takes its own whole: a kill in between must not leave
    // a run to take up with the folder, the engine or the template missing.
    const std::string whole = run_file(kRunSettings);
    const std::string making = whole + "~";
    std::remove(native(making).c_str());
    SettingsFile run_settings;
    run_settings.set_file(making);
    save_settings_to(run_settings);
    write_more_settings(run_settings, more_, qstring_to_gbk(编辑框等待毫秒->text()));
    if (std::rename(native(making).c_str(), native(whole).c_str()) != 0) std::remove(native(whole).c_str());
  }
  // With the journal, a keyword's file appears whole when the keyword ends, and the one file takes whole
  // keywords: a kill leaves no half-written keyword among the user's files.
  journal_ = Journal::open(native(journal)).value();
  if (!journal_.is_open()) return setup;
  options.journal = &journal_;
  options.journal_path = native(journal);
  if (MergedFile* merged = merged_output_.get()) options.shared_size = [merged] { return merged->size(); };
  return setup;
}

void MainWindow::start_run(bool resume) {
  if (run_active()) return;
  if (!apply_engine_table()) return;
  RunSetup setup = run_setup(resume);
  if (!setup.error.empty()) {
    show_message(setup.error);
    return;
  }
  Transport& transport = services_.transport != nullptr ? *services_.transport : *loop_;
  run_ = std::make_unique<LaneRun>(*this, services_.titles, transport, std::move(setup.options));
  run_->on_finished([this] { run_finished(); });
  progress_ = Progress();
  progress_.clock.start();
  进度条->setRange(0, 1);
  进度条->setValue(0);
  进度条->setFormat(utf8("开始…"));
  进度条->show();
  run_->start();
}

void MainWindow::offer_to_resume() {
  if (run_active() || !unfinished_run_found()) return;
  QMessageBox box(QMessageBox::Question, utf8("信息："), utf8("上次的采集没有完成，是否继续？"),
                  QMessageBox::NoButton, this);
  box.setObjectName("继续上次采集");
  QPushButton* go_on = box.addButton(utf8("继续"), QMessageBox::AcceptRole);
  QPushButton* give_up = box.addButton(utf8("放弃"), QMessageBox::RejectRole);
  box.setDefaultButton(go_on);
  box.setEscapeButton(give_up);
  box.exec();
  if (box.clickedButton() != go_on) {
    tidy_unfinished_run();
    close_run_journal();
    return;
  }
  SettingsFile run_settings;
  run_settings.set_file(run_file(kRunSettings));
  // The run's settings come back into the controls; the further settings stay saved only as they were.
  const bool kept = more_kept_;
  load_settings_from(run_settings);
  more_kept_ = kept;
  start_run(true);
}

void MainWindow::keyword_progress(const KeywordProgress& progress) {
  progress_.total = progress.total;
  progress_.lines = progress.run_lines;
  if (progress.stage == KeywordProgress::Stage::ended) {
    ++progress_.done;
    if (progress.trouble || progress.unwritable) ++progress_.failed;
  } else if (progress.stage == KeywordProgress::Stage::skipped) {
    ++progress_.done;
    ++progress_.done_at_start;
  }
  show_progress();
}

void MainWindow::show_progress() {
  const int total = static_cast<int>(std::max<std::size_t>(progress_.total, 1));
  进度条->setRange(0, total);
  进度条->setValue(static_cast<int>(std::min<std::size_t>(progress_.done, progress_.total)));
  QString text = utf8("%1/%2  %3 行  失败 %4")
                     .arg(progress_.done)
                     .arg(progress_.total)
                     .arg(progress_.lines)
                     .arg(progress_.failed);
  const std::size_t paced = progress_.done - progress_.done_at_start;
  if (run_active() && progress_.done < progress_.total) {
    if (paced == 0) {
      text += utf8("  剩余 估算中");
    } else {
      const double per_keyword = static_cast<double>(progress_.clock.elapsed()) / static_cast<double>(paced);
      const auto left =
          static_cast<std::int64_t>(per_keyword * static_cast<double>(progress_.total - progress_.done));
      text += utf8("  剩余 ") + gbk_to_qstring(format_elapsed(left)).trimmed();
    }
  }
  进度条->setFormat(text);
}

void MainWindow::choose_output_folder() {
  QString chosen = services_.shell.choose_folder(utf8("请选择一个文件夹"), 编辑框保存目录->text());
  std::string folder = trim_spaces(qstring_to_gbk(chosen));
  if (!folder.empty()) 编辑框保存目录->setText(gbk_to_qstring(folder));
}

void MainWindow::open_output_folder() {
  services_.shell.start_program(file_manager_command(output_directory_text(), true, true, false));
}

void MainWindow::save_and_report() {
  save_settings();
  show_message("保存完毕！"_gbk);
}

void MainWindow::show_help() { show_message(help_text()); }

void MainWindow::open_in_browser_window(const QString& address) {
  if (!address.isEmpty()) services_.shell.open_url(address);
}

// Window events -------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  save_settings();
  tray_->remove();
  event->accept();
  if (run_active()) {
    // The window goes now; the program ends once the page in progress is done and the run has stopped.
    if (!run_->stop_requested()) run_->request_stop();
    quit_after_run_ = true;
    return;
  }
  if (close_action_) close_action_();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == 按钮选择 && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    open_output_folder();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  fit_outer_size();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  fit_outer_size();
}

// The outer size is fixed, frame included; the client area is what the window manager's frame leaves.
void MainWindow::fit_outer_size() {
  QSize margins = frameGeometry().size() - geometry().size();
  if (margins == frame_margins_) return;
  frame_margins_ = margins;
  setFixedSize(kOuterWidth - margins.width(), kOuterHeight - margins.height());
  centre_on_primary_screen(*this);
}

}  // namespace vd
