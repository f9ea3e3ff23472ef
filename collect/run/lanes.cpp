#include "collect/run/lanes.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "collect/engines/engine_profile.h"
#include "collect/output/directory_path.h"
#include "collect/output/output_file_name.h"
#include "collect/output/output_records.h"
#include "collect/output/page_keeper.h"
#include "collect/output/record_format.h"
#include "collect/run/keyword_controls.h"
#include "collect/run/keyword_lines.h"
#include "collect/run/page_step.h"
#include "collect/run/run_timing.h"
#include "system/clock.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"
#include "web/proxy_url.h"

namespace vd {

using namespace vd::literals;
using namespace std::chrono_literals;

namespace {

// The troubles a journal line names, in the order that decides a keyword's outcome.
constexpr std::pair<PageOutcome, std::string_view> kJournalTroubles[] = {
    {PageOutcome::verification, "verification"}, {PageOutcome::failed, "failed"},
    {PageOutcome::timed_out, "timed_out"},       {PageOutcome::unrecognized, "unrecognized"},
    {PageOutcome::incomplete, "incomplete"},
};

// "1.5" for one and a half seconds.
std::string seconds_text(LaneClock::duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(time).count());
  return text;
}

// The engine the controls choose now, by its name; empty when none is chosen.
std::string engine_now(RunControls& controls) {
  const auto engine = select_engine(controls.engine_buttons());
  return engine ? engine_name(*engine) : "";
}

std::string way_text(const Proxy& proxy) { return proxy.shown.empty() ? "直连"_gbk : proxy.shown; }

// What status pane 1 says of a page that will be asked for again: the page's own text, but a
// verification page has not stopped its keyword yet.
std::string retry_text(PageOutcome outcome) {
  return outcome == PageOutcome::verification ? "搜索引擎要求验证"_gbk : outcome_status_text(outcome);
}

// A keyword's lines held until it ends, for one file written a whole keyword at a time.
class HeldLines final : public LineDestination {
 public:
  bool write_lines(std::string_view text) override {
    lines += text;
    return true;
  }
  bool failed() const override { return false; }
  const std::string& path() const override { return name; }

  std::string name;   // the file's, for status texts
  std::string lines;  // as they came
};

}  // namespace

// What a keyword of the box met, for the final message and the journal.
struct LaneRun::Met {
  std::vector<PageOutcome> troubles;  // each kind once
  bool unwritable = false;
  bool not_begun = false;          // a block stopped the run before the keyword began
  bool stopped = false;            // the stop ended it before its results did
  std::int32_t occurrence = 1;     // which place of the keyword in the box this is, from 1
  bool read_by_structure = false;  // a page was read by its structure

  void note(PageOutcome kind) {
    if (is_trouble(kind) && std::find(troubles.begin(), troubles.end(), kind) == troubles.end())
      troubles.push_back(kind);
  }
  bool has(PageOutcome kind) const {
    return std::find(troubles.begin(), troubles.end(), kind) != troubles.end();
  }
};

// The keyword a lane collects.
struct LaneRun::KeywordState {
  std::size_t index = 0;  // in the box
  std::string keyword;
  std::string engine;               // at the keyword's start, for the journal
  std::int32_t first_page = 1;      // the first page to request
  std::int32_t page = 0;            // the page in progress, or the last one
  std::int32_t last_requested = 0;  // the last page asked for; first_page - 1 while none was
  std::int32_t page_limit = 0;      // the page limit at the keyword's start, for the journal; 0: none
  std::string previous_links;
  std::int32_t lines = 0;
  bool stopped = false;                    // the stop ended it before its results did
  const JournalEntry* previous = nullptr;  // its last line in the journal resumed
  bool begun = false;                      // its file was opened (or its lines go to the one destination)
  KeywordTarget target;                    // its own file; unused when every keyword goes to one destination
  KeywordLines made;                       // ranks, links written and the style of its lines
  HeldLines held;                          // its lines until it ends, when the one file takes whole keywords
};

struct LaneRun::Lane {
  Lane(int number, RunControls& shared, std::string prefix, std::size_t way)
      : number(number), controls(shared, std::move(prefix)), home_way(way), way(way) {}

