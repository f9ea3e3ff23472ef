// Many page requests and redirect queries under way at once on the calling thread, over curl's multi
// interface: what the command line's lanes run on.
//
// Each transfer is set up exactly as its blocking counterpart sets it up (fetch_result_page,
// query_redirect_reply: the same header lines, cookies, connect-to table, trusted certificates,
// redirects and body limits) and has the same time-outs (a page 10 seconds in all; a query the limits of
// redirect_query.h). A transfer may go through a proxy of its own, which then carries every request of
// it, https included (an http proxy by CONNECT). Connections are kept between transfers and used again.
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
#include "web/redirect_query.h"
#include "web/transport.h"
#include "web/web_request.h"

namespace vd {

struct LoopTransfer;  // one transfer of a loop, as transfer_loop.cpp keeps it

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

  // A result page, as fetch_result_page would fetch it. proxy: a proxy URL as curl takes it (scheme
  // http, https, socks5 or socks5h, user and password allowed); empty: direct. done runs exactly once:
  // with the page, or with an empty page (failed) when the request could not be made or the proxy not
  // reached, or with timed_out_page's form after 10 seconds.
  void fetch_page(const PageRequest& request, std::string_view proxy, PageDone done) override;
  // A redirect query, as query_redirect_reply would ask it; done runs exactly once, with an empty reply
  // when no answer was had.
  void query_redirect(std::string_view url, std::string_view proxy, ReplyDone done) override;
  Reactor& reactor() override { return reactor_; }

  // Turns the reactor until a transfer's callback has run or `most` has passed. The reactor's other
  // callbacks run meanwhile.
  void run_for(std::chrono::milliseconds most);
  // Transfers started whose callback has not run yet.
  std::size_t pending() const;

  // The whole time a page may take, for the pages started afterwards; 10 seconds unless set. Tests
  // shorten it.
  void set_page_timeout(std::chrono::milliseconds timeout) { page_timeout_ = timeout; }

 private:
  TransferLoop(std::unique_ptr<PollReactor> own, Reactor* reactor);
  void start(std::unique_ptr<LoopTransfer> transfer, std::string_view proxy);
  // curl's socket and timer callbacks.
  static int on_socket_change(void* easy, int fd, int what, void* loop, void* socket_data);
  static int on_timer_change(void* multi, long timeout_ms, void* loop);
  // Tells curl what happened (a socket ready, or its time-out) and calls back for the transfers that ended.
  void act(int fd, int ready);
  void collect_ended();
  void call_back_ended();
  void call_back_soon();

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
};

}  // namespace vd
