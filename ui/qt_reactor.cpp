/*
 * Runs the Reactor on Qt: a Watch per file descriptor holds a Read and a Write QSocketNotifier
 * made only for the wanted events, and single-shot QTimers are kept by id. Every notifier signal
 * goes to ready(), which looks the watch up again, so a watch changed or removed meanwhile gets no
 * stale call. Notifiers and timers are retired with deleteLater, because the one retired may be
 * the sender whose signal is running. turn runs a nested event loop for a bounded time.
 */
#include "ui/qt_reactor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vd {

struct QtReactor::Watch {
  int events = 0;
  SocketReady ready;
  std::unique_ptr<QSocketNotifier> read;
  std::unique_ptr<QSocketNotifier> write;
};

// owner_ is the context object of every connection made here and the parent of every timer.
QtReactor::QtReactor() : owner_(std::make_unique<QObject>()) {}

QtReactor::~QtReactor() {
  // The notifiers have no Qt parent, so clearing sockets_ destroys them here; the timers are
  // deleted with owner_ after this body.
  sockets_.clear();
  timers_.clear();  // the timers go with their owner
}

// A notifier may be the one whose signal runs now: it is disabled at once and deleted later.
void QtReactor::drop(std::unique_ptr<QSocketNotifier> notifier) {
  if (!notifier) return;
  notifier->setEnabled(false);
  notifier.release()->deleteLater();
}

void QtReactor::watch_socket(int fd, int events, SocketReady ready) {
  auto found = sockets_.find(fd);
  // An events mask of 0 removes the watch; an unknown fd is ignored.
  if (events == 0) {
    if (found == sockets_.end()) return;
    drop(std::move(found->second->read));
    drop(std::move(found->second->write));
    sockets_.erase(found);
    return;
  }
  if (found == sockets_.end()) found = sockets_.emplace(fd, std::make_unique<Watch>()).first;
  Watch& watch = *found->second;
  watch.events = events;
  watch.ready = std::move(ready);
  const auto want = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, int event,
                        bool wanted) {
    if (!wanted) {
      drop(std::move(notifier));
      return;
    }
    // An existing notifier is kept, so watching again with the same events only swaps the mask and
    // callback.
    if (notifier) return;
    notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, owner_.get(),
                     [this, fd, event] { this->ready(fd, event); });
  };
  want(watch.read, QSocketNotifier::Read, kReadable, (events & kReadable) != 0);
  want(watch.write, QSocketNotifier::Write, kWritable, (events & kWritable) != 0);
}

void QtReactor::ready(int fd, int event) {
  const auto found = sockets_.find(fd);
  // Ignores an activation whose fd is no longer watched or whose event was dropped from the mask.
  if (found == sockets_.end() || (found->second->events & event) == 0) return;
  const SocketReady call = found->second->ready;  // a copy: the callback may change the watch
  call(event);
}

Reactor::TimerId QtReactor::call_after(std::chrono::milliseconds delay, std::function<void()> due) {
  const TimerId id = next_id_++;
  auto* timer = new QTimer(owner_.get());
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  // The id is erased before due runs, so cancel(id) from inside due finds nothing and does not
  // retire the timer twice.
  QObject::connect(timer, &QTimer::timeout, owner_.get(), [this, id, timer, due = std::move(due)] {
    timers_.erase(id);
    timer->deleteLater();
    due();
  });
  timers_.emplace(id, timer);
  // The delay is clamped to 0..2^30 ms so the cast to int cannot overflow; a negative delay fires
  // as soon as the loop runs.
  timer->start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, 1 << 30)));
  return id;
}

// An unknown or already fired id is ignored.
void QtReactor::cancel(TimerId timer) {
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  found->second->stop();
  found->second->deleteLater();
  timers_.erase(found);
}

void QtReactor::turn(std::chrono::milliseconds most) {
  QEventLoop loop;
  // A negative bound is raised to 0, so the loop quits on its first pass.
  QTimer::singleShot(std::max<int>(static_cast<int>(most.count()), 0), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace vd