  int number;
  KeywordControls controls;
  std::unique_ptr<KeywordState> keyword;  // none: the lane is free

  bool waiting = false;
  After after = After::next_page;
  LaneClock::time_point wake_at{};
  Reactor::TimerId timer = 0;  // the wait's

  std::size_t home_way;      // the lane's own proxy, which each of its pages starts on
  std::size_t way;           // the proxy of the attempt in progress
  int retry = 0;             // retries of the page in progress so far
  PageEntries last_entries;  // of the last attempt, while a retry waits
  PageOutcome last_outcome = PageOutcome::end_of_results;
  bool held_page = false;  // last_entries and last_outcome are a page held back by a block

  std::shared_ptr<const ProfileTable> profiles;  // held for the page, as the window's run holds it
  const EngineProfile* profile = nullptr;
  PageRequest request;
  FetchedPage fetched;
  PageReading reading;
  std::vector<std::string> links;
  std::vector<RedirectReply> answers;
  std::size_t queries_started = 0;
  std::size_t queries_done = 0;
};

LaneRun::LaneRun(RunControls& controls, RegexService& titles, Transport& transport, LaneOptions options)
    : controls_(controls),
      titles_(titles),
      options_(std::move(options)),
      pool_(options_.proxies, options_.retry),
      transport_(transport),
      files_({}, {}) {}

LaneRun::LaneRun(RunControls& controls, RegexService& titles, LaneOptions options)
    : controls_(controls),
      titles_(titles),
      options_(std::move(options)),
      pool_(options_.proxies, options_.retry),
      own_loop_(std::make_unique<TransferLoop>()),
      transport_(*own_loop_),
      files_({}, {}) {}

LaneRun::~LaneRun() {
  Reactor& reactor = transport_.reactor();
  reactor.cancel(stop_timer_);
  for (const auto& lane : lanes_) reactor.cancel(lane->timer);
}

void LaneRun::request_stop() {
  if (!running_) return;
  controls_.set_button_caption("停止采集中"_gbk);
  stop_requested_ = true;
  // Waiting lanes end from the loop, not inside the caller's handler.
  if (stop_timer_ == 0) {
    stop_timer_ = transport_.reactor().call_after(0ms, [this] {
      stop_timer_ = 0;
      advance();
    });
  }
}

const RunSummary& LaneRun::run() {
  start();
  while (running_) transport_.reactor().turn(100ms);
  return summary_;
}

void LaneRun::start() {
  if (running_) return;
  running_ = true;
  controls_.set_button_caption("停止采集"_gbk);
  stop_requested_ = false;
  run_start_ticks_ = tick_count();
  summary_ = {};
  summary_.text = table_text(*active_profiles());
  output_directory_ = with_trailing_separator(output_directory_of(controls_));
  run_total_ = 0;
  if (options_.shared_output == nullptr) make_directory_path(output_directory_);
  files_ = KeywordFiles(output_directory_, options_.journal != nullptr ? options_.journal_path : "");
  if (options_.resume != nullptr) files_.take_up(options_.resume_path, *options_.resume);
  keywords_.clear();
  refused_lines_.clear();
  typed_lossy_.clear();
  // A GBK run's keywords are the box's text in GBK: a keyword typed with characters GBK lacks would be
  // asked for as another keyword, so it is named as typed and not asked for.
  std::map<int, std::string> typed;
  if (summary_.text == TextEncoding::gbk)
    for (KeywordLine& line : keyword_lines(controls_.keyword_text_utf8(), TextEncoding::utf8))
      typed[line.line] = std::move(line.keyword);
  for (KeywordLine& line : keyword_lines(run_keyword_text(controls_, summary_.text), summary_.text)) {
    const auto as_typed = typed.find(line.line);
    const bool lossy = as_typed != typed.end() && is_valid_utf8(as_typed->second) &&
                       gbk_to_utf8(line.keyword) != as_typed->second;
    typed_lossy_.push_back(lossy ? utf8_to_gbk_extended(as_typed->second) : std::string());
    keywords_.push_back(std::move(line.keyword));
    refused_lines_.push_back(line.has_zero_byte ? line.line : 0);
  }
  met_.assign(keywords_.size(), {});
  block_ = {};
  blocked_ = false;
  std::map<std::string, std::int32_t> places;
  for (std::size_t i = 0; i < keywords_.size(); ++i) met_[i].occurrence = ++places[keywords_[i]];
  next_keyword_ = 0;
  lanes_.clear();
  const int jobs = std::max(options_.jobs, 1);
  for (int n = 0; n < jobs; ++n) {
    std::string prefix = jobs > 1 ? "[" + std::to_string(n + 1) + "] " : "";
    lanes_.push_back(std::make_unique<Lane>(n + 1, controls_, std::move(prefix), n % pool_.size()));
  }

  advance();
}

