// The window's run as the collection tests drive it: the lanes with one lane, direct, no retry, over a
// transport that answers from a page source in memory, or over the network when none is given.
// on_button_clicked does what the window's button does: it starts a run, here turning the loop until the
// run has ended, or, clicked from inside the run (a hook of the fakes), asks the run to stop.
#pragma once

#include <memory>
#include <optional>

#include "collect/run/lanes.h"
#include "tests/support/fake_transport.h"

namespace vd::test {

class WindowRun {
 public:
  WindowRun(RunControls& controls, RegexService& titles, PageSource& web, int parallel_redirects = 1)
      : controls_(controls), titles_(titles) {
    transport_.emplace(web);
    options_.parallel_redirects = parallel_redirects;
  }
  // Over the network, through a transfer loop.
  WindowRun(RunControls& controls, RegexService& titles, int parallel_redirects = 1)
      : controls_(controls), titles_(titles) {
    options_.parallel_redirects = parallel_redirects;
  }

  void keep_pages(PageKeeper* keeper) { options_.keeper = keeper; }
  void set_output_style(const OutputStyle& style) { options_.style = style; }
  void write_to(LineDestination* destination) { options_.shared_output = destination; }
  void set_block_rules(const BlockRules& rules) { options_.block = rules; }

  void on_button_clicked() {
    if (run_ && run_->running()) {
      run_->request_stop();
      return;
    }
    run_ = transport_ ? std::make_unique<LaneRun>(controls_, titles_, *transport_, options_)
                      : std::make_unique<LaneRun>(controls_, titles_, options_);
    run_->run();
  }

  // The transport in memory, and its loop.
  FakeTransport& transport() { return *transport_; }
  Reactor& reactor() { return transport_->reactor(); }

  bool stop_requested() const { return run_ && run_->stop_requested(); }
  const RunSummary& last_summary() const { return run_->last_summary(); }

 private:
  RunControls& controls_;
  RegexService& titles_;
  LaneOptions options_;
  std::optional<FakeTransport> transport_;
  std::unique_ptr<LaneRun> run_;
};

}  // namespace vd::test
