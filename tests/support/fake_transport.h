// A transport that answers from a page source in memory (tests' pages, redirects and hooks), always from
// its reactor's loop and never from the call, as the network's transport does. Transfers are answered in
// the order they were asked for. Header only.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "system/reactor.h"
#include "tests/support/page_source.h"
#include "web/transport.h"

namespace vd::test {

class FakeTransport final : public Transport {
 public:
  // A transport on a PollReactor of its own.
  explicit FakeTransport(PageSource& web)
      : own_(std::make_unique<PollReactor>()), reactor_(*own_), web_(web) {}
  FakeTransport(PageSource& web, Reactor& reactor) : reactor_(reactor), web_(web) {}
  ~FakeTransport() override {
    for (const Reactor::TimerId id : pending_) reactor_.cancel(id);
  }

  void fetch_page(const PageRequest& request, const ProxyRoute& proxy, PageDone done) override {
    proxies.push_back(proxy.address);
    later([this, request, done = std::move(done)] { done(web_.fetch(request)); });
  }
  void query_redirect(std::string_view url, const ProxyRoute& proxy, ReplyDone done) override {
    proxies.push_back(proxy.address);
    most_queries_under_way = std::max(most_queries_under_way, ++queries_under_way);
    later([this, url = std::string(url), done = std::move(done)] {
      --queries_under_way;
      done(web_.query_redirect(url));
    });
  }
  Reactor& reactor() override { return reactor_; }

  std::vector<std::string> proxies;  // the proxy address of every transfer, in order
  // Redirect queries asked for and not answered yet, and the most there were at once.
  std::size_t queries_under_way = 0;
  std::size_t most_queries_under_way = 0;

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
  PageSource& web_;
  std::set<Reactor::TimerId> pending_;
};

}  // namespace vd::test