void LaneRun::advance() {
  if (!running_) return;
  if (stop_requested_) end_waiting_lanes();
  bool busy = false;
  for (const auto& lane : lanes_) {
    while (!lane->keyword && !stop_requested_ && next_keyword_ < keywords_.size())
      start_keyword(*lane, next_keyword_++);
    busy = busy || lane->keyword != nullptr;
  }
  if (!busy && (stop_requested_ || next_keyword_ >= keywords_.size())) finish();
}

void LaneRun::refuse_line(int line) {
  summary_.zero_byte_lines.push_back(line);
  controls_.set_status(1, "第"_gbk + integer_text(line) + "行的关键词含有空字符，未采集"_gbk);
}

void LaneRun::start_keyword(Lane& lane, std::size_t index) {
  if (refused_lines_[index] != 0) {
    refuse_line(refused_lines_[index]);
    return;
  }
  const std::string& keyword = keywords_[index];
  if (blocked_) {
    met_[index].not_begun = true;
    return;
  }
  lane.controls.hold_keyword_settings();
  const std::string engine = engine_now(lane.controls);
  const std::string in_path = path_keyword(keyword, summary_.text);  // as files and the journal hold it
  const JournalEntry* previous =
      options_.resume != nullptr ? options_.resume->last(in_path, engine, met_[index].occurrence) : nullptr;
  // In one file written a whole keyword at a time, a keyword that ended badly has its lines there already:
  // it is reported as it ended, not collected a second time.
  const bool in_one_file = previous != nullptr && options_.shared_output != nullptr && options_.shared_size &&
                           previous->size >= 0 && previous->outcome != "unwritable";
  if (previous != nullptr && (previous->outcome == "done" || in_one_file)) {
    for (const auto& [kind, name] : kJournalTroubles)
      if (previous->outcome == name) met_[index].note(kind);
    lane.controls.set_status(1, "已采集过，跳过："_gbk + shown_text(keyword, summary_.text));
    tell(KeywordProgress::Stage::skipped, index, nullptr);
    return;
  }
  if (!typed_lossy_[index].empty()) {
    note_unaskable(lane.controls, summary_, typed_lossy_[index]);
    return;
  }
  if (!keyword_askable_now(lane.controls, summary_, keyword)) return;
  auto state = std::make_unique<KeywordState>();
  state->index = index;
  state->keyword = keyword;
  state->engine = engine;
  state->previous = previous;
  state->page = page_before_first(lane.controls.first_page_text());
  state->first_page = state->page + 1;
  state->last_requested = state->page;
  state->page_limit = std::max(parse_integer(lane.controls.page_limit_text()), 0);
  state->made.style = options_.style;
  lane.keyword = std::move(state);
  // No file is made while the engine is blocked: the keyword begins when the block ends.
  if (block_.trier != nullptr) {
    hold(lane, After::begin);
    return;
  }
  begin_keyword(lane);
}

void LaneRun::begin_keyword(Lane& lane) {
  KeywordState& k = *lane.keyword;
  k.begun = true;
  tell(KeywordProgress::Stage::started, k.index, &k);
  if (options_.shared_output == nullptr) {
    k.target =
        files_.start(path_keyword(k.keyword, summary_.text), lane.controls.extension_text(), k.previous);
    if (!k.target.output.is_open()) {
      // Nothing the engine answered could be kept, so it is not asked: the keyword is only reported.
      lane.controls.set_status(1, unwritable_file_text(k.target.final_path));
      met_[k.index].unwritable = true;
      end_keyword(lane);
      return;
    }
    const std::string start = output_start(options_.style.format);
    if (!start.empty()) k.target.output.write_lines(start);
  } else {
    k.held.name = options_.shared_output->path();
  }
  start_page(lane);
}

