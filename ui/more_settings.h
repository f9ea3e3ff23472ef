// The window's further settings: the output format and encoding, one file for every keyword, leaving out
// repeated links, keywords at once, proxies, retries, the engine table, a folder to keep pages in, and the
// pause. They live in the settings file after the window's own keys; a file without them, and a window
// whose user never accepted the 更多设置 dialog, reads and writes exactly as before.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "collect/output/output_style.h"
#include "collect/run/proxies.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace vd {

class SettingsFile;

struct MoreSettings {
  RecordFormat format = RecordFormat::template_line;  // 输出格式=template|csv|jsonl
  TextEncoding encoding = TextEncoding::gbk;          // 输出编码=gbk|utf-8
  std::string merged_file;                            // 合并文件=FILE (GBK); empty: a file per keyword
  bool unique_links = false;                          // 去重=真|假
  int jobs = 1;                                       // 同时采集=N, 1 to 64
  std::string proxies;                                // 代理=URL URL … (blank-separated)
  int retries = 0;                                    // 重试次数=N, 0 to 10
  std::string engine_table = "current";               // 引擎表=current|classic|FILE (GBK)
  std::string keep_pages;                             // 保留网页=FOLDER (GBK); empty: none
  int block_wait_minutes = 0;  // 验证等待分钟=N: rest this long instead of stopping when the engine blocks
  bool operator==(const MoreSettings&) const = default;
};

inline constexpr int kMostJobs = 64;
inline constexpr int kMostRetries = 10;
inline constexpr int kMostBlockWaitMinutes = 7 * 24 * 60;

// The keys in the order a save writes them, GBK; 间隔秒 (the pause box's text) is the last.
const std::vector<std::string>& more_settings_keys();

// Reads the keys present in the file's current section over settings; a value out of range or unknown
// keeps the setting as it was. True when the file has any of the keys.
bool read_more_settings(SettingsFile& file, MoreSettings& settings, std::string& pause_text);
void write_more_settings(SettingsFile& file, const MoreSettings& settings, const std::string& pause_text);

// The proxies of the blank- or line-separated text, each checked; an error (UTF-8) names the first bad
// one, with no proxies.
Result<std::vector<Proxy>> proxies_of_text(const std::string& text);

// The 更多设置 dialog over a copy of the settings and the pause text; values() after accept().
class MoreSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  MoreSettingsDialog(const MoreSettings& settings, const QString& pause, QWidget* parent);

  MoreSettings values() const;
  QString pause() const;
  void accept() override;  // refuses bad proxies with a message and stays open

  QComboBox* format_box;
  QComboBox* encoding_box;
  QLineEdit* merged_file_box;
  QCheckBox* unique_box;
  QSpinBox* jobs_box;
  QPlainTextEdit* proxies_box;
  QSpinBox* retries_box;
  QComboBox* table_box;
  QLineEdit* keep_pages_box;
  QSpinBox* block_wait_box;
  QLineEdit* pause_box;
};

}  // namespace vd
