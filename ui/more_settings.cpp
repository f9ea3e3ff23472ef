/*
 * Stores the window's further settings in the settings file under fixed GBK keys and edits them in
 * a Qt dialog. read_more_settings reads each key through a sentinel default, so a missing key
 * leaves its setting as it was, and checks numbers and names before taking them.
 * write_more_settings writes every key back in the order of more_settings_keys(). The dialog fills
 * its widgets from a MoreSettings and the pause text, values() rebuilds a MoreSettings from the
 * widgets, and accept() parses the proxies before letting the dialog close.
 */
#include "ui/more_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>

#include "system/desktop.h"
#include "system/settings_file.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"
#include "text/text_ops.h"
#include "ui/qt_text.h"
#include "ui/typing_filter.h"

namespace vd {

using namespace vd::literals;

namespace {

// Indexes into more_settings_keys(), so the enumerators must keep the same order as that vector's
// entries; read and write look keys up only through these values.
enum MoreKey {
  kFormat,
  kEncoding,
  kMerged,
  kUnique,
  kJobs,
  kProxies,
  kRetries,
  kTable,
  kKeep,
  kBlockWait,
  kPause
};

// Gives the names written to the file and used as the format box's item data; template_line, and
// any value not listed, gives "template".
std::string_view format_name(RecordFormat format) {
  switch (format) {
    case RecordFormat::csv:
      return "csv";
    case RecordFormat::jsonl:
      return "jsonl";
    case RecordFormat::template_line:
      break;
  }
  return "template";
}

// A whole number in [low, high] from the text, else nullopt.
std::optional<int> number_in(const std::string& text, int low, int high) {
  // Only plain digits after trimming pass, so a sign, a decimal point or an inner space gives
  // nullopt.
  const std::string trimmed = trim_spaces(text);
  if (trimmed.empty() ||
      !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The length cap bounds the text before parse_integer, so "00005" gives nullopt although its
  // value is small; "  12 " in 1..64 gives 12 and "65" gives nullopt.
  if (trimmed.size() > 4) return std::nullopt;
  const int value = parse_integer(trimmed);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Shorthand for the dialog's on-screen literals; the file's keys and values use _gbk literals
// instead.
QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Built once on first call and returned by reference; its order matches MoreKey and is the order a
// save writes.
const std::vector<std::string>& more_settings_keys() {
  static const std::vector<std::string> keys = {
      "输出格式"_gbk, "输出编码"_gbk, "合并文件"_gbk, "去重"_gbk,         "同时采集"_gbk, "代理"_gbk,
      "重试次数"_gbk, "引擎表"_gbk,   "保留网页"_gbk, "验证等待分钟"_gbk, "间隔秒"_gbk};
  return keys;
}

bool read_more_settings(SettingsFile& file, MoreSettings& settings, std::string& pause_text) {
  const auto& keys = more_settings_keys();
  bool any = false;
  // A value that is not there reads as this text, which no key takes for a value.
  const std::string missing("\x01");
  const auto read = [&](MoreKey key) -> std::optional<std::string> {
    std::string value = file.read_text(keys[key], missing);
    if (value == missing) return std::nullopt;
    any = true;
    return value;
  };
  // Each setting is overwritten only when its key is present and the value passes its check; an
  // unknown format or encoding name keeps the earlier value.
  if (auto v = read(kFormat))
    if (auto format = record_format_named(trim_spaces(*v))) settings.format = *format;
  if (auto v = read(kEncoding))
    if (auto encoding = text_encoding_named(trim_spaces(*v))) settings.encoding = *encoding;
  if (auto v = read(kMerged)) settings.merged_file = trim_spaces(*v);
  // Any value other than the GBK 真, an empty one included, reads as false.
  if (auto v = read(kUnique)) settings.unique_links = *v == "真"_gbk;
  if (auto v = read(kJobs))
    if (auto n = number_in(*v, 1, kMostJobs)) settings.jobs = *n;
  if (auto v = read(kProxies)) settings.proxies = trim_spaces(*v);
  if (auto v = read(kRetries))
    if (auto n = number_in(*v, 0, kMostRetries)) settings.retries = *n;
  // An empty table is ignored, so engine_table keeps its earlier value, "current" by default.
  if (auto v = read(kTable)) {
    const std::string table = trim_spaces(*v);
    if (!table.empty()) settings.engine_table = table;
  }
  if (auto v = read(kKeep)) settings.keep_pages = trim_spaces(*v);
  if (auto v = read(kBlockWait))
    if (auto n = number_in(*v, 0, kMostBlockWaitMinutes)) settings.block_wait_minutes = *n;
  // The pause text is passed on untrimmed and unchecked.
  if (auto v = read(kPause)) pause_text = *v;
  return any;
}

// Every key is written on each save, so a later read_more_settings on the same section returns
// true.
void write_more_settings(SettingsFile& file, const MoreSettings& settings, const std::string& pause_text) {
  const auto& keys = more_settings_keys();
  file.write_text(keys[kFormat], format_name(settings.format));
  // Any encoding other than utf8 is written as "gbk".
  file.write_text(keys[kEncoding], settings.encoding == TextEncoding::utf8 ? "utf-8" : "gbk");
  file.write_text(keys[kMerged], settings.merged_file);
  file.write_text(keys[kUnique], settings.unique_links ? "真"_gbk : "假"_gbk);
  file.write_text(keys[kJobs], std::to_string(settings.jobs));
  file.write_text(keys[kProxies], settings.proxies);
  file.write_text(keys[kRetries], std::to_string(settings.retries));
  file.write_text(keys[kTable], settings.engine_table);
  file.write_text(keys[kKeep], settings.keep_pages);
  file.write_text(keys[kBlockWait], std::to_string(settings.block_wait_minutes));
  file.write_text(keys[kPause], pause_text);
}

// Splits on spaces, tabs, CR and LF; a run of separators yields empty words, which are skipped,
// and empty text gives an empty list. The first word parse_proxy rejects ends the scan, and the
// result carries only the error naming that word.
Result<std::vector<Proxy>> proxies_of_text(const std::string& text) {
  std::vector<Proxy> list;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(" \t\r\n", start);
    const std::string_view word =
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!word.empty()) {
      Result<Proxy> parsed = parse_proxy(word);
      if (!parsed.ok()) return {ErrorCode::invalid, std::string(word) + ": " + parsed.message()};
      list.push_back(std::move(parsed).value());
    }
    // Without this break, end + 1 on npos would wrap to 0 and restart the scan from the beginning.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return list;
}

MoreSettingsDialog::MoreSettingsDialog(const MoreSettings& settings, const QString& pause, QWidget* parent)
    : QDialog(parent) {
  setObjectName("更多设置");
  setWindowTitle(utf8("更多设置"));
  auto* form = new QFormLayout(this);

  format_box = new QComboBox(this);
  format_box->addItem(utf8("模板（保存模板）"), "template");
  format_box->addItem("csv", "csv");
  format_box->addItem("jsonl", "jsonl");
  // format_name returns literals, so data() is NUL-terminated here; findData matches it against
  // the item data given above.
  format_box->setCurrentIndex(format_box->findData(QString::fromLatin1(format_name(settings.format).data())));
  form->addRow(utf8("输出格式："), format_box);

  encoding_box = new QComboBox(this);
  encoding_box->addItem("GBK", "gbk");
  encoding_box->addItem("UTF-8", "utf-8");
  // Index 1 is the UTF-8 item, following the addItem order.
  encoding_box->setCurrentIndex(settings.encoding == TextEncoding::utf8 ? 1 : 0);
  form->addRow(utf8("模板行编码："), encoding_box);

  merged_file_box = new QLineEdit(gbk_to_qstring(settings.merged_file), this);
  merged_file_box->setPlaceholderText(utf8("留空：每个关键词一个文件"));
  form->addRow(utf8("全部写入一个文件："), merged_file_box);

  unique_box = new QCheckBox(utf8("同一关键词不写重复的网址"), this);
  unique_box->setChecked(settings.unique_links);
  form->addRow(QString(), unique_box);

  jobs_box = new QSpinBox(this);
  jobs_box->setRange(1, kMostJobs);
  jobs_box->setValue(settings.jobs);
  form->addRow(utf8("同时采集关键词数："), jobs_box);

  proxies_box = new QPlainTextEdit(this);
  proxies_box->setPlaceholderText(utf8("每行一个，如 http://127.0.0.1:8080；留空：直接连接"));
  QString proxies = gbk_to_qstring(settings.proxies);
  // The file keeps proxies blank-separated; the box shows one a line, and values() joins any
  // whitespace back into single spaces.
  proxies.replace(QChar(' '), QChar('\n'));
  proxies_box->setPlainText(proxies);
  proxies_box->setFixedHeight(72);
  form->addRow(utf8("代理："), proxies_box);

  retries_box = new QSpinBox(this);
  retries_box->setRange(0, kMostRetries);
  retries_box->setValue(settings.retries);
  form->addRow(utf8("出错重试次数："), retries_box);

  table_box = new QComboBox(this);
  table_box->setEditable(true);
  table_box->addItems({"current", "classic", "auto"});
  // The box is editable so a table file path can be typed; setEditText keeps a stored value that
  // is not one of the three items.
  table_box->setEditText(gbk_to_qstring(settings.engine_table));
  table_box->setToolTip(
      utf8("current：当前引擎表；classic：经典引擎表；auto：按网页结构读取；或一个引擎表文件的路径"));
  form->addRow(utf8("引擎表："), table_box);

  keep_pages_box = new QLineEdit(gbk_to_qstring(settings.keep_pages), this);
  keep_pages_box->setPlaceholderText(utf8("留空：不保留"));
  form->addRow(utf8("保留网页的文件夹："), keep_pages_box);

  block_wait_box = new QSpinBox(this);
  block_wait_box->setRange(0, kMostBlockWaitMinutes);
  block_wait_box->setValue(settings.block_wait_minutes);
  block_wait_box->setToolTip(utf8("搜索引擎一再要求验证时，不停止而等待再试的分钟数（0：停止）"));
  form->addRow(utf8("被要求验证时等待（分钟）："), block_wait_box);

  pause_box = new QLineEdit(pause, this);
  // Typing in the pause box goes through TypingFilter's decimal filter; pause() still returns the
  // text as it stands.
  pause_box->installEventFilter(TypingFilter::decimal_typing(pause_box));
  form->addRow(utf8("间隔秒："), pause_box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(utf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(utf8("取消"));
  // Connected to the overriding accept, so OK runs the proxy check first.
  connect(buttons, &QDialogButtonBox::accepted, this, &MoreSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &MoreSettingsDialog::reject);
  form->addRow(buttons);
}

MoreSettings MoreSettingsDialog::values() const {
  MoreSettings s;
  // Falls back to template_line if the item data names no known format.
  s.format = record_format_named(format_box->currentData().toString().toStdString())
                 .value_or(RecordFormat::template_line);
  s.encoding = encoding_box->currentIndex() == 1 ? TextEncoding::utf8 : TextEncoding::gbk;
  s.merged_file = trim_spaces(qstring_to_gbk(merged_file_box->text()));
  s.unique_links = unique_box->isChecked();
  s.jobs = jobs_box->value();
  // Any whitespace run splits and empties are dropped, so "a\n\n b" is stored as "a b".
  QStringList words = proxies_box->toPlainText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  s.proxies = qstring_to_gbk(words.join(' '));
  s.retries = retries_box->value();
  s.engine_table = trim_spaces(qstring_to_gbk(table_box->currentText()));
  // An empty table becomes "current", so a save never stores an empty table.
  if (s.engine_table.empty()) s.engine_table = "current";
  s.keep_pages = trim_spaces(qstring_to_gbk(keep_pages_box->text()));
  s.block_wait_minutes = block_wait_box->value();
  return s;
}

QString MoreSettingsDialog::pause() const { return pause_box->text(); }

void MoreSettingsDialog::accept() {
  // Checks the same joined text values() would store; on an error the message is shown and
  // QDialog::accept is not reached, so the dialog stays open. The error text is UTF-8 and is
  // turned into GBK for show_message.
  const Result<std::vector<Proxy>> proxies = proxies_of_text(values().proxies);
  if (!proxies.ok()) {
    show_message("代理写得不对："_gbk + utf8_to_gbk(proxies.message()));
    return;
  }
  QDialog::accept();
}

}  // namespace vd