void LaneRun::start_page(Lane& lane) {
  KeywordState& k = *lane.keyword;
  // The last page number there is; no page follows it.
  if (k.page >= std::numeric_limits<std::int32_t>::max()) {
    end_keyword(lane);
    return;
  }
  ++k.page;
  lane.retry = 0;
  lane.way = lane.home_way;
  request_page(lane);
}

void LaneRun::request_page(Lane& lane) {
  KeywordState& k = *lane.keyword;
  const LaneClock::time_point now = LaneClock::now();
  const std::optional<std::size_t> way =
      lane.retry == 0 ? pool_.usable(lane.home_way, now) : retry_way(lane, now);
  if (block_.trier != nullptr && block_.trier != &lane) {
    hold(lane, After::request);
    return;
  }
  if (!way) {
    wait(lane, pool_.first_return() - now, After::request);
    return;
  }
  lane.way = *way;
  lane.held_page = false;
  if (lane.retry == 0) {
    lane.controls.set_status(0, "关键词："_gbk + shown_text(k.keyword, summary_.text) + "(页号："_gbk +
                                    integer_text(k.page) + ")");
    lane.controls.set_status(1, "搜索中......"_gbk);
    tell(KeywordProgress::Stage::page, k.index, &k);
  } else {
    lane.controls.set_status(1, "搜索中......(第 "_gbk + integer_text(lane.retry) + " 次重试，"_gbk +
                                    way_text(pool_.proxy(lane.way)) + ")");
  }
  const auto engine = select_engine(lane.controls.engine_buttons());
  if (!engine) {
    end_page(lane, {}, PageOutcome::end_of_results);
    return;
  }
  lane.profiles = active_profiles();
  lane.profile = &(*lane.profiles)[static_cast<int>(*engine)];
  lane.request = page_request(*lane.profile, k.keyword, k.page);
  k.last_requested = k.page;
  transport_.fetch_page(lane.request, proxy_route(lane.way, lane.request.url),
                        [this, &lane](FetchedPage&& page) {
                          on_fetched(lane, std::move(page));
                          advance();
                        });
}

std::optional<std::size_t> LaneRun::retry_way(const Lane& lane, LaneClock::time_point now) const {
  const auto in_use = [&](std::size_t way) {
    for (const auto& other : lanes_)
      if (other.get() != &lane && other->keyword && !other->waiting && other->way == way) return true;
    return false;
  };
  for (std::size_t step = 1; step < pool_.size(); ++step) {
    const std::size_t way = (lane.way + step) % pool_.size();
    if (!pool_.resting(way, now) && !pool_.hot(way, now) && !in_use(way)) return way;
  }
  // No other proxy is free: the lane's own, which has cooled while the retry waited.
  return pool_.usable(lane.way, now);
}

void LaneRun::on_fetched(Lane& lane, FetchedPage&& page) {
  KeywordState& k = *lane.keyword;
  if (options_.keeper != nullptr) options_.keeper->keep(path_keyword(k.keyword, summary_.text), k.page, page);
  lane.fetched = std::move(page);
  lane.reading = read_raw_entries(*lane.profile, lane.fetched, lane.request.url);
  lane.links = redirect_links(*lane.profile, lane.reading);
  lane.answers.assign(lane.links.size(), {});
  lane.queries_started = 0;
  lane.queries_done = 0;
  if (lane.links.empty()) {
    take(lane);
    return;
  }
  start_queries(lane);
}

void LaneRun::start_queries(Lane& lane) {
  const std::size_t at_a_time = static_cast<std::size_t>(std::max(options_.parallel_redirects, 1));
  while (lane.queries_started < lane.links.size() && lane.queries_started - lane.queries_done < at_a_time) {
    const std::size_t index = lane.queries_started++;
    transport_.query_redirect(lane.links[index], proxy_route(lane.way, lane.links[index]),
                              [this, &lane, index](RedirectReply&& reply) {
                                on_reply(lane, index, std::move(reply));
                                advance();
                              });
  }
}

