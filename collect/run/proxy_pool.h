// Retries of troubled pages and the proxies they go through: the back-off before each retry, and the
// rest a proxy takes after three verification pages in a row.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "collect/reading/page_outcome.h"
#include "collect/run/proxies.h"

namespace vd {

using LaneClock = std::chrono::steady_clock;

struct RetryPolicy {
  int retries = 0;                          // further requests of a troubled page
  std::chrono::milliseconds backoff{5000};  // the wait before the first retry
  bool rest_proxies = false;                // three verification pages in a row rest a proxy
};

// The pages that a retry may mend: a verification page, a failure (a proxy not reached included), a
// time-out and a page that did not arrive whole. A page the table does not recognize is no better the
// second time.
bool is_retried(PageOutcome outcome);

// The wait before retry number `retry` (1 for the first): the back-off doubled for each retry after the
// first, times 1 + jitter (jitter from 0 to 0.1, drawn by the caller), so that lanes blocked together do
// not all come back at the same moment, and never less than the back-off itself.
std::chrono::milliseconds retry_wait(const RetryPolicy& policy, int retry, double jitter);

// A fresh jitter value for retry_wait, from 0 up to 0.1.
double draw_jitter();

// What a run does when the engine keeps asking for verification.
struct BlockRules {
  // Verification pages in a row, through every way, after which the run stops asking; 0: never.
  int verify_stop = 3;
  // How long a run may rest, in all, before it stops instead; 0: it stops at once.
  std::chrono::milliseconds wait{0};
  // The rest before the first try of one page, doubled for each further try, at most longest_try.
  std::chrono::milliseconds first_try{std::chrono::minutes(5)};
  std::chrono::milliseconds longest_try{std::chrono::minutes(60)};
};

// The rest before try number `tries` + 1 of a blocked run that has rested `waited` so far: the first
// try's rest doubled per earlier try, at most the longest, and never more than what is left of the wait;
// nullopt when the wait is used up (or was none).
std::optional<std::chrono::milliseconds> block_rest(const BlockRules& rules, int tries,
                                                    std::chrono::milliseconds waited);

// The ways a lane's requests can go: the proxies given, or the direct way when there are none. A way that
// just gave a page to be asked for again is hot for one back-off: no retry is sent through it meanwhile.
// Each counts its verification pages in a row; with rest_proxies, the third rests it for ten back-offs,
// and no request at all goes through it meanwhile.
class ProxyPool {
 public:
  ProxyPool(std::vector<Proxy> proxies, RetryPolicy policy);

  std::size_t size() const { return ways_.size(); }
  // Empty for the direct way.
  const Proxy& proxy(std::size_t way) const { return ways_[way].proxy; }

  // The first way from `from` on (in turn, from itself) that is not resting at `now`; nullopt when all
  // rest.
  std::optional<std::size_t> usable(std::size_t from, LaneClock::time_point now) const;
  bool resting(std::size_t way, LaneClock::time_point now) const { return ways_[way].rest_until > now; }
  bool hot(std::size_t way, LaneClock::time_point now) const { return ways_[way].hot_until > now; }
  // When the first resting way comes back.
  LaneClock::time_point first_return() const;
  // Counts a page's outcome for the way it went (a page to be asked for again makes it hot); true when
  // the way begins to rest now.
  bool record(std::size_t way, PageOutcome outcome, LaneClock::time_point now);
  // The rest that three verification pages in a row bring: ten back-offs.
  std::chrono::milliseconds rest() const { return policy_.backoff * 10; }
  // Every way's last `count` pages (at least) were verification pages, rests notwithstanding: no way is
  // left to turn to. False for a count of 0 or less.
  bool all_blocked(int count) const;

 private:
  struct Way {
    Proxy proxy;
    int verifications_in_row = 0;        // since the last rest
    int verifications_since_answer = 0;  // since the last page that was no verification page
    LaneClock::time_point hot_until{};
    LaneClock::time_point rest_until{};
  };
  std::vector<Way> ways_;
  RetryPolicy policy_;
};

}  // namespace vd
