// What a driver of transfers and timers needs from an event loop: "watch this socket" and "call me after
// N milliseconds". The window's event loop provides it over its socket notifiers and timers; PollReactor
// provides it for the command line and the tests, turned by the caller.
//
// Threads: a reactor belongs to the thread that made it; every call and every callback happens there.
// Callbacks never run from the call that registers them, and may register or cancel others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vd {

class Reactor {
 public:
  // What a socket is watched for, and what it was found ready for.
  static constexpr int kReadable = 1;
  static constexpr int kWritable = 2;
  using SocketReady = std::function<void(int ready)>;
  using TimerId = std::uint64_t;

  virtual ~Reactor() = default;

  // Watches fd for events (kReadable, kWritable or both), replacing any earlier watch of it; 0 stops
  // watching it. ready runs, with what the socket was found ready for, each time it is.
  virtual void watch_socket(int fd, int events, SocketReady ready) = 0;
  // Runs due once after delay (zero or less: at the loop's next turn). The id is never 0.
  virtual TimerId call_after(std::chrono::milliseconds delay, std::function<void()> due) = 0;
  // A timer that has not run yet never will; other ids are ignored.
  virtual void cancel(TimerId timer) = 0;
  // Waits up to `most` for a socket or a timer, runs what is due and returns. For callers that drive the
  // loop themselves (the command line, tests); a loop driven by its own event loop never needs it.
  virtual void turn(std::chrono::milliseconds most) = 0;
};

// The reactor over poll(2) and a steady clock.
class PollReactor final : public Reactor {
 public:
  void watch_socket(int fd, int events, SocketReady ready) override;
  TimerId call_after(std::chrono::milliseconds delay, std::function<void()> due) override;
  void cancel(TimerId timer) override;
  // A signal that interrupts the wait ends the turn early.
  void turn(std::chrono::milliseconds most) override;

  // Sockets watched and timers pending.
  std::size_t watched() const { return sockets_.size(); }
  std::size_t timers() const { return timers_.size(); }

 private:
  struct Timer {
    std::chrono::steady_clock::time_point due_at;
    std::function<void()> due;
  };
  struct Watch {
    int events = 0;
    SocketReady ready;
  };
  void run_due_timers();

  std::map<int, Watch> sockets_;
  std::map<TimerId, Timer> timers_;  // by id: timers due at the same moment run in the order they were set
  TimerId next_id_ = 1;
};

}  // namespace vd
