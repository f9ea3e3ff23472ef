#include "collect/run/lanes.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "collect/engines/engine_profile.h"
#include "collect/output/directory_path.h"
#include "collect/output/output_records.h"
#include "collect/output/page_keeper.h"
#include "collect/output/record_format.h"
#include "collect/run/keyword_lines.h"
#include "collect/run/page_step.h"
#include "collect/run/run_timing.h"
#include "system/clock.h"
#include "system/event_pump.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"

namespace vd {

using namespace vd::literals;
using namespace std::chrono_literals;

namespace {

// The controls as one lane sees them: the run's own, with the lane's number before its status texts.
class LaneControls final : public RunControls {
 public:
  LaneControls(RunControls& shared, std::string prefix) : shared_(shared), prefix_(std::move(prefix)) {}

  std::string output_directory_text() override { return shared_.output_directory_text(); }
  std::string keyword_text() override { return shared_.keyword_text(); }
  std::string first_page_text() override { return shared_.first_page_text(); }
  std::string extension_text() override { return shared_.extension_text(); }
  std::string pause_text() override { return shared_.pause_text(); }
  std::string page_limit_text() override { return shared_.page_limit_text(); }
  std::string template_text() override { return shared_.template_text(); }
  std::array<bool, kEngineCount> engine_buttons() override { return shared_.engine_buttons(); }
  std::string button_caption() override { return shared_.button_caption(); }
  void set_button_caption(std::string_view caption) override { shared_.set_button_caption(caption); }
  void set_status(int pane, std::string_view text) override {
    if (prefix_.empty()) {
      shared_.set_status(pane, text);
      return;
    }
    shared_.set_status(pane, prefix_ + std::string(text));
  }

 private:
  RunControls& shared_;
  std::string prefix_;
};

// The troubles a journal line names, in the order that decides a keyword's outcome.
constexpr std::pair<PageOutcome, std::string_view> kJournalTroubles[] = {
    {PageOutcome::verification, "verification"},
    {PageOutcome::failed, "failed"},
    {PageOutcome::timed_out, "timed_out"},
    {PageOutcome::unrecognized, "unrecognized"},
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

// What status pane 1 says of a page that will be asked for again.
std::string retry_text(PageOutcome outcome) {
  switch (outcome) {
    case PageOutcome::verification:
      return "搜索引擎要求验证"_gbk;
    case PageOutcome::timed_out:
      return "访问超时"_gbk;
    default:
      return "网页无法访问"_gbk;
  }
}

}  // namespace

// What a keyword of the box met, for the final message and the journal.
struct LaneRun::Met {
  std::vector<PageOutcome> troubles;  // each kind once
  bool unwritable = false;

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
  std::string previous_links;
  std::int32_t lines = 0;
  bool stopped = false;  // the stop ended it before its results did
  KeywordTarget target;  // its own file; unused when every keyword goes to one destination
  KeywordLines made;     // ranks, links written and the style of its lines
};

struct LaneRun::Lane {
  Lane(int number, RunControls& shared, std::string prefix, std::size_t way)
      : number(number), controls(shared, std::move(prefix)), home_way(way), way(way) {}

  int number;
  LaneControls controls;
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

