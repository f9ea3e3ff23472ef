/*
 * Builds the parts of a collection run that do not depend on how it is driven: the GBK texts for
 * the status panes and the final message, the bookkeeping of RunSummary's keyword lists, and the
 * reading of the keyword, first-page and pause boxes as numbers and lists. Each kind of page
 * trouble reaches its summary list through kTroubleLists, a table of pointers to members, so
 * note_trouble, troubled_keywords and hit_trouble share one mapping. Keywords are stored as
 * shown_text renders them under the summary's text encoding at the moment they are noted. end_run
 * fills total, final_text and stopped, which final_message then reads, so the message is complete
 * only after end_run.
 */
#include "collect/run/collection_run.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "collect/output/directory_path.h"
#include "collect/output/line_template.h"
#include "collect/output/output_file_name.h"
#include "collect/output/output_records.h"
#include "collect/output/record_format.h"
#include "collect/run/control_defaults.h"
#include "collect/run/keyword_controls.h"
#include "collect/run/keyword_lines.h"
#include "collect/run/page_step.h"
#include "collect/run/run_timing.h"
#include "system/clock.h"
#include "system/desktop.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"

namespace vd {

using namespace vd::literals;

namespace {

// The separator goes in only once something is already there: {"a", "b"} with "，" gives "a，b", and
// an empty list gives an empty text.
std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

// A linear search, so the list keeps the order in which keywords were first noted; each call costs
// the length of the list.
void add_once(std::vector<std::string>& keywords, const std::string& keyword) {
  if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) keywords.push_back(keyword);
}

}  // namespace

namespace {

// Where the summary keeps the keywords of each kind of trouble.
using KeywordList = std::vector<std::string> RunSummary::*;
// The order of this table does not set the order of the message lines; final_message and
// hit_trouble walk kTroubleOutcomes. An outcome missing from this table has no list.
constexpr std::pair<PageOutcome, KeywordList> kTroubleLists[] = {
    {PageOutcome::verification, &RunSummary::verification_keywords},
    {PageOutcome::failed, &RunSummary::failed_keywords},
    {PageOutcome::timed_out, &RunSummary::timed_out_keywords},
    {PageOutcome::unrecognized, &RunSummary::unrecognized_keywords},
    {PageOutcome::incomplete, &RunSummary::incomplete_keywords},
    {PageOutcome::redirect_failed, &RunSummary::redirect_failed_keywords},
};

// A null pointer-to-member stands for "no list"; every caller tests for it before dereferencing.
KeywordList trouble_list(PageOutcome kind) {
  for (const auto& [outcome, list] : kTroubleLists)
    if (outcome == kind) return list;
  return nullptr;
}

}  // namespace

std::string blocked_line(const std::vector<std::string>& not_begun) {
  if (not_begun.empty()) return "搜索引擎一再要求验证，采集已中止"_gbk;
  return "以下 "_gbk + integer_text(static_cast<std::int32_t>(not_begun.size())) +
         " 个关键词因搜索引擎要求验证未采集："_gbk + joined(not_begun, "，"_gbk);
}

std::string block_rest_text(std::chrono::milliseconds rest) {
  return "搜索引擎一再要求验证，"_gbk + format_elapsed(rest.count()) + "后再试一页"_gbk;
}

std::string blocked_stop_text() { return "搜索引擎一再要求验证，不再搜索"_gbk; }

std::string empty_directory_text(std::string_view directory) {
  return "保存目录为空，改用默认目录："_gbk + std::string(directory);
}

const std::vector<std::string>& RunSummary::troubled_keywords(PageOutcome kind) const {
  // A static empty list, so that a reference can be returned even for an outcome that has no list.
  static const std::vector<std::string> kNone;
  const KeywordList list = trouble_list(kind);
  return list == nullptr ? kNone : this->*list;
}

bool RunSummary::hit_trouble() const {
  // Unaskable keywords count as trouble even though they are not a PageOutcome: their files lack
  // results the engine has.
  if (!unaskable_keywords.empty()) return true;
  for (const PageOutcome kind : kTroubleOutcomes)
    if (!troubled_keywords(kind).empty()) return true;
  return false;
}

void note_trouble(RunSummary& summary, const std::string& keyword, PageOutcome outcome) {
  // Any outcome outside the table, a successful page among them, falls through here and is
  // recorded nowhere.
  if (const KeywordList list = trouble_list(outcome))
    add_once(summary.*list, shown_text(keyword, summary.text));
}

void note_structure_read(RunSummary& summary, const std::string& keyword) {
  add_once(summary.structure_read_keywords, shown_text(keyword, summary.text));
}

