// The collection run of both front ends: up to N keywords at once, each in a lane with its own proxy and
// pause, all on one transport on the calling thread. The window runs one lane, direct, without retries.
//
// The run is driven by its transport's event loop: start() sets it going and returns; every step after
// it happens in the transport's callbacks and the loop's timers (a lane's pause or back-off is a timer),
// and the finished callback runs when the final message has been shown. run() does the same and turns
// the loop until the end, for a front end without an event loop of its own.
//
// A lane takes the next keyword of the box and runs the page step's stages for it (page_step.h) around
// transfers of the loop: the request, the page read by markers or structure, its redirect queries (up to
// parallel_redirects at a time), the entries, the outcome, and the end-of-results test and writing. A
// page that came as a verification page, failed or timed out is asked for again after a back-off, through
// the next free proxy (retry_way), as the retry policy allows; only the page that ends its retries is
// written and reported. So each keyword's file holds exactly what a run of one lane writes for it.
//
// Settings are read through the controls when the window's run reads them (the engine and the template
// once per keyword, when it starts). Status texts go to the controls, prefixed "[n] " by the lane's number
// when several lanes run. The final message lists the keywords in the order of the box.
//
// Every page that ended in trouble is followed by the lane's pause. When every way's last verify_stop
// pages were verification pages, the run rests (block): the lane whose page made it so asks for that
// page again after each rest of the block rules, while the other lanes hold their requests; a page that
// is no verification page ends the block. When the rests are used up (or there are none) the run stops
// asking: lanes end their keyword after their page in progress, and the keywords not yet begun get no
// file and no journal line and are named in the final message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collect/output/line_destination.h"
#include "collect/output/output_style.h"
#include "collect/reading/result_page.h"
#include "collect/run/collection_run.h"
#include "collect/run/journal.h"
#include "collect/run/keyword_files.h"
#include "collect/run/proxy_pool.h"
#include "collect/run/run_controls.h"
#include "system/reactor.h"
#include "web/transfer_loop.h"
#include "web/transport.h"

namespace vd {

class PageKeeper;
class RegexService;

struct LaneOptions {
  int jobs = 1;
  std::vector<Proxy> proxies;  // empty: direct; lane n starts on proxy n (in turn)
  // Chooses a proxy for each transfer that would go direct (a proxy variable of the environment, as curl
  // follows it); nullptr: direct.
  const EnvironmentProxies* environment_proxies = nullptr;
  RetryPolicy retry;
  int parallel_redirects = 1;
  PageKeeper* keeper = nullptr;           // keeps every fetched page; nullptr: none
  Journal* journal = nullptr;             // a line per keyword at its end; nullptr: none
  std::string journal_path;               // its path (file system's encoding), for the partial files
  const JournalRecord* resume = nullptr;  // skip the keywords it shows done; nullptr: none
  std::string resume_path;                // the journal resumed (file system's encoding)
  OutputStyle style;                      // the lines' format, encoding and duplicates rule
  // Every keyword's lines go here, opened and started by the caller (-o); nullptr: a file per keyword.
  LineDestination* shared_output = nullptr;
  std::string shared_output_file;  // its path as given ("-": standard output), for the journal
  // Set with a journal and shared_output: each keyword's lines are held until the keyword ends and go to
  // shared_output in one piece before its journal line, which gives what this tells then (the file's
  // size) as its size. A resumed run cuts the file back to the last size (MergedFile), and skips a
  // keyword whose lines are in the file already though it ended badly, since collecting it again would
  // write them twice. Empty: lines go to shared_output as they come.
  std::function<std::int64_t()> shared_size;
  BlockRules block;  // when an engine that keeps asking for verification is left alone
};

class LaneRun {
 public:
  // The references must outlive the run; titles must hold the markup pattern.
  LaneRun(RunControls& controls, RegexService& titles, Transport& transport, LaneOptions options);
  // A run over a transfer loop of its own, driven by run().
  LaneRun(RunControls& controls, RegexService& titles, LaneOptions options);
  ~LaneRun();
  LaneRun(const LaneRun&) = delete;
  LaneRun& operator=(const LaneRun&) = delete;