  std::shared_ptr<const ProfileTable> profiles;  // held for the page, as the window's run holds it
  const EngineProfile* profile = nullptr;
  PageRequest request;
  FetchedPage fetched;
  PageReading reading;
  std::vector<std::string> links;
  std::vector<RedirectAnswer> answers;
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
  while (running_) {
    pump_events();
    transport_.reactor().turn(100ms);
  }
  return summary_;
}

void LaneRun::start() {
  if (running_) return;
  running_ = true;
  controls_.set_button_caption("停止采集"_gbk);
  stop_requested_ = false;
  run_start_ticks_ = tick_count();
  summary_ = {};
  output_directory_ = with_trailing_separator(output_directory_of(controls_));
  run_total_ = 0;
  if (options_.shared_output == nullptr) make_directory_path(output_directory_);
  files_ = KeywordFiles(output_directory_, options_.journal != nullptr ? options_.journal_path : "");
  if (options_.resume != nullptr) files_.take_up(options_.resume_path, *options_.resume);
  keywords_.clear();
  refused_lines_.clear();
  for (KeywordLine& line : keyword_lines(controls_.keyword_text())) {
    keywords_.push_back(std::move(line.keyword));
    refused_lines_.push_back(line.has_zero_byte ? line.line : 0);
  }
  met_.assign(keywords_.size(), {});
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
  const std::string engine = engine_now(lane.controls);
  const JournalEntry* previous =
      options_.resume != nullptr ? options_.resume->last(keyword, engine) : nullptr;
  if (previous != nullptr && previous->outcome == "done") {
    lane.controls.set_status(1, "已采集过，跳过："_gbk + keyword);
    tell(KeywordProgress::Stage::skipped, index, nullptr);
    return;
  }
  auto state = std::make_unique<KeywordState>();
  state->index = index;
  state->keyword = keyword;
  state->engine = engine;
  state->page = page_before_first(lane.controls.first_page_text());
  state->first_page = state->page + 1;
  state->last_requested = state->page;
  state->made.style = options_.style;
  lane.keyword = std::move(state);
  KeywordState& k = *lane.keyword;
  tell(KeywordProgress::Stage::started, index, &k);
  if (options_.shared_output == nullptr) {
    k.target = files_.start(keyword, lane.controls.extension_text(), previous);
    if (!k.target.output.is_open()) {
      // Nothing the engine answered could be kept, so it is not asked: the keyword is only reported.
      lane.controls.set_status(1, unwritable_file_text(k.target.final_path));
      met_[index].unwritable = true;
      end_keyword(lane);
      return;
    }
    const std::string start = output_start(options_.style.format);
    if (!start.empty()) k.target.output.write_lines(start);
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
  if (!way) {
    wait(lane, pool_.first_return() - now, After::request);
    return;
  }
  lane.way = *way;
  if (lane.retry == 0) {
    lane.controls.set_status(0, "关键词："_gbk + k.keyword + "(页号："_gbk + integer_text(k.page) + ")");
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
  transport_.fetch_page(lane.request, proxy_url(lane.way, lane.request.url),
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
  if (options_.keeper != nullptr) options_.keeper->keep(k.keyword, k.page, page);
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
    transport_.query_redirect(lane.links[index], proxy_url(lane.way, lane.links[index]),
                              [this, &lane, index](RedirectReply&& reply) {
                                on_reply(lane, index, std::move(reply));
                                advance();
                              });
  }
}

void LaneRun::on_reply(Lane& lane, std::size_t index, RedirectReply&& reply) {
  lane.answers[index] = {std::move(reply.location), std::move(reply.body)};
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
  if (is_retried(outcome) && lane.retry < options_.retry.retries && !stop_requested_) {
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
  const std::int32_t total_before = run_total_;
  LineDestination& destination = options_.shared_output != nullptr
                                     ? *options_.shared_output
                                     : static_cast<LineDestination&>(k.target.output);
  const PageOrigin origin{k.keyword, lane.profile != nullptr ? lane.profile->engine : SearchEngine::Baidu,
                          k.page};
  const bool accepted = finish_page(lane.controls, destination, run_total_, entries, outcome,
                                    k.previous_links, origin, &k.made);
  k.lines += run_total_ - total_before;
  if (k.made.lost) met.unwritable = true;
  lane.last_entries = {};
  tell(KeywordProgress::Stage::page, k.index, &k);
  if (!accepted) {
    end_keyword(lane);
    return;
  }
  wait(lane, std::chrono::milliseconds(pause_milliseconds(lane.controls.pause_text())), After::next_page);
}

void LaneRun::wait(Lane& lane, LaneClock::duration time, After after) {
  lane.after = after;
  if (stop_requested_ || time <= LaneClock::duration::zero()) {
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
  if (lane.after == After::request) {
    if (!stop_requested_) {
      request_page(lane);
    } else if (lane.retry > 0) {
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
  if (!stop_requested_ && !limit_reached) {
    start_page(lane);
    return;
  }
  k.stopped = !limit_reached;
  end_keyword(lane);
}

void LaneRun::end_waiting_lanes() {
  for (const auto& lane : lanes_)
    if (lane->waiting) wake(*lane);
}

void LaneRun::end_keyword(Lane& lane) {
  std::unique_ptr<KeywordState> state = std::move(lane.keyword);
  lane.profiles.reset();
  lane.profile = nullptr;
  Met& met = met_[state->index];
  if (options_.journal != nullptr) {
    write_journal(*state, state->target);
  } else if (options_.shared_output == nullptr && state->target.opened) {
    files_.finish(state->target);
    if (state->target.output.failed()) met.unwritable = true;
  }
  tell(KeywordProgress::Stage::ended, state->index, state.get());
}

std::string LaneRun::proxy_url(std::size_t way, std::string_view url) const {
  const std::string& own = pool_.proxy(way).url;
  if (!own.empty() || options_.environment_proxies == nullptr) return own;
  return options_.environment_proxies->proxy_for(url);
}

void LaneRun::tell(KeywordProgress::Stage stage, std::size_t index, const KeywordState* state) {
  KeywordProgress progress;
  progress.stage = stage;
  progress.index = index;
  progress.total = keywords_.size();
  progress.keyword = keywords_[index];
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
  if (own_file) {
    target.output.close();
    if (target.output.failed()) met.unwritable = true;
  }
  JournalEntry entry;
  entry.keyword = state.keyword;
  entry.engine = state.engine;
  entry.first_page = state.first_page;
  entry.last_page = state.last_requested;
  entry.lines = state.lines;
  entry.file = own_file ? files_.settle_name(target) : options_.shared_output_file;
  const auto outcome = [&] {
    if (met.unwritable) return std::string("unwritable");
    for (const auto& [kind, name] : kJournalTroubles)
      if (met.has(kind)) return std::string(name);
    return std::string(state.stopped ? "stopped" : "done");
  };
  entry.outcome = outcome();
  entry.time = journal_time_now();
  // A keyword whose line did not go out stays in its partial file: a resumed run collects it again.
  if (!options_.journal->append(entry)) {
    met.unwritable = true;
    controls_.set_status(1, "日志无法写入："_gbk + utf8_to_gbk(options_.journal_path));
    return;
  }
  if (!own_file || files_.finish(target)) return;
  met.unwritable = true;
  controls_.set_status(1, unwritable_file_text(target.final_path));
  entry.outcome = "unwritable";
  entry.time = journal_time_now();
  options_.journal->append(entry);
}

void LaneRun::finish() {
  end_run(controls_, summary_, run_total_, run_start_ticks_, stop_requested_);
  for (std::size_t i = 0; i < keywords_.size(); ++i)
    if (met_[i].unwritable) note_unwritable(summary_, keywords_[i]);
  for (const PageOutcome kind : kTroubleOutcomes)
    for (std::size_t i = 0; i < keywords_.size(); ++i)
      if (met_[i].has(kind)) note_trouble(summary_, keywords_[i], kind);
  running_ = false;
  controls_.show_run_message(final_message(summary_));
  if (finished_callback_) finished_callback_();
}

}  // namespace vd
