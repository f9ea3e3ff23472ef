#include "collect/run/proxy_pool.h"

#include <algorithm>
#include <random>

namespace vd {

namespace {

constexpr int kVerificationsBeforeRest = 3;
constexpr double kMostJitter = 0.1;

}  // namespace

bool is_retried(PageOutcome outcome) {
  return outcome == PageOutcome::verification || outcome == PageOutcome::failed ||
         outcome == PageOutcome::timed_out || outcome == PageOutcome::incomplete;
}

std::chrono::milliseconds retry_wait(const RetryPolicy& policy, int retry, double jitter) {
  const int doublings = std::clamp(retry - 1, 0, 20);
  const double base = static_cast<double>(policy.backoff.count()) * static_cast<double>(1 << doublings);
  const double factor = 1 + std::clamp(jitter, 0.0, kMostJitter);
  return std::chrono::milliseconds(static_cast<std::int64_t>(base * factor));
}

double draw_jitter() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0, kMostJitter)(generator);
}

std::optional<std::chrono::milliseconds> block_rest(const BlockRules& rules, int tries,
                                                    std::chrono::milliseconds waited) {
  if (waited >= rules.wait) return std::nullopt;
  std::chrono::milliseconds rest = rules.first_try;
  for (int i = 0; i < tries && rest < rules.longest_try; ++i) rest *= 2;
  return std::min({rest, rules.longest_try, rules.wait - waited});
}

ProxyPool::ProxyPool(std::vector<Proxy> proxies, RetryPolicy policy) : policy_(policy) {
  if (proxies.empty()) proxies.push_back({});
  for (Proxy& proxy : proxies) ways_.push_back({std::move(proxy)});
}

std::optional<std::size_t> ProxyPool::usable(std::size_t from, LaneClock::time_point now) const {
  for (std::size_t i = 0; i < ways_.size(); ++i) {
    const std::size_t way = (from + i) % ways_.size();
    if (ways_[way].rest_until <= now) return way;
  }
  return std::nullopt;
}

LaneClock::time_point ProxyPool::first_return() const {
  LaneClock::time_point first = LaneClock::time_point::max();
  for (const Way& way : ways_) first = std::min(first, way.rest_until);
  return first;
}

bool ProxyPool::record(std::size_t way, PageOutcome outcome, LaneClock::time_point now) {
  Way& w = ways_[way];
  if (is_retried(outcome)) w.hot_until = now + policy_.backoff;
  if (outcome != PageOutcome::verification) {
    w.verifications_in_row = 0;
    w.verifications_since_answer = 0;
    return false;
  }
  ++w.verifications_since_answer;
  if (++w.verifications_in_row < kVerificationsBeforeRest || !policy_.rest_proxies) return false;
  w.verifications_in_row = 0;
  w.rest_until = now + rest();
  return true;
}

bool ProxyPool::all_blocked(int count) const {
  if (count <= 0) return false;
  return std::all_of(ways_.begin(), ways_.end(),
                     [count](const Way& way) { return way.verifications_since_answer >= count; });
}

}  // namespace vd