  // Starts a run and returns; the transport's loop carries it on. Nothing happens while one is going.
  void start();
  // Starts a run and turns the transport's loop until it has ended. Returns what the run did. A front end
  // that has more to do meanwhile (the command line's Ctrl-C and status line) sets its own timers or
  // sockets on the loop.
  const RunSummary& run();
  // Asks the run to stop: no keyword starts any more, lanes that wait end their keyword at the loop's
  // next turn, and the others after their page in progress. Nothing happens while no run is going.
  void request_stop();
  // Runs once a run has ended, after its final message.
  void on_finished(std::function<void()> finished) { finished_callback_ = std::move(finished); }

  bool running() const { return running_; }
  bool stop_requested() const { return stop_requested_; }
  const RunSummary& last_summary() const { return summary_; }

 private:
  struct Lane;
  struct KeywordState;
  // What a lane does when its wait ends: ask for the next page, ask for this one (again), end its keyword
  // (the pause after a troubled last page), or begin its keyword (held back by a block).
  enum class After { next_page, request, keyword_end, begin };

  void start_keyword(Lane& lane, std::size_t index);
  void begin_keyword(Lane& lane);
  void start_page(Lane& lane);
  void request_page(Lane& lane);
  // The proxy a retry goes through: the next one (in turn after the last try's) that neither rests, nor
  // has just given a page to be asked for again, nor carries another lane's transfer; else the lane's
  // own unless it rests; nullopt when every proxy rests.
  std::optional<std::size_t> retry_way(const Lane& lane, LaneClock::time_point now) const;
  void on_fetched(Lane& lane, FetchedPage&& page);
  void start_queries(Lane& lane);
  void on_reply(Lane& lane, std::size_t index, RedirectReply&& reply);
  void take(Lane& lane);
  void end_page(Lane& lane, PageEntries&& entries, PageOutcome outcome);
  void wait(Lane& lane, LaneClock::duration time, After after);
  void wake(Lane& lane);
  // No further page is to be asked for: a stop, or a block that stopped the run.
  bool halted() const { return stop_requested_ || blocked_; }
  // A verification page through a way with none left: true when the lane rests (it tries the page
  // again, or waits for the lane that does); false when the run stops asking.
  bool wait_out_block(Lane& lane, PageEntries& entries, PageOutcome outcome);
  // The lane waits until the block ends (or the run stops).
  void hold(Lane& lane, After after);
  void end_block();
  void end_keyword(Lane& lane);
  void end_waiting_lanes();
  // Starts keywords on free lanes and ends the run when nothing is left; after every step.
  void advance();
  // A keyword line with a zero byte in it: not collected, said in status pane 1 and in the final message.
  void refuse_line(int line);
  void write_journal(const KeywordState& state, KeywordTarget& target);
  // The proxy of a transfer to url on way: the way's own, else the environment's choice.
  ProxyRoute proxy_route(std::size_t way, std::string_view url) const;
  // Tells the controls where the keyword at index stands (state: nullptr when it was skipped).
  void tell(KeywordProgress::Stage stage, std::size_t index, const KeywordState* state);
  void finish();

  RunControls& controls_;
  RegexService& titles_;
  LaneOptions options_;
  ProxyPool pool_;
  std::unique_ptr<TransferLoop> own_loop_;
  Transport& transport_;
  KeywordFiles files_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<std::string> keywords_;
  std::vector<int> refused_lines_;  // per keyword of keywords_: its line when it has a zero byte, else 0
  // Per keyword of keywords_: in a GBK run, the keyword as typed (extended GBK) when GBK could not hold
  // it, else empty.
  std::vector<std::string> typed_lossy_;
  // What each keyword of the box met, in the box's order, for the final message.
  struct Met;
  std::vector<Met> met_;
  std::size_t next_keyword_ = 0;
  bool stop_requested_ = false;
  bool running_ = false;
  Reactor::TimerId stop_timer_ = 0;
  std::function<void()> finished_callback_;
  // The block under way: the lane that tries a page again, the tries and the time rested so far.
  struct Block {
    Lane* trier = nullptr;
    int tries = 0;
    std::chrono::milliseconds waited{0};
  };
  Block block_;
  bool blocked_ = false;  // the run stopped asking
  std::int32_t run_start_ticks_ = 0;
  std::string output_directory_;
  std::int32_t run_total_ = 0;
  RunSummary summary_;
};

}  // namespace vd
