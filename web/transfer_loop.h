// Many requests, result pages and redirect queries under way at once on the calling thread, over curl's
// multi interface: the one transport of both front ends' runs.
//
// Every transfer is set up by the web layer's rules (transfer_setup.h: the header lines of
// request_composition.h, the cookie store, the connect-to table, the dial guard, the trusted
// certificates, redirects and body limits) and has its time-outs (a request its own, a page 10 seconds
// in all, a query the limits of redirect_query.h). A page or a query may go through a proxy of its own,
// which then carries every request of it, https included (an http proxy by CONNECT). Connections are kept
// between transfers and used again.
//
// The loop runs on a Reactor in curl's socket mode: curl says which sockets to watch and when to call
// it back, and the reactor's callbacks drive the transfers. The window's event loop is such a reactor;
// a loop made without one owns a PollReactor and is driven by run_for().
//
// Threads: a loop belongs to the thread that made it; every call, and every callback, happens there.
// Callbacks run only from the reactor (run_for() included), never from the call that starts a transfer,
// and may start further transfers.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/reactor.h"
#include "web/proxy_url.h"
#include "web/redirect_query.h"
#include "web/transport.h"
#include "web/web_request.h"

namespace vd {

struct LoopTransfer;  // one transfer of a loop, as transfer_loop.cpp keeps it
struct BodyBudget;

// The page body bytes a loop holds at once: those of its running page transfers and of the pages it has
// handed over that are still alive (FetchedPage::budget_hold). A transfer that would go past it is cut
// there, and its page is incomplete. Each page may still take default_body_limit when the budget has
// room, and real result pages are under 2 MB, so 64 lanes of real pages stay well inside it.
inline constexpr std::size_t default_body_budget = std::size_t{128} << 20;

class TransferLoop final : public Transport {
 public:
  // A loop on the reactor given, which must outlive it.
  explicit TransferLoop(Reactor& reactor);
  // A loop on a PollReactor of its own, driven by run_for().
  TransferLoop();
  // Transfers still under way are ended without their callbacks.
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // False when curl could not give a multi handle; every transfer then ends as one that brought nothing.
  bool ok() const;

  using ResponseDone = std::function<void(WebResponse&& response)>;

  // A result page: a GET with the request's header lines and a 10-second time-out, its body read by its
  // declared charset (fetched_page). proxy: the pieces of a proxy URL as read_proxy_url read it; an empty
  // address: direct. done runs exactly once: with the page, or with an empty page (failed) when the
  // request could not be made or the proxy not reached, or with timed_out_page's form after 10 seconds.
  void fetch_page(const PageRequest& request, const ProxyRoute& proxy, PageDone done) override;
  // A redirect query; done runs exactly once, with an empty reply when no answer was had.
  void query_redirect(std::string_view url, const ProxyRoute& proxy, ReplyDone done) override;
  // A request of any kind, with the options' proxy rule; done runs exactly once with what it brought
  // (WebResponse). An address that is empty after trimming asks nothing.
  void request(std::string_view url, const WebRequestOptions& options, ResponseDone done);
  Reactor& reactor() override { return reactor_; }

  // Turns the reactor until a transfer's callback has run or `most` has passed. The reactor's other
  // callbacks run meanwhile.
  void run_for(std::chrono::milliseconds most);
  // Transfers started whose callback has not run yet.
  std::size_t pending() const;

  // The whole time a page may take, for the pages started afterwards; 10 seconds unless set (0 or less:
  // a page times out before it is asked for). Tests shorten it.
  void set_page_timeout(std::chrono::milliseconds timeout) { page_timeout_ = timeout; }
  // The body budget; default_body_budget unless set. Tests lower it.
  void set_body_budget(std::size_t bytes);

 private:
  TransferLoop(std::unique_ptr<PollReactor> own, Reactor* reactor);
  void start(std::unique_ptr<LoopTransfer> transfer, const ProxyRoute& proxy);
  // curl's socket and timer callbacks.
  static int on_socket_change(void* easy, int fd, int what, void* loop, void* socket_data);
  static int on_timer_change(void* multi, long timeout_ms, void* loop);
  // Tells curl what happened (a socket ready, or its time-out) and calls back for the transfers that ended.
  void act(int fd, int ready);
  void collect_ended();
  void call_back_ended();
  void call_back_soon();
  // Ends every running transfer as one that brought nothing.
  void fail_running();

  std::unique_ptr<PollReactor> own_reactor_;
  Reactor& reactor_;
  struct Multi;
  std::unique_ptr<Multi> multi_;
  Reactor::TimerId curl_timer_ = 0;
  Reactor::TimerId call_back_timer_ = 0;
  std::size_t called_back_ = 0;  // callbacks run so far
  bool closing_ = false;
  std::vector<std::unique_ptr<LoopTransfer>> running_;
  std::vector<std::unique_ptr<LoopTransfer>> ended_;  // callbacks still to run
  std::chrono::milliseconds page_timeout_{10000};
  std::shared_ptr<BodyBudget> budget_;
};

}  // namespace vd
