// What a collection run reports and the pieces of a run that do not depend on how it is driven: the run's
// summary and final message, the keyword box's keywords, the first page and the pause as numbers, the
// output folder and the end of a run. The run itself is the lanes' (lanes.h).
//
// Every setting is read through RunControls at the moment it is used: the output folder when the run
// starts (an empty box meaning the default folder), the keyword box when the run starts, the first
// page, the extension, the engine and the template per keyword (held for all its pages, so that one file
// never mixes engines), the pause and the page limit after each page.
//
// After verify_stop verification pages in a row the run stops asking (or first rests, and tries one page
// again, for as long as the block rules allow): the keywords not yet begun get no file and are named in
// the final message.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/output/keyword_output.h"
#include "collect/output/output_style.h"
#include "collect/reading/page_outcome.h"
#include "collect/run/proxy_pool.h"
#include "collect/run/run_controls.h"

namespace vd {

class PageKeeper;
class RegexService;
struct KeywordLines;

// What the last run did, for front ends that report more than the message box (the command line's exit
// status). Texts are GBK.
struct RunSummary {
  std::int32_t total = 0;  // lines that reached the keywords' files
  std::string
      final_text;  // "已采集完成！总采集数量 ..." (after a stop "已停止！...") as shown in status pane 1
  std::vector<std::string> unwritable_keywords;  // keywords whose output file could not be opened or written
  std::vector<int> zero_byte_lines;  // lines of the keyword box refused for a zero byte in them, 1-based
  // Keywords, in run order, that met at least one page of each kind of trouble; a keyword can be in
  // more than one list.
  std::vector<std::string> verification_keywords;     // the engine asked for verification
  std::vector<std::string> failed_keywords;           // a request brought back nothing
  std::vector<std::string> timed_out_keywords;        // a request ran out of time
  std::vector<std::string> unrecognized_keywords;     // a page's structure was not one the table knows
  std::vector<std::string> incomplete_keywords;       // a page was not had whole
  std::vector<std::string> redirect_failed_keywords;  // a redirect query gave no target
  // Keywords not asked for: the engine's requests carry GBK, which lacks some of their characters.
  std::vector<std::string> unaskable_keywords;
  // The run's text (the table's). The lists hold the keywords as status texts show them: GBK, extended
  // (shown_text) for a keyword of a UTF-8 run.
  TextEncoding text = TextEncoding::gbk;
  // Keywords, in run order, of which a page was read by its structure because the table's expressions
  // read nothing on it: their results are there, but the table needs a look.
  std::vector<std::string> structure_read_keywords;
  bool stopped = false;
  // The engine kept asking for verification and the run stopped asking; the keywords it then did not
  // begin, in run order.
  bool blocked = false;
  std::vector<std::string> blocked_keywords;
  // After a stop: the keywords, in run order, that it cut short or left unbegun (a keyword given twice
  // is there twice when both were).
  std::vector<std::string> not_collected_keywords;

  // The list for a kind of trouble (one of kTroubleOutcomes).
  const std::vector<std::string>& troubled_keywords(PageOutcome kind) const;
  // Any keyword met a troubled page, or was not asked for: the files may lack results the engine has.
  bool hit_trouble() const;
};

// "保存目录为空，改用默认目录：" + the folder, GBK: status pane 1 when a run starts with an empty folder box.
std::string empty_directory_text(std::string_view directory);
// The folder box's text; when the box is empty, the default folder, and status pane 1 says so.
std::string output_directory_of(RunControls& controls);
// Adds the keyword, once, to the list of the outcome's kind of trouble; other outcomes add nothing.
void note_trouble(RunSummary& summary, const std::string& keyword, PageOutcome outcome);
// Adds the keyword, once, to the keywords of which a page was read by its structure.
void note_structure_read(RunSummary& summary, const std::string& keyword);
// Adds the keyword, once, to the keywords whose output file could not be opened or written.
void note_unwritable(RunSummary& summary, const std::string& keyword);
// When the engine the controls choose now cannot be asked for the keyword as it is (keyword_askable):
// status pane 1 and, once, the summary's list say so, and the result is false.
bool keyword_askable_now(RunControls& controls, RunSummary& summary, const std::string& keyword);
// Names the keyword (as shown: extended GBK) among those that could not be asked for, in the summary
// and status pane 1.
void note_unaskable(RunControls& controls, RunSummary& summary, const std::string& shown);
// The final message's line for a blocked run: "以下 N 个关键词因搜索引擎要求验证未采集：" and their names,
// or, when it left none, that it stopped. GBK.
std::string blocked_line(const std::vector<std::string>& not_begun);
// Status pane 1 while a blocked run rests before it tries a page again, and when it stops asking. GBK.
std::string block_rest_text(std::chrono::milliseconds rest);
std::string blocked_stop_text();
// Adds the keyword to the keywords a stop cut short or left unbegun.
void note_not_collected(RunSummary& summary, const std::string& keyword);
// "已采集完成！总采集数量 " + total + " 耗时 " + the elapsed time (format_elapsed), GBK; a stopped run's
// begins "已停止！" in place of "已采集完成！".
std::string final_text(std::int32_t total, std::int64_t elapsed_ms, bool stopped = false);
// The end of a run, for every front end's run: the button shows "开始采集" again, status pane 0 "就绪" and
// pane 1 the final text; the summary takes the total, the final text and whether the run was stopped.
void end_run(RunControls& controls, RunSummary& summary, std::int32_t total, std::int32_t start_ticks,
             bool stopped);
// The final message: summary.final_text, then after a stop a line with the number of keywords it left
// uncollected and their names (the first kMaxNamesShown of them), then a line naming the keywords whose
// files could not be written, a line naming the keyword lines refused for a zero byte, a line naming the
// keywords that could not be asked for, then one line per kind
// of trouble naming the keywords it hit, each list in its own order, then "以下关键词的网页按结构推断读取："
// with the keywords of which a page was read by its structure; last, for a blocked run, the count and names
// of the keywords it did not begin.
std::string final_message(const RunSummary& summary);

// The keywords of the keyword box in run order: its lines (ended by CR LF, LF or CR), trimmed, empty ones
// and ones with a zero byte left out. Text GBK, or UTF-8 as text says.
std::vector<std::string> run_keywords(std::string_view keyword_text, TextEncoding text = TextEncoding::gbk);
// The keyword box as a run with text reads it: keyword_text, or keyword_text_utf8 for UTF-8.
std::string run_keyword_text(RunControls& controls, TextEncoding text);
// The page before the first one requested: the first page box minus 1, at least 0.
std::int32_t page_before_first(std::string_view first_page_text);
// The pause box in milliseconds: its whole seconds (parse_integer) times 1000, kept within 32 bits.
std::int32_t pause_milliseconds(std::string_view pause_text);

}  // namespace vd
