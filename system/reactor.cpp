#include "system/reactor.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace vd {

void PollReactor::watch_socket(int fd, int events, SocketReady ready) {
  if (events == 0) {
    sockets_.erase(fd);
    return;
  }
  sockets_[fd] = Watch{events, std::move(ready)};
}

Reactor::TimerId PollReactor::call_after(std::chrono::milliseconds delay, std::function<void()> due) {
  const TimerId id = next_id_++;
  timers_.emplace(id, Timer{std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0)),
                            std::move(due)});
  return id;
}

void PollReactor::cancel(TimerId timer) { timers_.erase(timer); }

void PollReactor::run_due_timers() {
  const auto now = std::chrono::steady_clock::now();
  // Only the timers due now, in id order; those they set run at a later turn.
  std::vector<TimerId> due;
  for (const auto& [id, timer] : timers_)
    if (timer.due_at <= now) due.push_back(id);
  for (const TimerId id : due) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) continue;  // cancelled by an earlier one
    std::function<void()> call = std::move(found->second.due);
    timers_.erase(found);
    call();
  }
}

void PollReactor::turn(std::chrono::milliseconds most) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  auto wait = std::max(most, milliseconds(0));
  for (const auto& [id, timer] : timers_)
    wait = std::min(wait, duration_cast<milliseconds>(timer.due_at - now + microseconds(999)));
  wait = std::max(wait, milliseconds(0));

  std::vector<pollfd> polled;
  polled.reserve(sockets_.size());
  for (const auto& [fd, watch] : sockets_) {
    short events = 0;
    if (watch.events & kReadable) events |= POLLIN;
    if (watch.events & kWritable) events |= POLLOUT;
    polled.push_back({fd, events, 0});
  }
  const int count = ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
  if (count > 0) {
    for (const pollfd& p : polled) {
      if (p.revents == 0) continue;
      // A callback before this one may have stopped the watch.
      const auto found = sockets_.find(p.fd);
      if (found == sockets_.end()) continue;
      int ready = 0;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) ready |= kReadable;
      if (p.revents & (POLLOUT | POLLERR)) ready |= kWritable;
      ready &= found->second.events;
      if (ready == 0) ready = found->second.events;  // an error or hang-up the watch did not ask about
      const SocketReady call = found->second.ready;  // a copy: the callback may replace the watch
      call(ready);
    }
  }
  run_due_timers();
}

}  // namespace vd