void LaneRun::on_reply(Lane& lane, std::size_t index, RedirectReply&& reply) {
  lane.answers[index] = std::move(reply);
  if (++lane.queries_done == lane.links.size()) {
    take(lane);
    return;
  }
  start_queries(lane);
}

void LaneRun::take(Lane& lane) {
  PageEntries entries =
      take_entries(lane.controls, titles_, *lane.profile, std::move(lane.reading), std::move(lane.answers));
  const PageOutcome outcome = page_outcome(*lane.profile, lane.fetched, entries);
  lane.fetched = {};
  const LaneClock::time_point now = LaneClock::now();
  if (pool_.record(lane.way, outcome, now)) {
    lane.controls.set_status(1, "代理连续三次被要求验证，暂停使用 "_gbk + seconds_text(pool_.rest()) +
                                    " 秒："_gbk + way_text(pool_.proxy(lane.way)));
  }
  if (outcome != PageOutcome::verification) {
    if (block_.trier != nullptr) end_block();
  } else if (!halted() && pool_.all_blocked(options_.block.verify_stop) &&
             wait_out_block(lane, entries, outcome)) {
    return;
  }
  if (is_retried(outcome) && lane.retry < options_.retry.retries && !halted()) {
    ++lane.retry;
    const auto time = retry_wait(options_.retry, lane.retry, draw_jitter());
    lane.controls.set_status(1, retry_text(outcome) + "，"_gbk + seconds_text(time) + " 秒后第 "_gbk +
                                    integer_text(lane.retry) + " 次重试"_gbk);
    lane.last_entries = std::move(entries);
    lane.last_outcome = outcome;
    wait(lane, time, After::request);
    return;
  }
  end_page(lane, std::move(entries), outcome);
}

void LaneRun::end_page(Lane& lane, PageEntries&& entries, PageOutcome outcome) {
  KeywordState& k = *lane.keyword;
  Met& met = met_[k.index];
  met.note(outcome);
  if (entries.incomplete) met.note(PageOutcome::incomplete);
  if (entries.redirect_failed) met.note(PageOutcome::redirect_failed);
  if (entries.read_by_structure) met.read_by_structure = true;
  const std::int32_t total_before = run_total_;
  LineDestination& destination = options_.shared_output == nullptr
                                     ? static_cast<LineDestination&>(k.target.output)
                                 : options_.shared_size ? static_cast<LineDestination&>(k.held)
                                                        : *options_.shared_output;
  const PageOrigin origin{k.keyword, lane.profile != nullptr ? lane.profile->engine : SearchEngine::Baidu,
                          k.page, summary_.text};
  const bool accepted = finish_page(lane.controls, destination, run_total_, entries, outcome,
                                    k.previous_links, origin, &k.made);
  k.lines += run_total_ - total_before;
  if (k.made.lost) met.unwritable = true;
  lane.last_entries = {};
  tell(KeywordProgress::Stage::page, k.index, &k);
  lane.held_page = false;
  const auto pause = std::chrono::milliseconds(pause_milliseconds(lane.controls.pause_text()));
  if (!accepted) {
    // A troubled page is followed by the pause too, so that a blocked or failing engine is not asked
    // faster; only the plain end of a keyword's results goes straight on.
    if (is_trouble(outcome) || entries.incomplete) {
      wait(lane, pause, After::keyword_end);
      return;
    }
    end_keyword(lane);
    return;
  }
  wait(lane, pause, After::next_page);
}

void LaneRun::wait(Lane& lane, LaneClock::duration time, After after) {
  lane.after = after;
  if (halted() || time <= LaneClock::duration::zero()) {
    wake(lane);
    return;
  }
  lane.waiting = true;
  lane.wake_at = LaneClock::now() + time;
  lane.timer =
      transport_.reactor().call_after(std::chrono::ceil<std::chrono::milliseconds>(time), [this, &lane] {
        lane.timer = 0;
        wake(lane);
        advance();
      });
}

