#include "collect/run/collection_run.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "collect/output/directory_path.h"
#include "collect/output/output_file_name.h"
#include "collect/output/output_records.h"
#include "collect/output/record_format.h"
#include "collect/run/control_defaults.h"
#include "collect/run/keyword_lines.h"
#include "collect/run/page_step.h"
#include "collect/run/run_timing.h"
#include "system/clock.h"
#include "system/desktop.h"
#include "system/event_pump.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"

namespace vd {

using namespace vd::literals;

namespace {

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

void add_once(std::vector<std::string>& keywords, const std::string& keyword) {
  if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) keywords.push_back(keyword);
}

}  // namespace

namespace {

// Where the summary keeps the keywords of each kind of trouble.
using KeywordList = std::vector<std::string> RunSummary::*;
constexpr std::pair<PageOutcome, KeywordList> kTroubleLists[] = {
    {PageOutcome::verification, &RunSummary::verification_keywords},
    {PageOutcome::failed, &RunSummary::failed_keywords},
    {PageOutcome::timed_out, &RunSummary::timed_out_keywords},
    {PageOutcome::unrecognized, &RunSummary::unrecognized_keywords},
    {PageOutcome::incomplete, &RunSummary::incomplete_keywords},
    {PageOutcome::redirect_failed, &RunSummary::redirect_failed_keywords},
};

KeywordList trouble_list(PageOutcome kind) {
  for (const auto& [outcome, list] : kTroubleLists)
    if (outcome == kind) return list;
  return nullptr;
}

}  // namespace

std::string empty_directory_text(std::string_view directory) {
  return "保存目录为空，改用默认目录："_gbk + std::string(directory);
}

const std::vector<std::string>& RunSummary::troubled_keywords(PageOutcome kind) const {
  static const std::vector<std::string> kNone;
  const KeywordList list = trouble_list(kind);
  return list == nullptr ? kNone : this->*list;
}

bool RunSummary::hit_trouble() const {
  for (const PageOutcome kind : kTroubleOutcomes)
    if (!troubled_keywords(kind).empty()) return true;
  return false;
}

void note_trouble(RunSummary& summary, const std::string& keyword, PageOutcome outcome) {
  if (const KeywordList list = trouble_list(outcome)) add_once(summary.*list, keyword);
}

void note_unwritable(RunSummary& summary, const std::string& keyword) {
  add_once(summary.unwritable_keywords, keyword);
}

std::string final_text(std::int32_t total, std::int64_t elapsed_ms) {
  return "已采集完成！总采集数量 "_gbk + integer_text(total) + " 耗时 "_gbk + format_elapsed(elapsed_ms);
}

std::string final_message(const RunSummary& summary) {
  std::string message = summary.final_text;
  if (!summary.unwritable_keywords.empty()) {
    message += "\n";
    message += "以下关键词的结果未能写入文件："_gbk + joined(summary.unwritable_keywords, "，"_gbk);
  }
  if (!summary.zero_byte_lines.empty()) {
    std::vector<std::string> numbers;
    for (const int line : summary.zero_byte_lines) numbers.push_back(integer_text(line));
    message += "\n";
    message += "以下行的关键词含有空字符，未采集："_gbk + joined(numbers, "，"_gbk);
  }
  for (const PageOutcome kind : kTroubleOutcomes) {
    const std::vector<std::string>& keywords = summary.troubled_keywords(kind);
    if (!keywords.empty()) message += "\n" + trouble_line(kind, joined(keywords, "，"_gbk));
  }
  return message;
}

std::vector<std::string> run_keywords(std::string_view keyword_text) {
  std::vector<std::string> keywords;
  for (KeywordLine& line : keyword_lines(keyword_text))
    if (!line.has_zero_byte) keywords.push_back(std::move(line.keyword));
  return keywords;
}

std::int32_t page_before_first(std::string_view first_page_text) {
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(parse_integer(first_page_text)) - 1, 0));
}

std::int32_t pause_milliseconds(std::string_view pause_text) {
  const std::int64_t ms = static_cast<std::int64_t>(parse_integer(pause_text)) * 1000;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::string output_directory_of(RunControls& controls) {
  std::string directory = controls.output_directory_text();
  // An empty box would make "/" the folder; it means the default one, and the status bar says so.
  if (directory.empty()) {
    directory = default_output_directory();
    controls.set_status(1, empty_directory_text(directory));
  }
  return directory;
}

void end_run(RunControls& controls, RunSummary& summary, std::int32_t total, std::int32_t start_ticks,
             bool stopped) {
  controls.set_button_caption("开始采集"_gbk);
  controls.set_status(0, "就绪"_gbk);
  // Both ticks as signed 32-bit values, no correction for a wrap of the counter.
  const std::int64_t elapsed = static_cast<std::int64_t>(tick_count()) - start_ticks;
  summary.total = total;
  summary.final_text = final_text(total, elapsed);
  summary.stopped = stopped;
  controls.set_status(1, summary.final_text);
}

}  // namespace vd
