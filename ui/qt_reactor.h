// The Reactor over Qt's event loop: socket notifiers and single-shot timers, so that the transfers and
// the run's timers go on while the window handles its events, and nothing blocks it. Main thread only.
#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "system/reactor.h"

class QSocketNotifier;
class QTimer;

namespace vd {

class QtReactor final : public Reactor {
 public:
  QtReactor();
  ~QtReactor() override;
  QtReactor(const QtReactor&) = delete;
  QtReactor& operator=(const QtReactor&) = delete;

  void watch_socket(int fd, int events, SocketReady ready) override;
  TimerId call_after(std::chrono::milliseconds delay, std::function<void()> due) override;
  void cancel(TimerId timer) override;
  // Handles the window's events for up to `most`; the window itself never calls it.
  void turn(std::chrono::milliseconds most) override;

 private:
  struct Watch;
  void drop(std::unique_ptr<QSocketNotifier> notifier);
  void ready(int fd, int event);

  std::unique_ptr<QObject> owner_;  // parent of the notifiers and timers
  std::map<int, std::unique_ptr<Watch>> sockets_;
  std::map<TimerId, QTimer*> timers_;
  TimerId next_id_ = 1;
};

}  // namespace vd