void note_unwritable(RunSummary& summary, const std::string& keyword) {
  add_once(summary.unwritable_keywords, shown_text(keyword, summary.text));
}

bool keyword_askable_now(RunControls& controls, RunSummary& summary, const std::string& keyword) {
  const auto engine = select_engine(controls.engine_buttons());
  // With no engine chosen there is no table to check against, so the keyword passes and nothing is
  // recorded.
  if (!engine) return true;
  // The table is held through a shared_ptr for the check, so it stays alive even if the active
  // table is replaced meanwhile; it is indexed by the engine's enum value.
  const std::shared_ptr<const ProfileTable> profiles = active_profiles();
  if (keyword_askable((*profiles)[static_cast<int>(*engine)], keyword)) return true;
  note_unaskable(controls, summary, shown_text(keyword, summary.text));
  return false;
}

void note_unaskable(RunControls& controls, RunSummary& summary, const std::string& shown) {
  add_once(summary.unaskable_keywords, shown);
  // The status pane is set on every call, even when the keyword is already in the list.
  controls.set_status(1, "搜索引擎无法按原样搜索该关键词，未采集："_gbk + shown);
}

std::string RunControls::keyword_text_utf8() { return utf8_text(keyword_text()); }
std::string RunControls::template_text_utf8() { return utf8_text(template_text()); }

std::string run_keyword_text(RunControls& controls, TextEncoding text) {
  return text == TextEncoding::utf8 ? controls.keyword_text_utf8() : controls.keyword_text();
}

void note_not_collected(RunSummary& summary, const std::string& keyword) {
  // A plain push_back, not add_once, so a keyword given twice and cut short twice is named twice.
  summary.not_collected_keywords.push_back(shown_text(keyword, summary.text));
}

std::string final_text(std::int32_t total, std::int64_t elapsed_ms, bool stopped) {
  return (stopped ? "已停止！总采集数量 "_gbk : "已采集完成！总采集数量 "_gbk) + integer_text(total) +
         " 耗时 "_gbk + format_elapsed(elapsed_ms);
}

std::string final_message(const RunSummary& summary) {
  std::string message = summary.final_text;
  if (summary.stopped && !summary.not_collected_keywords.empty()) {
    // A list of thousands would bury the rest of the message: the first names and the count.
    constexpr std::size_t kMaxNamesShown = 20;
    const std::vector<std::string>& keywords = summary.not_collected_keywords;
    // With 25 keywords, the first 20 are named, the count says 25, and "……" marks the rest.
    const std::vector<std::string> shown(keywords.begin(),
                                         keywords.begin() + std::min(keywords.size(), kMaxNamesShown));
    message += "\n";
    message += "因停止未采集或未采集完的关键词 "_gbk +
               integer_text(static_cast<std::int32_t>(keywords.size())) + " 个："_gbk +
               joined(shown, "，"_gbk) + (keywords.size() > shown.size() ? "……"_gbk : "");
  }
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
  if (!summary.unaskable_keywords.empty()) {
    message += "\n";
    message += "以下关键词含有GBK没有的字符，搜索引擎的请求无法按原样带上，未采集："_gbk +
               joined(summary.unaskable_keywords, "，"_gbk);
  }
  for (const PageOutcome kind : kTroubleOutcomes) {
    const std::vector<std::string>& keywords = summary.troubled_keywords(kind);
    if (!keywords.empty()) message += "\n" + trouble_line(kind, joined(keywords, "，"_gbk));
  }
  if (!summary.structure_read_keywords.empty())
    message +=
        "\n" + "以下关键词的网页按结构推断读取："_gbk + joined(summary.structure_read_keywords, "，"_gbk);
  // blocked_line with an empty list gives the line saying the run stopped asking.
  if (summary.blocked) message += "\n" + blocked_line(summary.blocked_keywords);
  return message;
}

std::vector<std::string> run_keywords(std::string_view keyword_text, TextEncoding text) {
  std::vector<std::string> keywords;
  for (KeywordLine& line : keyword_lines(keyword_text, text))
    if (!line.has_zero_byte) keywords.push_back(std::move(line.keyword));
  return keywords;
}

std::int32_t page_before_first(std::string_view first_page_text) {
  // Worked in 64 bits so that subtracting 1 cannot wrap: "3" gives 2, while "0" or "1" gives 0.
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(parse_integer(first_page_text)) - 1, 0));
}

std::int32_t pause_milliseconds(std::string_view pause_text) {
  // "5" gives 5000; 3,000,000 seconds would be 3e9 ms and is clamped to 2147483647. A negative box
  // stays negative.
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
  summary.final_text = final_text(total, elapsed, stopped);
  summary.stopped = stopped;
  controls.set_status(1, summary.final_text);
}

}  // namespace vd