void LaneRun::wake(Lane& lane) {
  lane.waiting = false;
  transport_.reactor().cancel(lane.timer);
  lane.timer = 0;
  KeywordState& k = *lane.keyword;
  if (lane.after == After::keyword_end) {
    end_keyword(lane);
    return;
  }
  if (lane.after == After::begin) {
    if (!halted()) {
      begin_keyword(lane);
      return;
    }
    // Stopped before it began: no file, no journal line.
    met_[k.index].not_begun = blocked_;
    lane.keyword.reset();
    return;
  }
  if (lane.after == After::request) {
    if (!halted()) {
      request_page(lane);
    } else if (lane.retry > 0 || lane.held_page) {
      // The retry the stop cuts off: the last attempt is what the page was.
      end_page(lane, std::move(lane.last_entries), lane.last_outcome);
    } else {
      k.stopped = true;
      end_keyword(lane);
    }
    return;
  }
  const std::int32_t limit = parse_integer(lane.controls.page_limit_text());
  const bool limit_reached = limit > 0 && k.page >= limit;
  if (!halted() && !limit_reached) {
    start_page(lane);
    return;
  }
  k.stopped = !limit_reached;
  end_keyword(lane);
}

bool LaneRun::wait_out_block(Lane& lane, PageEntries& entries, PageOutcome outcome) {
  if (block_.trier != nullptr && block_.trier != &lane) {
    // Another lane tries a page again: this one waits for its answer.
    lane.last_entries = std::move(entries);
    lane.last_outcome = outcome;
    lane.held_page = true;
    hold(lane, After::request);
    return true;
  }
  const std::optional<std::chrono::milliseconds> rest =
      block_rest(options_.block, block_.tries, block_.waited);
  if (!rest) {
    block_.trier = nullptr;
    blocked_ = true;
    controls_.set_status(1, blocked_stop_text());
    // Every lane that waits, and every keyword held back, ends now; the others after their page.
    end_waiting_lanes();
    return false;
  }
  block_.trier = &lane;
  ++block_.tries;
  block_.waited += *rest;
  lane.controls.set_status(1, block_rest_text(*rest));
  lane.last_entries = std::move(entries);
  lane.last_outcome = outcome;
  lane.held_page = true;
  wait(lane, *rest, After::request);
  return true;
}

void LaneRun::hold(Lane& lane, After after) {
  lane.after = after;
  if (halted()) {
    wake(lane);
    return;
  }
  lane.waiting = true;
  lane.wake_at = LaneClock::time_point::max();
}

void LaneRun::end_block() {
  // The lanes held back, and the one that rests to try its page again, go on at once.
  for (const auto& lane : lanes_)
    if (lane->waiting && (lane->wake_at == LaneClock::time_point::max() || lane.get() == block_.trier))
      lane->wake_at = LaneClock::now();
  block_ = {};
}

void LaneRun::end_waiting_lanes() {
  for (const auto& lane : lanes_)
    if (lane->waiting) wake(*lane);
}

void LaneRun::end_keyword(Lane& lane) {
  std::unique_ptr<KeywordState> state = std::move(lane.keyword);
  if (!state->begun) return;
  lane.profiles.reset();
  lane.profile = nullptr;
  Met& met = met_[state->index];
  met.stopped = state->stopped;
  // The keyword's lines go into the one file whole, before the journal line that counts them in.
  if (options_.shared_output != nullptr && options_.shared_size && !state->held.lines.empty() &&
      !options_.shared_output->write_lines(state->held.lines)) {
    met.unwritable = true;
    lane.controls.set_status(1, unwritable_file_text(options_.shared_output->path()));
  }
  if (options_.journal != nullptr) {
    write_journal(*state, state->target);
  } else if (options_.shared_output == nullptr && state->target.opened) {
    files_.finish(state->target);
    if (state->target.output.failed()) met.unwritable = true;
  }
  tell(KeywordProgress::Stage::ended, state->index, state.get());
}

ProxyRoute LaneRun::proxy_route(std::size_t way, std::string_view url) const {
  const ProxyRoute& own = pool_.proxy(way).route;
  if (!own.address.empty() || options_.environment_proxies == nullptr) return own;
  // The variables were checked when they were read: what they name reads as a proxy URL.
  const std::string chosen = options_.environment_proxies->proxy_for(url);
  return chosen.empty() ? ProxyRoute{} : read_proxy_url(chosen)->route;
}

