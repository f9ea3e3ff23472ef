// A transport that answers from a WebAccess in memory (tests' pages, redirects and hooks), always from its
// reactor's loop and never from the call, as the network's transport does. Transfers are answered in the
// order they were asked for. Header only: it needs the collection library's WebAccess.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collect/run/web_access.h"
#include "system/reactor.h"
#include "web/transport.h"

namespace vd::test {

class FakeTransport final : public Transport {
 public:
  // A transport on a PollReactor of its own.
  explicit FakeTransport(WebAccess& web)
      : own_(std::make_unique<PollReactor>()), reactor_(*own_), web_(web) {}
  FakeTransport(WebAccess& web, Reactor& reactor) : reactor_(reactor), web_(web) {}
  ~FakeTransport() override {
    for (const Reactor::TimerId id : pending_) reactor_.cancel(id);
  }

  void fetch_page(const PageRequest& request, std::string_view proxy, PageDone done) override {
    proxies.emplace_back(proxy);
    later([this, request, done = std::move(done)] { done(web_.fetch(request)); });
  }
  void query_redirect(std::string_view url, std::string_view proxy, ReplyDone done) override {
    proxies.emplace_back(proxy);
    later([this, url = std::string(url), done = std::move(done)] {
      RedirectAnswer answer = web_.query_redirect(url);
      done(RedirectReply{std::move(answer.location), std::move(answer.body)});
    });
  }
  Reactor& reactor() override { return reactor_; }

  std::vector<std::string> proxies;  // of every transfer, in order

 private:
  void later(std::function<void()> answer) {
    auto id = std::make_shared<Reactor::TimerId>(0);
    *id = reactor_.call_after(std::chrono::milliseconds(0), [this, id, answer = std::move(answer)] {
      pending_.erase(*id);
      answer();
    });
    pending_.insert(*id);
  }

  std::unique_ptr<PollReactor> own_;
  Reactor& reactor_;
  WebAccess& web_;
  std::set<Reactor::TimerId> pending_;
};

}  // namespace vd::test
