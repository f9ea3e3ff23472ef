// The reactor the command line turns: timers in order, cancelled ones never run, sockets when ready.
#include "system/reactor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace vd {
namespace {

using namespace std::chrono_literals;

TEST(PollReactor, TimersRunInTheirOrderNeverFromTheCallAndOnlyOnce) {
  PollReactor reactor;
  std::string ran;
  reactor.call_after(30ms, [&] { ran += "c"; });
  reactor.call_after(0ms, [&] {
    ran += "a";
    reactor.call_after(0ms, [&] { ran += "d"; });  // set by a timer: a later turn
  });
  const Reactor::TimerId cancelled = reactor.call_after(0ms, [&] { ran += "x"; });
  reactor.call_after(-5ms, [&] { ran += "b"; });
  reactor.cancel(cancelled);
  reactor.cancel(12345);  // unknown: ignored
  EXPECT_EQ(ran, "");
  reactor.turn(0ms);
  EXPECT_EQ(ran, "ab");
  const auto before = std::chrono::steady_clock::now();
  while (reactor.timers() > 0) reactor.turn(1s);
  EXPECT_EQ(ran, "abdc");
  EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
}

TEST(PollReactor, SocketsAreCalledWhenReadyUntilTheWatchEnds) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  PollReactor reactor;
  std::vector<int> seen;
  reactor.watch_socket(pipe_ends[0], Reactor::kReadable, [&](int ready) {
    seen.push_back(ready);
    char byte;
    ASSERT_EQ(::read(pipe_ends[0], &byte, 1), 1);
    if (byte == 'z') reactor.watch_socket(pipe_ends[0], 0, nullptr);
  });
  reactor.turn(0ms);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(::write(pipe_ends[1], "az", 2), 2);
  reactor.turn(1s);
  reactor.turn(1s);
  EXPECT_EQ(seen, (std::vector<int>{Reactor::kReadable, Reactor::kReadable}));
  EXPECT_EQ(reactor.watched(), 0u);
  // A turn with nothing watched and no timer waits out its time and returns.
  const auto before = std::chrono::steady_clock::now();
  reactor.turn(20ms);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 15ms);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace vd