void LaneRun::tell(KeywordProgress::Stage stage, std::size_t index, const KeywordState* state) {
  KeywordProgress progress;
  progress.stage = stage;
  progress.index = index;
  progress.total = keywords_.size();
  progress.keyword = keywords_[index];
  progress.text = summary_.text;
  progress.run_lines = run_total_;
  if (state != nullptr) {
    progress.page = state->page;
    progress.lines = state->lines;
    progress.stopped = state->stopped;
  }
  const Met& met = met_[index];
  progress.unwritable = met.unwritable;
  for (const PageOutcome kind : kTroubleOutcomes) {
    if (met.has(kind)) {
      progress.trouble = kind;
      break;
    }
  }
  controls_.keyword_progress(progress);
}

void LaneRun::write_journal(const KeywordState& state, KeywordTarget& target) {
  Met& met = met_[state.index];
  const bool own_file = options_.shared_output == nullptr;
  JournalEntry entry;
  entry.keyword = path_keyword(state.keyword, summary_.text);
  entry.engine = state.engine;
  entry.first_page = state.first_page;
  entry.last_page = state.last_requested;
  entry.page_limit = state.page_limit;
  entry.occurrence = met.occurrence;
  entry.lines = state.lines;
  // The file's name is settled before the line names it, so that a kill after the line leaves the
  // file under that name (in place, or in the hidden folder for the resumed run to move).
  if (own_file) {
    entry.file = files_.settle_name(target);
    if (target.output.failed() || !target.settled) met.unwritable = true;
  } else {
    entry.file = options_.shared_output_file;
    if (options_.shared_size) entry.size = options_.shared_size();
  }
  const auto outcome = [&] {
    if (met.unwritable) return std::string("unwritable");
    for (const auto& [kind, name] : kJournalTroubles)
      if (met.has(kind)) return std::string(name);
    return std::string(state.stopped ? "stopped" : "done");
  };
  entry.outcome = outcome();
  if (met.read_by_structure) entry.read = "auto";
  entry.time = journal_time_now();
  for (int tries = 1;; ++tries) {
    // A keyword whose line did not go out has no finished file: a resumed run collects it again.
    if (!options_.journal->append(entry)) {
      met.unwritable = true;
      controls_.set_status(1, "日志无法写入："_gbk + utf8_to_gbk(options_.journal_path));
      return;
    }
    if (!own_file || !target.settled || files_.finish(target)) return;
    // Another program took the name between the settling and the move: the next free one, named by a
    // line of its own.
    if (tries == 3 || !files_.name_taken(target)) break;
    entry.file = files_.settle_name(target);
    if (!target.settled) break;
    entry.time = journal_time_now();
  }
  met.unwritable = true;
  controls_.set_status(1, unwritable_file_text(target.final_path));
  entry.outcome = "unwritable";
  entry.time = journal_time_now();
  options_.journal->append(entry);
}

void LaneRun::finish() {
  files_.tidy();
  end_run(controls_, summary_, run_total_, run_start_ticks_, stop_requested_);
  summary_.blocked = blocked_;
  for (std::size_t i = 0; i < keywords_.size(); ++i)
    if (met_[i].not_begun) summary_.blocked_keywords.push_back(shown_text(keywords_[i], summary_.text));
  // The keywords the stop cut short, and those it left unbegun.
  if (stop_requested_)
    for (std::size_t i = 0; i < keywords_.size(); ++i)
      if (met_[i].stopped || i >= next_keyword_) note_not_collected(summary_, keywords_[i]);
  for (std::size_t i = 0; i < keywords_.size(); ++i)
    if (met_[i].unwritable) note_unwritable(summary_, keywords_[i]);
  for (const PageOutcome kind : kTroubleOutcomes)
    for (std::size_t i = 0; i < keywords_.size(); ++i)
      if (met_[i].has(kind)) note_trouble(summary_, keywords_[i], kind);
  for (std::size_t i = 0; i < keywords_.size(); ++i)
    if (met_[i].read_by_structure) note_structure_read(summary_, keywords_[i]);
  running_ = false;
  controls_.show_run_message(final_message(summary_));
  if (finished_callback_) finished_callback_();
}

}  // namespace vd
