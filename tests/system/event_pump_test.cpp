/*
 * Exercises WorkerSignal, a one-shot flag that one thread sets while another waits on it with a
 * deadline, and the hook that sends pump_events and wait_for_signal to an installed pump or to
 * PlainEventPump. The signal cases pin down the wake callback: it runs once, on the setting
 * thread, after the flag is visible, and clearing it blocks while it is still running. Signals
 * shared with a worker thread are held in shared_ptr, and the lambda's captured copy keeps the
 * signal alive. The hook case installs a counting pump and puts the plain pump back by installing
 * nullptr before it ends.
 */
#include "system/event_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vd {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WorkerSignal, WakesAWaiterWhenSetFromAnotherThread) {
  auto signal = std::make_shared<WorkerSignal>();
  std::thread worker([signal] {
    std::this_thread::sleep_for(10ms);
    signal->set();
  });
  // The deadline is far off: only the set can end this wait in time for the test.
  EXPECT_TRUE(signal->wait_until(Clock::now() + 60s));
  EXPECT_TRUE(signal->is_set());
  worker.join();
}

// With no setter, a 20 ms deadline must end the wait with false, and not before those 20 ms have
// passed.
TEST(WorkerSignal, WaitEndsFalseAtTheDeadlineWhenNeverSet) {
  WorkerSignal signal;
  const auto start = Clock::now();
  EXPECT_FALSE(signal.wait_until(start + 20ms));
  EXPECT_GE(Clock::now() - start, 20ms);
  EXPECT_FALSE(signal.is_set());
}

// A set flag wins over the deadline: a time one second in the past still gives true rather than a
// timeout.
TEST(WorkerSignal, WaitAfterSetIsTrueEvenWithADeadlinePassed) {
  WorkerSignal signal;
  signal.set();
  EXPECT_TRUE(signal.wait_until(Clock::now() - 1s));
}

// Two sets on the worker and a third on the main thread must run the wake exactly once, and on the
// worker, whose first set is the change from unset to set.
TEST(WorkerSignal, RunsTheWakeOnceOnTheSettingThread) {
  auto signal = std::make_shared<WorkerSignal>();
  std::atomic<int> calls{0};
  std::thread::id wake_thread;
  signal->on_set([&] {
    ++calls;
    wake_thread = std::this_thread::get_id();
  });
  std::thread::id setter;
  std::thread worker([&, signal] {
    setter = std::this_thread::get_id();
    signal->set();
    signal->set();
  });
  // Joining before the main thread's set makes both worker sets come first, and it also makes
  // setter and wake_thread safe to read here.
  worker.join();
  signal->set();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(wake_thread, setter);
}

TEST(WorkerSignal, TheWakeSeesTheFlagSet) {
  WorkerSignal signal;
  bool seen = false;
  // The wake reads the flag from inside itself, so set must store the flag before it calls the
  // wake.
  signal.on_set([&] { seen = signal.is_set(); });
  signal.set();
  EXPECT_TRUE(seen);
}

TEST(WorkerSignal, AWakeInstalledAfterTheSetIsNotRun) {
  WorkerSignal signal;
  signal.set();
  bool called = false;
  // The flag is already set, so the second set is not a change and must not run this newly
  // installed wake.
  signal.on_set([&] { called = true; });
  signal.set();
  EXPECT_FALSE(called);
  EXPECT_TRUE(signal.is_set());
}

TEST(WorkerSignal, AReplacedOrClearedWakeIsNotRun) {
  WorkerSignal signal;
  std::vector<std::string> calls;
  // Installing a second wake replaces the first, so only "second" is recorded.
  signal.on_set([&] { calls.push_back("first"); });
  signal.on_set([&] { calls.push_back("second"); });
  signal.set();
  EXPECT_EQ(calls, std::vector<std::string>{"second"});

  WorkerSignal cleared;
  bool called = false;
  cleared.on_set([&] { called = true; });
  // Installing nullptr removes the wake, so the set that follows runs nothing.
  cleared.on_set(nullptr);
  cleared.set();
  EXPECT_FALSE(called);
}

// The waiting side clears its wake before it destroys what the wake refers to; that clear must not return
// while the wake is still running on the worker.
TEST(WorkerSignal, ClearingTheWakeWaitsForARunningWake) {
  auto signal = std::make_shared<WorkerSignal>();
  std::mutex order_mutex;
  std::vector<std::string> order;
  auto note = [&](const char* what) {
    std::lock_guard<std::mutex> lock(order_mutex);
    order.push_back(what);
  };
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The wake announces entry and then blocks on released, which holds the worker inside it while
  // the clear is attempted.
  signal->on_set([&, released] {
    entered.set_value();
    released.wait();
    note("wake returns");
  });
  std::thread worker([signal] { signal->set(); });
  // The clearer starts only after the wake is running, so its on_set(nullptr) always meets a wake
  // in progress.
  entered.get_future().wait();

  std::thread clearer([&] {
    signal->on_set(nullptr);
    note("clear returns");
  });
  std::this_thread::sleep_for(20ms);  // give a faulty clear the chance to return early
  note("released");
  release.set_value();
  clearer.join();
  worker.join();
  // The main thread records "released" before it unblocks the wake, so the only correct order is
  // release, then the wake's return, then the clear's return.
  EXPECT_EQ(order, (std::vector<std::string>{"released", "wake returns", "clear returns"}));
}

TEST(PlainEventPump, WaitsForTheSignalOrTheTimeout) {
  PlainEventPump pump;
  auto signal = std::make_shared<WorkerSignal>();
  std::thread worker([signal] {
    std::this_thread::sleep_for(10ms);
    signal->set();
  });
  EXPECT_TRUE(pump.wait_for_signal(*signal, 60s));
  worker.join();

  WorkerSignal never;
  const auto start = Clock::now();
  EXPECT_FALSE(pump.wait_for_signal(never, 20ms));
  EXPECT_GE(Clock::now() - start, 20ms);
  // A negative or zero timeout on an unset signal returns false at once instead of waiting.
  EXPECT_FALSE(pump.wait_for_signal(never, -5ms));
  EXPECT_FALSE(pump.wait_for_signal(never, 0ms));
}

// Never blocks: wait_for_signal only reports the flag's current state and counts the calls.
class CountingPump final : public EventPump {
 public:
  void pump_events() override { ++pumped; }
  bool wait_for_signal(WorkerSignal& signal, std::chrono::milliseconds) override {
    ++waits;
    return signal.is_set();
  }
  int pumped = 0;
  int waits = 0;
};

TEST(EventPumpHook, ReachesTheInstalledPumpUntilItIsRemoved) {
  // With nothing installed, event_pump() gives a PlainEventPump.
  EXPECT_NE(dynamic_cast<PlainEventPump*>(&event_pump()), nullptr);
  pump_events();  // the plain pump has nothing to do and returns

  CountingPump counting;
  install_event_pump(&counting);
  pump_events();
  pump_events();
  WorkerSignal signal;
  signal.set();
  EXPECT_TRUE(event_pump().wait_for_signal(signal, 1s));
  EXPECT_EQ(counting.pumped, 2);
  EXPECT_EQ(counting.waits, 1);

  // Installing nullptr uninstalls the counting pump, so the next pump_events goes to the plain
  // pump and pumped stays at 2.
  install_event_pump(nullptr);
  pump_events();
  EXPECT_EQ(counting.pumped, 2);
  EXPECT_NE(dynamic_cast<PlainEventPump*>(&event_pump()), nullptr);
}

}  // namespace
}  // namespace vd
